// The input files of a create run as indexing found them, and their opening
// for reading. Each is reached again from the input the user named (a link
// the user named is followed), every folder below it and the file itself
// without following a link, and it must still be the file indexing found:
// the same device and inode, size and modification time. So a folder
// swapped for a link after indexing cannot bring another file's bytes into
// the archive, and a file changed meanwhile is not archived as it is now.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/status.h"
#include "platform/files.h"
#include "platform/folders.h"

class inputfiles {
 public:
  // An input as the user named it; gives its number for add.
  std::uint32_t addroot(std::string path);
  // True when the file of `found` was indexed already under the same
  // stored name, or under any name when it has no other name: a file named
  // twice, or named and met again in a folder named. Another name of a file
  // with several (a hard link) is a file of its own.
  bool reachedtwice(const filestatus& found, std::string_view storedname);
  // Records the next file: `below` is its path below the root ('/' between
  // parts; empty when the root is the file), `shown` its path for messages.
  void add(std::uint32_t root, std::string below, std::string shown, const filestatus& found);

  const std::string& shown(std::uint32_t index) const { return files_[index].shown; }

  // Opens file `index` for reading: ok, readfailed when it cannot be opened,
  // inputchanged when what stands there now is not the file indexed. The
  // folder reached stays in `held` for the next file (one for each thread).
  status open(std::uint32_t index, filehandle& file, inputfolder& held) const;
  // Whether the open `file` of `index` is still as indexed, once its data is
  // read: ok or inputchanged.
  status unchanged(std::uint32_t index, const filehandle& file) const;

  // Files up to this size are read whole, with one open and one read.
  static constexpr std::uint64_t smallfile = 64 * 1024;
  // Reads the small file `index` whole into `bytes`, seen after the read to
  // be the file indexed with the size and time it had then: ok,
  // readfailed (it cannot be opened or read) or inputchanged (another file
  // stands there, or the same changed since indexing).
  status readwhole(std::uint32_t index, std::vector<std::uint8_t>& bytes, inputfolder& held) const;

  // What a file's data was found to be while duplicates were found, kept
  // so that coding it reads it no more. Files of different indexes may be
  // kept from different threads at once.
  void keep(std::uint32_t index, std::vector<std::uint8_t>&& bytes) {
    files_[index].kept = std::make_unique<std::vector<std::uint8_t>>(std::move(bytes));
  }
  // The content kept for file `index`, or null. Taking it frees it: each
  // file's is taken once, by the thread that codes it.
  const std::vector<std::uint8_t>* kept(std::uint32_t index) const { return files_[index].kept.get(); }
  std::unique_ptr<std::vector<std::uint8_t>> takekept(std::uint32_t index);

  // The content hash duplicate detection took of a file, which its coding
  // must find again.
  void sethash(std::uint32_t index, std::uint64_t hash) { files_[index].hash = hash; }
  std::optional<std::uint64_t> hash(std::uint32_t index) const { return files_[index].hash; }

 private:
  struct inputfile {
    std::uint32_t root = 0;
    std::string below;
    std::string shown;
    fileidentity identity;
    std::optional<std::uint64_t> hash;
    std::unique_ptr<std::vector<std::uint8_t>> kept;
  };
  std::vector<std::string> roots_;
  std::vector<inputfile> files_;
  // Device, inode and, for a file of several names, the stored name.
  std::set<std::tuple<std::uint64_t, std::uint64_t, std::string>> seen_;
};
