// The table of work files, the process's one table of its runs (see
// workfiles.h), is a fixed array of slots, each with the folder
// descriptor and path of one work file and a state; the signal handler
// reads only these with no lock and calls only unlinkat and _exit, which
// are safe in a handler. A slot is claimed by compare-exchange, so two
// threads never take the same one, and it is filled before it is marked in
// use, so the handler never sees one half written. Its file is made after
// it is marked and released after the file is gone or has taken its final
// name: a signal at any step finds either no name or the work file's own,
// and no signal needs to be held back.
#include "platform/workfiles.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

namespace {

// A create run holds a few work files at once, an extraction one for each
// entry restored ahead.
constexpr std::size_t slotcount = 256;
constexpr std::size_t pathcapacity = 4096;
constexpr int randomletters = 6;
constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int handledsignals[] = {SIGINT, SIGTERM, SIGHUP};

enum slotstate : int { freeslot, claimed, inuse };

struct slot {
  std::atomic<int> state{freeslot};
  unsigned generation = 0;
  int folder = -1;         // the owner's descriptor of the file's folder
  std::size_t nameat = 0;  // where the file's name begins in path
  char path[pathcapacity];
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the states without a lock");

slot slots[slotcount];

// A free slot now holding the file `path` in `folder`, or -1.
int claimslot(int folder, const std::string& path, std::size_t nameat) {
  if (path.size() >= pathcapacity) return -1;
  for (std::size_t k = 0; k < slotcount; ++k) {
    slot& s = slots[k];
    int expected = freeslot;
    if (!s.state.compare_exchange_strong(expected, claimed)) continue;
    std::memcpy(s.path, path.c_str(), path.size() + 1);
    s.folder = folder;
    s.nameat = nameat;
    ++s.generation;
    s.state.store(inuse);
    return static_cast<int>(k);
  }
  return -1;
}

void releaseslot(int index, unsigned generation) {
  if (index < 0) return;
  slot& s = slots[index];
  if (s.generation != generation) return;
  int expected = inuse;
  s.state.compare_exchange_strong(expected, freeslot);
}

// Random letters for the names, from a generator seeded once per process
// from the system's randomness: the names need only be hard to guess and
// unlike each other, and the exclusive open settles any clash.
std::uint64_t nextrandom() {
  static const std::uint64_t seed = [] {
    std::uint64_t value = 0;
    if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value))
      value = static_cast<std::uint64_t>(getpid()) << 32 ^ static_cast<std::uint64_t>(time(nullptr));
    return value;
  }();
  static std::atomic<std::uint64_t> drawn{0};
  // SplitMix64: every draw of the counter gives a well mixed word.
  std::uint64_t z = seed + (drawn.fetch_add(1, std::memory_order_relaxed) + 1) * 0x9E3779B97F4A7C15u;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

std::string randomname(std::string_view prefix, std::string_view suffix) {
  std::string name(prefix);
  for (std::uint64_t bits = nextrandom(), k = 0; k < randomletters; ++k, bits /= letters.size())
    name.push_back(letters[bits % letters.size()]);
  name.append(suffix);
  return name;
}

extern "C" void removeandexit(int) {
  for (slot& s : slots)
    if (s.state.load() == inuse) unlinkat(s.folder, s.path + s.nameat, 0);
  _exit(1);
}

sigset_t handledset() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalnumber : handledsignals) sigaddset(&set, signalnumber);
  return set;
}

}  // namespace

signalhold::signalhold() {
  sigset_t set = handledset();
  pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

signalhold::~signalhold() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

bool workfile::takename(const folderhandle& folder, std::string_view prefix, std::string_view suffix,
                        const std::function<bool(const std::string& name)>& make) {
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = randomname(prefix, suffix);
    std::string path = joinpath(folder.path(), name);
    int index = claimslot(folder.descriptor(), path, path.size() - name.size());
    if (index < 0) return false;
    unsigned generation = slots[index].generation;
    if (!make(name)) {
      const int error = errno;
      releaseslot(index, generation);
      if (error == EEXIST) continue;
      return false;
    }
    path_ = std::move(path);
    name_ = std::move(name);
    slot_ = index;
    generation_ = generation;
    return true;
  }
  return false;
}

workfile workfile::create(const folderhandle& folder, std::string_view prefix, std::string_view suffix,
                          bool readable) {
  workfile made;
  if (!folder) return made;
  const int flags = (readable ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  const bool named = made.takename(folder, prefix, suffix, [&](const std::string& name) {
    made.descriptor_ = openat(folder.descriptor(), name.c_str(), flags, 0666);
    return made.descriptor_ >= 0;
  });
  if (named) made.folder_ = folder.duplicate();
  return made;
}

workfile workfile::createunnamed(const folderhandle& folder, std::string_view prefix, std::string_view suffix) {
  if (!folder) return {};
  // It is placed by a link to what /proc shows of its descriptor: without
  // /proc, a named file. Whether /proc shows the process's descriptors is
  // the same for every file, so it is looked at once.
  static const bool descriptorsshown = faccessat(AT_FDCWD, "/proc/self/fd", F_OK, 0) == 0;
  const int descriptor =
      descriptorsshown ? openat(folder.descriptor(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
  if (descriptor < 0) return create(folder, prefix, suffix);
  workfile made;
  made.descriptor_ = descriptor;
  made.unnamed_ = true;
  made.folder_ = folder.duplicate();
  made.prefix_ = prefix;
  made.suffix_ = suffix;
  return made;
}

std::string workfile::unnamedpath() const { return "/proc/self/fd/" + std::to_string(descriptor_); }

workfile::workfile(workfile&& other) noexcept { *this = std::move(other); }

workfile& workfile::operator=(workfile&& other) noexcept {
  if (this != &other) {
    remove();
    stream_ = std::move(other.stream_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    path_ = std::move(other.path_);
    name_ = std::move(other.name_);
    folder_ = std::move(other.folder_);
    slot_ = std::exchange(other.slot_, -1);
    generation_ = other.generation_;
    unnamed_ = std::exchange(other.unnamed_, false);
    prefix_ = std::move(other.prefix_);
    suffix_ = std::move(other.suffix_);
    other.path_.clear();
  }
  return *this;
}

std::FILE* workfile::stream() {
  if (!stream_ && descriptor_ >= 0) stream_ = withbuffer(fdopen(descriptor_, "wb"));
  return stream_.get();
}

bool workfile::write(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(descriptor_, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

std::size_t workfile::readat(std::uint64_t offset, std::uint8_t* bytes, std::size_t count) const {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t read = pread(descriptor_, bytes + got, count - got, static_cast<off_t>(offset + got));
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) break;
    got += static_cast<std::size_t>(read);
  }
  return got;
}

bool workfile::settimes(std::optional<std::int64_t> accessed, std::optional<std::int64_t> modified) {
  if (descriptor_ < 0 || (stream_ && std::fflush(stream_.get()) != 0)) return false;
  auto time = [](std::optional<std::int64_t> seconds) {
    return seconds ? timespec{static_cast<time_t>(*seconds), 0} : timespec{0, UTIME_OMIT};
  };
  const timespec times[2] = {time(accessed), time(modified)};
  // Set through the open file, after its last write: closing writes nothing more.
  return futimens(descriptor_, times) == 0;
}

bool workfile::closefile() {
  if (descriptor_ < 0) return true;
  const int descriptor = std::exchange(descriptor_, -1);
  if (stream_) return closewritten(stream_);
  return ::close(descriptor) == 0;
}

bool workfile::close() {
  if (unnamed_) return !stream_ || std::fflush(stream_.get()) == 0;
  return !path_.empty() && closefile();
}

bool workfile::place(const std::string& target) { return place(folder_, target); }

bool workfile::place(const folderhandle& into, const std::string& target) {
  if (unnamed_) {
    if (stream_ && std::fflush(stream_.get()) != 0) return false;
    if (linkat(AT_FDCWD, unnamedpath().c_str(), into.descriptor(), target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      letgo();
      return true;
    }
    // A file there is replaced as a named work file replaces it: the file
    // takes a name of its own beside it first.
    if (errno != EEXIST) return false;
    const bool named = takename(folder_, prefix_, suffix_, [&](const std::string& name) {
      return linkat(AT_FDCWD, unnamedpath().c_str(), folder_.descriptor(), name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    });
    if (!named) return false;
    unnamed_ = false;
  }
  if (path_.empty()) return false;
  (void)closefile();
  if (renameat(folder_.descriptor(), name_.c_str(), into.descriptor(), target.c_str()) != 0) return false;
  letgo();
  return true;
}

void workfile::letgo() {
  (void)closefile();
  releaseslot(slot_, generation_);
  folder_ = folderhandle();
  path_.clear();
  slot_ = -1;
  unnamed_ = false;
}

void workfile::remove() {
  (void)closefile();
  if (!path_.empty()) unlinkat(folder_.descriptor(), name_.c_str(), 0);
  letgo();
}

bool isworkfilename(std::string_view name, std::string_view prefix, std::string_view suffix) {
  if (name.size() != prefix.size() + randomletters + suffix.size()) return false;
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  for (char c : name.substr(prefix.size(), randomletters))
    if (letters.find(c) == std::string_view::npos) return false;
  return true;
}

std::vector<std::string> workfilesnow() {
  std::vector<std::string> paths;
  for (const slot& s : slots)
    if (s.state.load() == inuse) paths.emplace_back(s.path);
  return paths;
}

void removeworkfiles() {
  signalhold hold;
  for (slot& s : slots) {
    int expected = inuse;
    if (!s.state.compare_exchange_strong(expected, claimed)) continue;
    // The owner closes the folder's descriptor, whenever it lets go.
    unlinkat(s.folder, s.path + s.nameat, 0);
    s.state.store(freeslot);
  }
}

void removeworkfilesonsignals() {
  struct sigaction handler {};
  handler.sa_handler = removeandexit;
  handler.sa_mask = handledset();
  for (int signalnumber : handledsignals) {
    struct sigaction current {};
    if (sigaction(signalnumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaction(signalnumber, &handler, nullptr);
  }
}
