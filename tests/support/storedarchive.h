// A binary archive of stored files whose stored paths and names are taken
// as given, written with the container's own header writer: it can hold
// what the create road never writes, as an archive made to harm does.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archiveformat.h"

struct storedfile {
  std::string path;  // stored form: "\" or "\sub\" (or anything a hostile archive holds)
  std::string name;
  std::string content;
};

// Writes folder/name; true when it was written.
inline bool writestoredarchive(const std::string& folder, const std::string& name,
                               const std::vector<storedfile>& files) {
  std::string data;
  std::vector<fileentry> entries;
  for (const storedfile& file : files) {
    fileentry entry;
    entry.filename = file.name;
    entry.filetype = filetypeof(file.name);
    entry.path = file.path;
    entry.filesize = static_cast<std::uint32_t>(file.content.size());
    entry.filepointer = data.size();
    entry.identity = static_cast<std::uint32_t>(files.size() + 2);
    data += file.content;
    entries.push_back(entry);
  }
  const std::string datapath = folder + "/" + name + ".data";
  std::ofstream(datapath, std::ios::binary) << data;
  archiveheader header;
  header.files = static_cast<std::uint32_t>(files.size());
  header.originalsize = header.compressedsize = header.eoapointer = data.size();
  const std::string archivepath = folder + "/" + name;
  std::FILE* archive = std::fopen(archivepath.c_str(), "wb");
  if (archive == nullptr) return false;
  filesink sink(archive);
  bool written = writearchiveheader(header, entries, datapath, sink, archivepath, 0) == status::ok;
  written = std::fclose(archive) == 0 && written;
  std::remove(datapath.c_str());
  return written;
}
