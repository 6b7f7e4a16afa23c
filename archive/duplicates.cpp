// Duplicate detection of the create road: identical files are stored once.
// Files are grouped by size, the groups of more than one by a hash of their
// content, and a file is a copy only after a byte-for-byte comparison with
// the first file of its group, so a hash collision never joins two files.
#include <xxhash.h>

#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "archive/createroad.h"
#include "platform/files.h"

namespace {

constexpr std::size_t readblock = 65536;

struct hashstatefree {
  void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

// The hash of a file's content, or nothing when it cannot be read whole.
std::optional<XXH64_hash_t> contenthash(const std::string& path, std::uint32_t size, std::vector<char>& block) {
  filehandle file = openinput(path);
  std::unique_ptr<XXH3_state_t, hashstatefree> state(XXH3_createState());
  if (!file || !state || XXH3_64bits_reset(state.get()) != XXH_OK) return std::nullopt;
  std::uint64_t read = 0;
  for (;;) {
    host().pausepoint();  // a paused run reads nothing
    std::size_t got = std::fread(block.data(), 1, block.size(), file.get());
    XXH3_64bits_update(state.get(), block.data(), got);
    read += got;
    if (got < block.size()) break;
  }
  if (std::ferror(file.get()) || read != size) return std::nullopt;
  return XXH3_64bits_digest(state.get());
}

bool samecontent(const std::string& first, const std::string& second, std::uint32_t size) {
  filehandle a = openinput(first);
  filehandle b = openinput(second);
  if (!a || !b) return false;
  std::vector<char> blocka(readblock), blockb(readblock);
  std::uint64_t compared = 0;
  for (;;) {
    host().pausepoint();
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
  XXH64_hash_t hash;
  bool operator==(const contentkey&) const = default;
};

struct contentkeyhash {
  std::size_t operator()(const contentkey& key) const { return static_cast<std::size_t>(key.hash ^ key.size); }
};

}  // namespace

void findduplicates(fileslots& filetable, std::span<const std::string> sources) {
  const std::uint32_t files = filetable.size();
  const std::uint32_t stored = files + 2;
  // Only a size met more than once can hold copies: the other files are not read.
  std::unordered_map<std::uint32_t, std::uint32_t> filesofsize;
  for (const fileentry& entry : filetable.entries()) ++filesofsize[entry.filesize];
  // By size and hash, the first file of each content met so far.
  std::unordered_map<contentkey, std::vector<std::uint32_t>, contentkeyhash> firsts;
  std::vector<char> block(readblock);
  for (std::uint32_t i = 0; i < files; ++i) {
    host().showstatus(hostpoint::indexcount, {i, files});
    fileentry& entry = filetable[i];
    entry.identity = stored;
    if (filesofsize[entry.filesize] < 2) continue;
    // A file that cannot be read is never a copy, nor the first of one.
    std::optional<XXH64_hash_t> hash = contenthash(sources[i], entry.filesize, block);
    if (!hash) continue;
    std::vector<std::uint32_t>& candidates = firsts[contentkey{entry.filesize, *hash}];
    for (std::uint32_t first : candidates) {
      if (samecontent(sources[first], sources[i], entry.filesize)) {
        entry.identity = first;
        break;
      }
    }
    if (entry.identity == stored) candidates.push_back(i);
  }
}
