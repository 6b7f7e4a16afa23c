// The option settings and the option-word vocabulary.
#include "archive/archiveoptions.h"

#include <algorithm>
#include <charconv>

namespace {

// Zero-fills the whole field before copying at most `size` bytes, so no byte of an earlier text
// remains; "abc" gives three characters and nine zeros in a passphrase, while a 12-character text
// fills it with no zero after.
template <std::size_t size>
void setbytes(std::array<char, size>& field, std::string_view text) {
  field.fill('\0');
  std::copy_n(text.begin(), std::min(text.size(), size), field.begin());
}

// Ends at the first zero, or at the field's end when every byte is used, so a full field gives all
// its bytes.
template <std::size_t size>
std::string_view bytestext(const std::array<char, size>& field) {
  auto end = std::find(field.begin(), field.end(), '\0');
  return std::string_view(field.data(), static_cast<std::size_t>(end - field.begin()));
}

std::string lowercase(std::string_view text) {
  std::string lowered(text);
  // Only ASCII A to Z change; every other byte, including those above 127, is kept whatever the
  // locale.
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

}  // namespace

bool passestypefilter(std::string_view name, std::string_view filter, std::string_view passall) {
  // Both sides are lower-cased before the search, so ".TXT" passes "Notes.txt", and an empty
  // filter is found in every name. `passall` is compared with the lowered filter, so it matches
  // only when it has no upper-case letters.
  std::string lowered = lowercase(filter);
  return lowered == passall || lowercase(name).find(lowered) != std::string::npos;
}

bool windowrefused(const archivesettings& options) {
  // Store, selective and XML-only runs are never refused here, whatever the window.
  if (options.compress == 0 || options.selective != 0 || options.xmlonly != 0) return false;
  // Only bit 0 of each type setting counts, so a value of 3 acts as 1.
  const codingflags flags{(options.datatype & 1) != 0, (options.modetype & 1) != 0,
                          (options.compressiontype & 1) != 0};
  return windowtoosmall(options.window, flags);
}

void setpassphrase(archivesettings& options, std::string_view text) { setbytes(options.passphrase, text); }
std::string_view passphrasetext(const passphrasebytes& passphrase) { return bytestext(passphrase); }
void setauthor(archivesettings& options, std::string_view text) { setbytes(options.author, text); }
void setauthor(authorbytes& author, std::string_view text) { setbytes(author, text); }
std::string_view authortext(const authorbytes& author) { return bytestext(author); }

std::optional<optionmatch> matchoptionword(std::string_view argument) {
  for (const optionworddef& def : optionwords) {
    if (def.prefix) {
      // The value is a view into `argument`, valid only while the caller's argument lives.
      if (argument.starts_with(def.text)) return optionmatch{def.word, argument.substr(def.text.size())};
    } else if (argument == def.text) {
      return optionmatch{def.word, {}};
    }
  }
  return std::nullopt;
}

bool applyoptionword(const optionmatch& match, archivesettings& options) {
  switch (match.word) {
    case optionword::extractxml:
    case optionword::extract:
    case optionword::ownprogress:
    case optionword::prompt: return true;
    case optionword::view: options.viewonly = 1; return true;
    case optionword::sequential: options.sequential = 1; return true;
    case optionword::c0: options.compressiontype = 0; return true;
    case optionword::c1: options.compressiontype = 1; return true;
    case optionword::m0: options.modetype = 0; return true;
    case optionword::m1: options.modetype = 1; return true;
    case optionword::d0: options.datatype = 0; return true;
    case optionword::d1: options.datatype = 1; return true;
    case optionword::nocompress: options.compress = 0; return true;
    case optionword::compress: options.compress = 1; return true;
    case optionword::h0: options.externalheader = 0; return true;
    case optionword::h1: options.externalheader = 1; return true;
    case optionword::selective: options.selective = 1; return true;
    case optionword::xmlonly: options.xmlonly = 1; return true;
    case optionword::passphrase:
      // An empty "-p:" returns false and leaves protect and the passphrase as they were.
      if (match.value.empty()) return false;
      options.protect = 1;
      setpassphrase(options, match.value);
      return true;
    case optionword::author: setauthor(options, match.value); return true;
    case optionword::window: {
      // A plain decimal number only: no sign, no blanks, nothing after it.
      std::uint64_t window = 0;
      const char* first = match.value.data();
      const char* last = first + match.value.size();
      // from_chars on an unsigned type takes no sign or blank; end != last refuses "4096k", an
      // overflowing number sets error, and "0" or anything over 65536 is refused.
      auto [end, error] = std::from_chars(first, last, window);
      if (error != std::errc() || end != last || match.value.empty() || window < 1 || window > windowlimit)
        return false;
      options.window = static_cast<std::uint32_t>(window);
      return true;
    }
    case optionword::typefilter: {
      // Kept in its given case, cut to 10 characters, and set for both creating and extracting;
      // passestypefilter lower-cases it when comparing.
      std::string filter(match.value.substr(0, typefilterlimit));
      options.typefilter.create = filter;
      options.typefilter.extract = filter;
      return true;
    }
  }
  return false;
}
