// The table of work files is a fixed array of paths, each with a flag that
// says it is in use; the signal handler reads only these with no lock and
// calls only unlink and _exit, which are safe in a handler. The table is
// changed only while the signals are held back, so the handler never sees a
// slot half written, nor a file made but not yet listed.
#include "platform/workfiles.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// A create run holds two work files; an extraction one staging file for
// every entry restored ahead of its turn (at most 128).
constexpr std::size_t slotcount = 256;
constexpr std::size_t pathcapacity = 4096;
constexpr int randomletters = 6;
constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int handledsignals[] = {SIGINT, SIGTERM, SIGHUP};

struct slot {
  std::atomic<bool> used{false};
  unsigned generation = 0;
  char path[pathcapacity];
};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads the flags without a lock");

slot slots[slotcount];

// A free slot holding `path` (signals held by the caller), or -1.
int claimslot(const std::string& path) {
  if (path.size() >= pathcapacity) return -1;
  for (std::size_t k = 0; k < slotcount; ++k) {
    slot& s = slots[k];
    if (s.used.load()) continue;
    std::memcpy(s.path, path.c_str(), path.size() + 1);
    ++s.generation;
    s.used.store(true);
    return static_cast<int>(k);
  }
  return -1;
}

void releaseslot(int index, unsigned generation) {
  if (index < 0) return;
  slot& s = slots[index];
  if (s.generation == generation) s.used.store(false);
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
    if (s.used.load()) unlink(s.path);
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

workfile workfile::create(const std::string& folder, std::string_view prefix, std::string_view suffix) {
  workfile made;
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = randomname(prefix, suffix);
    if (name.empty()) return made;
    std::string path = joinpath(folder, name);
    signalhold hold;
    int index = claimslot(path);
    if (index < 0) return made;
    unsigned generation = slots[index].generation;
    int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
      releaseslot(index, generation);
      if (errno == EEXIST) continue;
      return made;
    }
    filehandle stream = withbuffer(fdopen(descriptor, "wb"));
    if (!stream) {
      ::close(descriptor);
      unlink(path.c_str());
      releaseslot(index, generation);
      return made;
    }
    made.stream_ = std::move(stream);
    made.path_ = std::move(path);
    made.slot_ = index;
    made.generation_ = generation;
    return made;
  }
  return made;
}

workfile::workfile(workfile&& other) noexcept { *this = std::move(other); }

workfile& workfile::operator=(workfile&& other) noexcept {
  if (this != &other) {
    remove();
    stream_ = std::move(other.stream_);
    path_ = std::move(other.path_);
    slot_ = other.slot_;
    generation_ = other.generation_;
    other.path_.clear();
    other.slot_ = -1;
  }
  return *this;
}

bool workfile::close() { return stream_ ? closewritten(stream_) : !path_.empty(); }

bool workfile::place(const std::string& target) {
  if (path_.empty()) return false;
  stream_.reset();
  signalhold hold;
  if (rename(path_.c_str(), target.c_str()) != 0) return false;
  releaseslot(slot_, generation_);
  path_.clear();
  slot_ = -1;
  return true;
}

void workfile::remove() {
  stream_.reset();
  if (path_.empty()) return;
  signalhold hold;
  unlink(path_.c_str());
  releaseslot(slot_, generation_);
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
    if (s.used.load()) paths.emplace_back(s.path);
  return paths;
}

void removeworkfiles() {
  signalhold hold;
  for (slot& s : slots) {
    if (!s.used.load()) continue;
    unlink(s.path);
    s.used.store(false);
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
