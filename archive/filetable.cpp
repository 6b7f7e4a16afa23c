// New entries, their types, and the table of a create run.
#include "archive/filetable.h"

#include <algorithm>

#include "archive/archiveoptions.h"

// Only the lowest bit of each option counts: compress 1, datatype 0, modetype 1 and
// compressiontype 1 give mode 1 and flags 8|0|2|1 = 11.
fileentry newfileentry(const archivesettings& options) {
  fileentry entry;
  entry.mode = static_cast<std::uint8_t>(options.compress & 1);
  entry.flags = static_cast<std::uint8_t>((options.compress & 1) << 3 | (options.datatype & 1) << 2 |
                                          (options.modetype & 1) << 1 | (options.compressiontype & 1));
  entry.window = options.window;
  entry.identity = noidentity;
  return entry;
}

std::string filetypeof(std::string_view filename) {
  // "x.tar.gz" gives "gz"; ".profile" has its only dot at 0 and gives " "; "a." gives an empty
  // type.
  std::size_t dot = filename.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return " ";
  std::string_view type = filename.substr(dot + 1);
  return std::string(type.substr(0, typelimit));
}

fileentry* fileslots::add(fileentry entry) {
  if (full()) return nullptr;
  // Grow geometrically but never past the table's bound.
  if (slots_.size() == slots_.capacity())
    slots_.reserve(std::min<std::size_t>(capacity, std::max<std::size_t>(64, slots_.size() * 2)));
  slots_.push_back(std::move(entry));
  return &slots_.back();
}
