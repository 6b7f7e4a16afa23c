// Duplicate detection of the create road: identical files are stored once.
// Files are grouped by size, the groups of more than one by a hash of their
// content, and a file is a copy only after a byte-for-byte comparison with
// the first file of its group, so a hash collision never joins two files.
// With workers the hashes are taken ahead, many files at once, while the
// road compares in table order.
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include "archive/contenthash.h"
#include "archive/createroad.h"
#include "archive/inputfiles.h"
#include "archive/workcrew.h"
#include "platform/files.h"

namespace {

constexpr std::size_t readblock = 65536;
// The content of small files kept for their coding, at most, in all.
constexpr std::uint64_t keptlimit = 8u << 20;
// What a job hashes: files up to this many bytes together, or one larger.
constexpr std::uint64_t hashbatchbytes = 1u << 20;
constexpr std::uint32_t hashbatchfiles = 256;

// The hash of an input's content, with a pause point of `host` before each
// block; nothing when it cannot be read whole or does not hold exactly
// `size` bytes. A small file's content is kept in `inputs` too, for its
// coding, when `keep`.
std::optional<std::uint64_t> inputhash(inputfiles& inputs, std::uint32_t index, std::uint32_t size, bool keep,
                                       inputfolder& held, enginehost& host) {
  if (size <= inputfiles::smallfile) {
    std::vector<std::uint8_t> bytes;
    if (inputs.readwhole(index, bytes, held) != status::ok) return std::nullopt;
    const std::uint64_t hash = hashofbytes(bytes);
    if (keep) inputs.keep(index, std::move(bytes));
    return hash;
  }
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

bool samecontent(inputfiles& inputs, std::uint32_t first, std::uint32_t second, std::uint32_t size,
                 inputfolder& held, enginehost& host) {
  const std::vector<std::uint8_t>* keptfirst = inputs.kept(first);
  const std::vector<std::uint8_t>* keptsecond = inputs.kept(second);
  if (keptfirst != nullptr && keptsecond != nullptr) return *keptfirst == *keptsecond;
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

// The hashes of the files that may have copies, taken ahead of the
// comparisons by a crew's jobs, each over a run of files in table order.
class hashesahead {
 public:
  hashesahead(inputfiles& inputs, const std::vector<std::uint32_t>& wanted, const std::vector<bool>& keep,
              const fileslots& filetable, workcrew& crew, enginehost& host)
      : inputs_(inputs), wanted_(wanted), keep_(keep), filetable_(filetable), hashes_(filetable.size()),
        helds_(crew.workers()), crew_(crew), host_(host) {}
  hashesahead(const hashesahead&) = delete;
  hashesahead& operator=(const hashesahead&) = delete;
  // The crew outlives it: jobs it did not pass on end before it goes.
  ~hashesahead() {
    for (; !ends_.empty(); ends_.pop_front()) crew_.drop();
  }

  // The hash of file `index`, once the jobs up to it have ended.
  std::optional<std::uint64_t> hash(std::uint32_t index) {
    while (passed_ < wanted_.size() && wanted_[passed_] <= index) {
      while (planned_ < wanted_.size() && (planned_ == passed_ || crew_.mayadd())) plan();
      (void)crew_.passon(host_);
      passed_ = ends_.front();
      ends_.pop_front();
    }
    return hashes_[index];
  }

 private:
  // Adds the job for the next run of files.
  void plan() {
    const std::size_t first = planned_;
    std::uint64_t bytes = 0;
    while (planned_ < wanted_.size() && planned_ - first < hashbatchfiles &&
           (planned_ == first || bytes + filetable_[wanted_[planned_]].filesize <= hashbatchbytes))
      bytes += filetable_[wanted_[planned_++]].filesize;
    ends_.push_back(planned_);
    crew_.add([this, first, last = planned_](handoff& back, unsigned worker) {
      for (std::size_t k = first; k < last; ++k) {
        const std::uint32_t index = wanted_[k];
        hashes_[index] = inputhash(inputs_, index, filetable_[index].filesize, keep_[index], helds_[worker], back);
      }
      return status::ok;
    });
  }

  inputfiles& inputs_;
  const std::vector<std::uint32_t>& wanted_;
  const std::vector<bool>& keep_;
  const fileslots& filetable_;
  std::vector<std::optional<std::uint64_t>> hashes_;  // each written by one job, read once it has ended
  std::vector<inputfolder> helds_;                   // one for each worker
  std::size_t planned_ = 0, passed_ = 0;             // places in `wanted_`
  std::deque<std::size_t> ends_;                     // where each job not passed on ends
  workcrew& crew_;
  enginehost& host_;
};

}  // namespace

void findduplicates(fileslots& filetable, inputfiles& inputs, enginehost& host, workcrew* crew) {
  const std::uint32_t files = filetable.size();
  const std::uint32_t stored = files + 2;
  // Only a size met more than once can hold copies: the other files are not read.
  std::unordered_map<std::uint32_t, std::uint32_t> filesofsize;
  for (const fileentry& entry : filetable.entries()) ++filesofsize[entry.filesize];
  // The files read, in table order, and which small ones keep their content:
  // the first ones, as far as the limit goes.
  std::vector<std::uint32_t> wanted;
  std::vector<bool> keep(files);
  std::uint64_t kept = 0;
  for (std::uint32_t i = 0; i < files; ++i) {
    const std::uint32_t size = filetable[i].filesize;
    if (filesofsize[size] < 2) continue;
    wanted.push_back(i);
    if (size <= inputfiles::smallfile && kept + size <= keptlimit) {
      keep[i] = true;
      kept += size;
    }
  }
  std::optional<hashesahead> ahead;
  if (crew != nullptr && wanted.size() > 1) ahead.emplace(inputs, wanted, keep, filetable, *crew, host);
  // By size and hash, the first file of each content met so far.
  std::unordered_map<contentkey, std::vector<std::uint32_t>, contentkeyhash> firsts;
  inputfolder held;
  for (std::uint32_t i = 0; i < files; ++i) {
    host.showstatus(hostpoint::indexcount, {i, files});
    fileentry& entry = filetable[i];
    entry.identity = stored;
    if (filesofsize[entry.filesize] < 2) continue;
    // A file that cannot be read is never a copy, nor the first of one.
    std::optional<std::uint64_t> hash =
        ahead ? ahead->hash(i) : inputhash(inputs, i, entry.filesize, keep[i], held, host);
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
