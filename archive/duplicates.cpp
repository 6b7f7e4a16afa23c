// Duplicate detection of the create road: identical files are stored once.
// Files are grouped by size, the groups of more than one by a hash of their
// content, and a file is a copy only after a byte-for-byte comparison with
// the first file of its group, so a hash collision never joins two files.
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "archive/contenthash.h"
#include "archive/createroad.h"
#include "archive/inputfiles.h"
#include "platform/files.h"

namespace {

constexpr std::size_t readblock = 65536;

// The hash of an input's content, with a pause point before each block;
// nothing when it cannot be read whole or does not hold exactly `size`
// bytes.
std::optional<std::uint64_t> inputhash(const inputfiles& inputs, std::uint32_t index, std::uint32_t size,
                                       inputfolder& held, enginehost& host) {
  filehandle file;
  if (inputs.open(index, file, held) != status::ok) return std::nullopt;
  std::vector<std::uint8_t> bytes(readblock);
  contenthash hash;
  std::uint64_t read = 0;
  for (;;) {
    host.pausepoint();  // a paused run reads nothing
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    hash.add({bytes.data(), got});
    read += got;
    if (got < bytes.size()) break;
  }
  if (std::ferror(file.get()) || read != size) return std::nullopt;
  return hash.value();
}

bool samecontent(const inputfiles& inputs, std::uint32_t first, std::uint32_t second, std::uint32_t size,
                 inputfolder& held, enginehost& host) {
  filehandle a, b;
  if (inputs.open(first, a, held) != status::ok || inputs.open(second, b, held) != status::ok) return false;
  std::vector<char> blocka(readblock), blockb(readblock);
  std::uint64_t compared = 0;
  for (;;) {
    host.pausepoint();
    std::size_t gota = std::fread(blocka.data(), 1, blocka.size(), a.get());
    std::size_t gotb = std::fread(blockb.data(), 1, blockb.size(), b.get());
    if (gota != gotb || std::memcmp(blocka.data(), blockb.data(), gota) != 0) return false;
    compared += gota;
    if (gota < blocka.size()) break;
  }
  return !std::ferror(a.get()) && !std::ferror(b.get()) && compared == size;
}

struct contentkey {
  std::uint32_t size;
  std::uint64_t hash;
  bool operator==(const contentkey&) const = default;
};

struct contentkeyhash {
  std::size_t operator()(const contentkey& key) const { return static_cast<std::size_t>(key.hash ^ key.size); }
};

}  // namespace

void findduplicates(fileslots& filetable, inputfiles& inputs, enginehost& host) {
  const std::uint32_t files = filetable.size();
  const std::uint32_t stored = files + 2;
  // Only a size met more than once can hold copies: the other files are not read.
  std::unordered_map<std::uint32_t, std::uint32_t> filesofsize;
  for (const fileentry& entry : filetable.entries()) ++filesofsize[entry.filesize];
  // By size and hash, the first file of each content met so far.
  std::unordered_map<contentkey, std::vector<std::uint32_t>, contentkeyhash> firsts;
  inputfolder held;
  for (std::uint32_t i = 0; i < files; ++i) {
    host.showstatus(hostpoint::indexcount, {i, files});
    fileentry& entry = filetable[i];
    entry.identity = stored;
    if (filesofsize[entry.filesize] < 2) continue;
    // A file that cannot be read is never a copy, nor the first of one.
    std::optional<std::uint64_t> hash = inputhash(inputs, i, entry.filesize, held, host);
    if (!hash) continue;
    std::vector<std::uint32_t>& candidates = firsts[contentkey{entry.filesize, *hash}];
    for (std::uint32_t first : candidates) {
      if (samecontent(inputs, first, i, entry.filesize, held, host)) {
        entry.identity = first;
        // Its copies take the first's data: it must code the content they share.
        inputs.sethash(first, *hash);
        break;
      }
    }
    if (entry.identity == stored) candidates.push_back(i);
  }
}
