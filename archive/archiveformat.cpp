// The header records shared by the binary writer and reader, and the stored
// form of an entry.
#include "archive/archiveformat.h"

#include <algorithm>

#include "archive/enginehost.h"
#include "archive/passphrase.h"

bool entryfits(const fileentry& entry, std::string_view storedpath) {
  auto plain = [](std::string_view text) { return text.find('\0') == std::string_view::npos; };
  return !entry.filename.empty() && entry.filename.size() <= namelimit && plain(entry.filename) &&
         entry.filetype.size() <= typelimit && plain(entry.filetype) && storedpath.size() <= pathlimit &&
         plain(storedpath);
}

std::optional<std::vector<std::string>> storedpaths(std::span<const fileentry> entries,
                                                    const storedpathfn& storedpath, enginehost& host) {
  std::vector<std::string> paths;
  paths.reserve(entries.size());
  for (const fileentry& entry : entries) {
    std::string path = storedpath ? storedpath(entry) : entry.path;
    std::replace(path.begin(), path.end(), '/', '\\');
    if (!entryfits(entry, path)) {
      host.showfailure(status::nametoolong, entry.filename);
      return std::nullopt;
    }
    paths.push_back(std::move(path));
  }
  return paths;
}

namespace {

void puttext(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

bool windowstored(const fileentry& entry) { return entry.window >= 1 && entry.window <= windowlimit; }

}  // namespace

// Every field whole: an 8-byte field of a value below 4 GiB has its first
// four bytes zero, as every reader expects, and a larger value (a time past
// 2106 or before 1970) keeps its high half there instead of losing it.
void putbigendian(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::vector<std::uint8_t> headerbytes(const archiveheader& header, std::uint32_t headersize) {
  std::vector<std::uint8_t> out;
  out.reserve(archiveheadersize);
  putbigendian(out, archivemagic, 4);
  putbigendian(out, headersize, 4);
  out.insert(out.end(), header.author.begin(), header.author.end());
  putbigendian(out, header.mode, 1);
  putbigendian(out, header.protection, 1);
  putbigendian(out, header.files, 4);
  putbigendian(out, header.folders, 4);
  putbigendian(out, header.extradds, 1);
  putbigendian(out, header.originalsize, 8);
  putbigendian(out, header.compressedsize, 8);
  putbigendian(out, header.eoapointer, 8);
  return out;
}

std::uint32_t entryrecordlength(const fileentry& entry) {
  std::uint32_t length = entryrecordfixed + static_cast<std::uint32_t>(entry.filename.size() + entry.path.size());
  if (entry.protection == protectfiles) length += passrecordsize;
  if (entry.mode == 1) length += windowstored(entry) ? 3 : 1;
  return length;
}

std::vector<std::uint8_t> entryrecord(const fileentry& entry) {
  std::vector<std::uint8_t> out;
  out.reserve(entryrecordlength(entry));
  out.push_back(entry.protection);
  if (entry.protection == protectfiles) out.insert(out.end(), entry.passrecord.begin(), entry.passrecord.end());
  putbigendian(out, static_cast<std::uint32_t>(entry.filename.size()), 2);
  puttext(out, entry.filename);
  std::string_view type = std::string_view(entry.filetype).substr(0, typelimit);
  puttext(out, type);
  out.insert(out.end(), typefieldsize - type.size(), 0);
  putbigendian(out, entry.filesize, 4);
  putbigendian(out, static_cast<std::uint32_t>(entry.path.size()), 2);
  puttext(out, entry.path);
  out.insert(out.end(), entry.attributes.begin(), entry.attributes.end());
  putbigendian(out, static_cast<std::uint64_t>(entry.created), 8);
  putbigendian(out, static_cast<std::uint64_t>(entry.modified), 8);
  putbigendian(out, static_cast<std::uint64_t>(entry.accessed), 8);
  out.push_back(entry.mode);
  putbigendian(out, entry.identity, 4);
  putbigendian(out, entry.filepointer, 8);
  if (entry.mode == 1) {
    // A window of 0 has no field and reads back as 0, which the decoder takes
    // as its default; 65536 does not fit the 16-bit field and is stored as 0,
    // which the reader maps back to 65536, its only possible source.
    bool follows = windowstored(entry);
    out.push_back(static_cast<std::uint8_t>((entry.flags & 7) | (follows ? windowfollows : 0)));
    if (follows) putbigendian(out, entry.window & 0xFFFF, 2);
  }
  putbigendian(out, entry.compressedsize, 4);
  return out;
}

std::uint64_t entrydatalength(const fileentry& entry, std::uint32_t files) {
  std::uint64_t length = 0;
  if (entry.mode == 0) {
    length = entry.filesize;
  } else if (entry.mode == 1) {
    if (entry.protection == protectfiles || entry.protection == protectnames) length += passrecordsize;
    if (entry.identity == static_cast<std::uint64_t>(files) + 2) length += entry.compressedsize;
  }
  return length;
}
