// Storage of the file table, the current entry and the run state.
#include "archive/filetable.h"

#include <algorithm>

#include "archive/archiveoptions.h"

fileslots filetable;
fileentry currententry;

std::uint32_t filecount = 0;
std::uint32_t foldercount = 0;
std::uint64_t totalsize = 0;
std::string archivename;
std::string archivefolder;
std::string pathbuffer;
std::FILE* outputfile = nullptr;
std::FILE* archiveinput = nullptr;
std::FILE* headerinput = nullptr;
std::uint32_t overwritestate = 0;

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
  filecount = size();
  return &slots_.back();
}

void fileslots::clear() {
  slots_.clear();
  slots_.shrink_to_fit();
  filecount = 0;
}

void initpathbuffer() {
  pathbuffer.clear();
  pathbuffer.reserve(256);
}
