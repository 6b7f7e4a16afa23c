// The "-SEL" policy: each file's method by the class of its type and its size.
#include <algorithm>
#include <array>

#include "archive/createroad.h"

namespace {

enum class typeclass { text, media, other };

// The match is exact and case-sensitive on the type as given, so "TXT" or "Jpg" falls into other.
typeclass classof(std::string_view type) {
  static constexpr std::array<std::string_view, 14> texttypes{
      "txt", "rtf", "doc", "html", "htm", "php", "c", "cpp", "java", "vb", "xml", "asp", "py", "pl"};
  static constexpr std::array<std::string_view, 15> mediatypes{
      "jpg", "png", "gif", "jpeg", "tiff", "mp3", "wav", "bmp", "wmv", "wma", "dat", "avi", "mov", "flv", "swf"};
  if (std::find(texttypes.begin(), texttypes.end(), type) != texttypes.end()) return typeclass::text;
  if (std::find(mediatypes.begin(), mediatypes.end(), type) != mediatypes.end()) return typeclass::media;
  return typeclass::other;
}

// The sizes at which the method changes; at each bound itself the options'
// own method stands.
constexpr std::uint32_t textnormalbelow = 0x80000;   // 512 KiB
constexpr std::uint32_t medianormalbelow = 0x20000;  // 128 KiB
constexpr std::uint32_t mediastoreabove = 0x100000;  // 1 MiB
constexpr std::uint32_t otherstoreabove = 0x40000;   // 256 KiB

enum class method { normal, noprob, store, unchanged };

// Worked bounds: text at 0x7FFFF is normal, at 0x80000 unchanged, and at 0x80001 noprob. Media
// below 0x20000 is normal, between the bounds noprob, and above 0x100000 store, with both bounds
// unchanged. Other below 0x40000 is noprob, above it store.
method chosenmethod(std::string_view filetype, std::uint32_t filesize) {
  switch (classof(filetype)) {
    case typeclass::text:
      return filesize < textnormalbelow ? method::normal : filesize == textnormalbelow ? method::unchanged : method::noprob;
    case typeclass::media:
      if (filesize < medianormalbelow) return method::normal;
      if (filesize == medianormalbelow || filesize == mediastoreabove) return method::unchanged;
      return filesize < mediastoreabove ? method::noprob : method::store;
    case typeclass::other:
      break;
  }
  return filesize < otherstoreabove ? method::noprob : filesize == otherstoreabove ? method::unchanged : method::store;
}

}  // namespace

void selectmethod(fileentry& entry) {
  // Only the text-mode bit survives from the old flags; every other flag is replaced outright.
  const std::uint8_t textbit = entry.flags & textmodeflag;
  switch (chosenmethod(entry.filetype, entry.filesize)) {
    case method::normal:
      entry.mode = 1;
      entry.flags = textbit | compressflag;
      break;
    case method::noprob:
      entry.mode = 1;
      entry.flags = textbit | compressflag | noprobabilityflag;
      break;
    case method::store:
      // Mode 0 stores the file as is, so neither compressflag nor noprobabilityflag is set.
      entry.mode = 0;
      entry.flags = textbit;
      break;
    case method::unchanged:
      // The mode and flags the options gave the entry stand.
      break;
  }
}
