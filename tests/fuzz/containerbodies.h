// The fuzz bodies of the container's entry points: the binary archive
// reader, the XML header reader, and both extraction roads run on an
// arbitrary archive inside a temporary folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "archive/archiveformat.h"
#include "archive/archiveoptions.h"
#include "archive/extraction.h"
#include "archive/filetable.h"
#include "archive/passphrase.h"
#include "archive/xmlheader.h"
#include "fuzz/fuzzsupport.h"
#include "support/silenthost.h"
#include "support/tempfolder.h"

namespace fuzzing {

inline constexpr std::string_view passphrase = "fuzz";

inline void installquiethost() {
  static silenthost silent(overwriteanswer::Yes, std::string(passphrase));
  installhost(silent);
}

// A read-only stream over bytes the caller keeps alive (an empty one too).
inline std::FILE* readingstream(const std::uint8_t* data, std::size_t size) {
  static std::uint8_t none = 0;
  return fmemopen(size == 0 ? &none : const_cast<std::uint8_t*>(data), size, "rb");
}

// Options as a fresh "-d" run has them, with the fuzz passphrase given or
// left for the host to answer.
inline archivesettings freshoptions(bool givepassphrase) {
  archivesettings options;
  if (givepassphrase) setpassphrase(options, passphrase);
  return options;
}

// What a read entry must satisfy whatever the archive held; "" when it does.
inline std::string entrybounds(const fileentry& entry, std::uint32_t files, std::optional<std::uint64_t> datasize) {
  if (entry.filename.size() > namelimit) return "name past its bound";
  if (entry.path.size() > pathlimit) return "path past its bound";
  if (entry.filetype.size() > typelimit) return "type past its bound";
  if (datasize &&
      (entry.filepointer > *datasize || entrydatalength(entry, files) > *datasize - entry.filepointer))
    return "data outside the data file";
  return {};
}

// A header no reader makes, to tell whether a failed read changed openheader.
inline archiveheader sentinelheader() {
  archiveheader header;
  header.magic = 0x5E5E5E5E;
  header.headersize = header.files = header.folders = 0x5E5E5E5E;
  header.originalsize = header.compressedsize = header.eoapointer = 0x5E5E5E5E5E5E5E5E;
  header.targetfilename = "sentinel";
  return header;
}

inline bool sameheader(const archiveheader& a, const archiveheader& b) {
  return a.magic == b.magic && a.headersize == b.headersize && a.author == b.author && a.mode == b.mode &&
         a.protection == b.protection && a.files == b.files && a.folders == b.folders &&
         a.extradds == b.extradds && a.originalsize == b.originalsize && a.compressedsize == b.compressedsize &&
         a.eoapointer == b.eoapointer && a.targetfilename == b.targetfilename;
}

// The whole input is a binary archive.
inline std::string readanyarchive(const std::uint8_t* data, std::size_t size) {
  installquiethost();
  std::FILE* archive = readingstream(data, size);
  std::string problem;
  {
    readfromfile reader(archive);
    reader.usenamekey(namekey(freshoptions(true).passphrase));
    archiveheader openheader = sentinelheader();
    status header = reader.readheader(openheader);
    if (header != status::ok && !sameheader(openheader, sentinelheader())) problem = "a failed header read changed it";
    if (header == status::ok && openheader.targetfilename != "sentinel") problem = "the reader set the target name";
    if (header == status::ok) {
      fileentry currententry;
      for (std::uint32_t i = 0; i < openheader.files && problem.empty(); ++i) {
        if (reader.readentry(currententry) != status::ok) break;
        problem = entrybounds(currententry, openheader.files, size);
      }
    }
  }
  std::fclose(archive);
  return problem;
}

// The whole input is an XML header, read once to list (no data file) and
// once against a data file of 4096 bytes.
inline std::string readanyxmlheader(const std::uint8_t* data, std::size_t size) {
  installquiethost();
  for (std::optional<std::uint64_t> datasize : {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{4096}}) {
    std::FILE* header = readingstream(data, size);
    std::string problem;
    {
      readfromxml reader(header, datasize);
      archiveheader openheader = sentinelheader();
      status read = reader.readheader(openheader);
      if (read != status::ok && !sameheader(openheader, sentinelheader())) problem = "a failed header read changed it";
      if (read == status::ok) {
        bool complete = true;
        fileentry currententry;
        for (std::uint32_t i = 0; i < openheader.files && problem.empty(); ++i) {
          if (reader.readentry(currententry) != status::ok) {
            complete = false;
            break;
          }
          unescapeentry(currententry);
          problem = entrybounds(currententry, openheader.files, datasize);
        }
        if (complete && problem.empty()) static_cast<void>(reader.readclosing());
      }
    }
    std::fclose(header);
    if (!problem.empty()) return problem;
  }
  return {};
}

// A folder made for one input, removed with everything in it.
inline void writebytes(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// "" when `folder` holds exactly the one entry `name`.
inline std::string onlyentry(const std::filesystem::path& folder, const std::string& name) {
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder, error))
    if (item.path().filename() != name) return "wrote " + item.path().string() + " outside the extraction folder";
  return {};
}

// Byte 0: bit 0 the road (0 "-d", 1 "-de"), bit 1 list only ("-v"), bit 2
// one folder ("-es"), bit 3 the passphrase given before the run (else the
// host answers it). For "-d" the rest is the archive; for "-de" bytes 1-2
// give the length of the XML header that follows, and the data file is what
// is left. The archive lies in root/outer/box, which is extracted into;
// nothing may appear beside box or outer, nothing below box may be a link,
// and a listing writes nothing.
inline std::string extractanyarchive(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return {};
  installquiethost();
  std::uint8_t choice = data[0];
  archivesettings options = freshoptions((choice & 8) != 0);
  options.viewonly = (choice & 2) != 0;
  options.sequential = (choice & 4) != 0;

  tempfolder root;
  std::filesystem::path box = root.path() / "outer" / "box";
  std::filesystem::create_directories(box);
  extractrun run(options);
  if ((choice & 1) == 0) {
    writebytes(box / "archive.kvz", data + 1, size - 1);
    static_cast<void>(run.extractarchive((box / "archive.kvz").string()));
  } else {
    if (size < 3) return {};
    std::size_t headerlength = std::min<std::size_t>(bigendian(data + 1, 2), size - 3);
    writebytes(box / "archive.ba.xml", data + 3, headerlength);
    writebytes(box / "archive.ba", data + 3 + headerlength, size - 3 - headerlength);
    static_cast<void>(run.extractxmlarchive((box / "archive.ba.xml").string(), (box / "archive.ba").string()));
  }
  bool listed = options.viewonly != 0;

  std::string problem = onlyentry(root.path(), "outer");
  if (problem.empty()) problem = onlyentry(root.path() / "outer", "box");
  std::error_code error;
  if (listed)
    for (const auto& item : std::filesystem::directory_iterator(box, error))
      if (item.path().filename().string().rfind("archive.", 0) != 0)
        return "a listing wrote " + item.path().string();
  for (auto item = std::filesystem::recursive_directory_iterator(box, error);
       problem.empty() && item != std::filesystem::recursive_directory_iterator(); item.increment(error)) {
    if (item->is_symlink()) problem = "made a link " + item->path().string();
  }
  return problem;
}

}  // namespace fuzzing
