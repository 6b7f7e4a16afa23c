// The table of work files, the process's one table of its runs (see
// workfiles.h), is a fixed array of slots, each with the folder
// descriptor and path of one work file and a state; the signal handler
// reads only these with no lock and calls only unlinkat and _exit, which
// are safe in a handler. A slot is claimed by compare-exchange, so two
// threads never take the same one, and the table is changed only while the
// signals are held back, so the handler never sees a slot half written, nor
// a file made but not yet listed.
#include "platform/workfiles.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// A create run holds two work files at once, an extraction one.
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

// A free slot now holding the file `path` in `folder` (signals held by the
// caller), or -1.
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

std::string randomname(std::string_view prefix, std::string_view suffix) {
  unsigned char bytes[randomletters];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return {};
  std::string name(prefix);
  for (unsigned char byte : bytes) name.push_back(letters[byte % letters.size()]);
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

workfile workfile::create(const folderhandle& folder, std::string_view prefix, std::string_view suffix) {
  workfile made;
  if (!folder) return made;
  // The file's folder stays the one it was made in, whatever becomes of
  // the handle it was given.
  const int own = fcntl(folder.descriptor(), F_DUPFD_CLOEXEC, 0);
  if (own < 0) return made;
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = randomname(prefix, suffix);
    if (name.empty()) break;
    std::string path = joinpath(folder.path(), name);
    signalhold hold;
    int index = claimslot(own, path, path.size() - name.size());
    if (index < 0) break;
    unsigned generation = slots[index].generation;
    int descriptor = openat(own, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) {
      releaseslot(index, generation);
      if (errno == EEXIST) continue;
      break;
    }
    filehandle stream = withbuffer(fdopen(descriptor, "wb"));
    if (!stream) {
      ::close(descriptor);
      unlinkat(own, name.c_str(), 0);
      releaseslot(index, generation);
      break;
    }
    made.stream_ = std::move(stream);
    made.path_ = std::move(path);
    made.name_ = std::move(name);
    made.folder_ = own;
    made.slot_ = index;
    made.generation_ = generation;
    return made;
  }
  ::close(own);
  return made;
}

workfile::workfile(workfile&& other) noexcept { *this = std::move(other); }

workfile& workfile::operator=(workfile&& other) noexcept {
  if (this != &other) {
    remove();
    stream_ = std::move(other.stream_);
    path_ = std::move(other.path_);
    name_ = std::move(other.name_);
    folder_ = std::exchange(other.folder_, -1);
    slot_ = std::exchange(other.slot_, -1);
    generation_ = other.generation_;
    other.path_.clear();
  }
  return *this;
}

bool workfile::settimes(std::optional<std::int64_t> accessed, std::optional<std::int64_t> modified) {
  if (!stream_ || std::fflush(stream_.get()) != 0) return false;
  auto time = [](std::optional<std::int64_t> seconds) {
    return seconds ? timespec{static_cast<time_t>(*seconds), 0} : timespec{0, UTIME_OMIT};
  };
  const timespec times[2] = {time(accessed), time(modified)};
  // Set through the open file, after its last write: closing writes nothing more.
  return futimens(fileno(stream_.get()), times) == 0;
}

bool workfile::close() { return stream_ ? closewritten(stream_) : !path_.empty(); }

bool workfile::place(const std::string& target) {
  if (path_.empty()) return false;
  stream_.reset();
  signalhold hold;
  if (renameat(folder_, name_.c_str(), folder_, target.c_str()) != 0) return false;
  releaseslot(slot_, generation_);
  ::close(std::exchange(folder_, -1));
  path_.clear();
  slot_ = -1;
  return true;
}

void workfile::remove() {
  stream_.reset();
  if (path_.empty()) return;
  signalhold hold;
  unlinkat(folder_, name_.c_str(), 0);
  releaseslot(slot_, generation_);
  ::close(std::exchange(folder_, -1));
  path_.clear();
  slot_ = -1;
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
