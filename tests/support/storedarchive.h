// An archive of stored files whose stored paths and names are taken as
// given, binary or with an XML header, written with the container's own
// header writers: it can hold what the create road never writes, as an
// archive made to harm does.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archiveformat.h"
#include "archive/xmlheader.h"
#include "support/silenthost.h"

struct storedfile {
  std::string path;  // stored form: "\" or "\sub\" (or anything a hostile archive holds)
  std::string name;
  std::string content;
};

// The entries of `files`, their data appended to `data`.
inline std::vector<fileentry> storedentries(const std::vector<storedfile>& files, std::string& data) {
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
  return entries;
}

// Writes folder/name; true when it was written.
inline bool writestoredarchive(const std::string& folder, const std::string& name,
                               const std::vector<storedfile>& files) {
  std::string data;
  std::vector<fileentry> entries = storedentries(files, data);
  const std::string datapath = folder + "/" + name + ".data";
  std::ofstream(datapath, std::ios::binary) << data;
  archiveheader header;
  header.files = static_cast<std::uint32_t>(files.size());
  header.originalsize = header.compressedsize = header.eoapointer = data.size();
  const std::string archivepath = folder + "/" + name;
  std::FILE* archive = std::fopen(archivepath.c_str(), "wb");
  if (archive == nullptr) return false;
  filesink sink(archive);
  silenthost quiet;
  bool written = writearchiveheader(header, entries, datapath, sink, archivepath, 0, quiet) == status::ok;
  written = std::fclose(archive) == 0 && written;
  std::remove(datapath.c_str());
  return written;
}

// The same files as the data file folder/name and its XML header
// folder/name.xml; true when both were written.
inline bool writestoredxml(const std::string& folder, const std::string& name, const std::vector<storedfile>& files) {
  std::string data;
  std::vector<fileentry> entries = storedentries(files, data);
  std::ofstream(folder + "/" + name, std::ios::binary) << data;
  archiveheader header;
  header.files = static_cast<std::uint32_t>(files.size());
  header.originalsize = header.compressedsize = header.eoapointer = data.size();
  std::FILE* xml = std::fopen((folder + "/" + name + ".xml").c_str(), "wb");
  if (xml == nullptr) return false;
  filesink sink(xml);
  silenthost quiet;
  bool written = writexmlheader(header, entries, sink, name, false, quiet) == status::ok;
  return std::fclose(xml) == 0 && written;
}
