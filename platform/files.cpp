// POSIX file services behind platform/files.h.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <utility>

namespace {

// Builds the attribute letters from the owner's write bit and the given name only, so callers pass
// the last name, not a whole path. An empty name (the folder itself through statusat) never gets
// 'H'. 'S' is never set and 'A' is always set.
filestatus fromstatx(const struct statx& info, const std::string& name) {
  filestatus status;
  status.isregular = S_ISREG(info.stx_mode);
  status.isfolder = S_ISDIR(info.stx_mode);
  status.isspecial = S_ISFIFO(info.stx_mode) || S_ISCHR(info.stx_mode) || S_ISBLK(info.stx_mode) ||
                     S_ISSOCK(info.stx_mode);
  status.islink = S_ISLNK(info.stx_mode);
  status.size = info.stx_size;
  status.device = makedev(info.stx_dev_major, info.stx_dev_minor);
  status.inode = info.stx_ino;
  status.links = info.stx_nlink;
  // Only the owner's write bit is read: a file that its group may write but its owner may not
  // still gets 'R'.
  status.attributes[0] = (info.stx_mode & S_IWUSR) ? '-' : 'R';
  status.attributes[1] = (!name.empty() && name[0] == '.') ? 'H' : '-';
  status.attributes[2] = '-';
  status.attributes[3] = 'A';
  status.modified = info.stx_mtime.tv_sec;
  status.modifiednanoseconds = info.stx_mtime.tv_nsec;
  status.accessed = info.stx_atime.tv_sec;
  // The birth time is asked for in statxat. Where the file system does not report it, the mask
  // lacks STATX_BTIME and the modification time is used.
  status.created = (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec;
  return status;
}

// The caller's flags pass straight through, so callers choose whether links are followed and
// whether an empty path means the descriptor itself. Any failure gives nothing, with errno as
// statx left it.
std::optional<struct statx> statxat(int folder, const char* path, int flags) {
  struct statx info {};
  if (statx(folder, path, flags, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) return std::nullopt;
  return info;
}

// Folds byte by byte; the cast to unsigned char keeps bytes above 127 a valid argument to tolower.
std::string casefolded(const std::string& text) {
  std::string folded = text;
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

}  // namespace

// Trailing slashes are dropped, but a lone "/" is kept: "a/b//" gives "b", "/" gives "/", and
// "name" gives "name".
std::string lastcomponent(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  std::size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Trailing slashes are not trimmed here: "a/b" gives "a", "/b" gives "/", "b" gives ".", and
// "a/b/" gives "a/b".
std::string folderofpath(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Two identities compared with == show whether a file was replaced, resized or rewritten between a
// status and a later use.
fileidentity identityof(const filestatus& status) {
  return {status.device, status.inode, status.size, status.modified, status.modifiednanoseconds};
}

std::optional<filestatus> statusof(const std::string& path) {
  // Flags 0 follow a link at any part, so the status is that of the target, while 'H' comes from
  // the path's own last name.
  auto info = statxat(AT_FDCWD, path.c_str(), 0);
  if (!info) return std::nullopt;
  return fromstatx(*info, lastcomponent(path));
}

std::optional<filestatus> statusat(int folder, const std::string& name, bool follow) {
  // An empty name adds AT_EMPTY_PATH, so statusat(fd, "") describes the open folder itself; links
  // are taken as themselves unless `follow`.
  auto info = statxat(folder, name.c_str(), (follow ? 0 : AT_SYMLINK_NOFOLLOW) | (name.empty() ? AT_EMPTY_PATH : 0));
  if (!info) return std::nullopt;
  return fromstatx(*info, name);
}

// Even when the read fails partway, `items` keeps and sorts what was read, and the result is
// false.
bool listfolderat(int folder, std::vector<folderitem>& items) {
  items.clear();
  // The listing reads through a descriptor of its own, from the start.
  int descriptor = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  DIR* listing = fdopendir(descriptor);
  if (listing == nullptr) {
    close(descriptor);
    return false;
  }
  // readdir returns null both at the end and on a read error; errno is cleared here so that it can
  // tell the two apart after the loop.
  errno = 0;
  while (dirent* item = readdir(listing)) {
    std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    // Status is taken relative to the listing's own descriptor without following, so a link is
    // listed as a link and never leads elsewhere.
    auto info = statxat(descriptor, name.c_str(), AT_SYMLINK_NOFOLLOW);
    if (!info) {
      // An entry whose status cannot be read is still listed, marked unreadable with a default
      // status, so the caller still sees its name.
      items.push_back({name, filestatus{}, false});
      continue;
    }
    items.push_back({name, fromstatx(*info, name), true});
  }
  bool complete = errno == 0;
  closedir(listing);
  // Each name folded once, not at every comparison.
  std::vector<std::pair<std::string, std::size_t>> order;
  order.reserve(items.size());
  // Pairs each folded name with its index, so the sort moves small pairs and each item is moved
  // only once, into its final place.
  for (std::size_t k = 0; k < items.size(); ++k) order.emplace_back(casefolded(items[k].name), k);
  // Equal folded names fall back to a bytewise comparison: "Readme" sorts before "readme" because
  // 'R' < 'r', so distinct names always get one fixed order.
  std::sort(order.begin(), order.end(), [&items](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return items[a.second].name < items[b.second].name;
  });
  std::vector<folderitem> sorted;
  sorted.reserve(items.size());
  for (const auto& [folded, k] : order) sorted.push_back(std::move(items[k]));
  items = std::move(sorted);
  return complete;
}

std::string currentfolder() {
  // With a null buffer and size 0, getcwd allocates the string, which the unique_ptr frees. On
  // failure the result is empty.
  std::unique_ptr<char, decltype(&free)> folder(getcwd(nullptr, 0), &free);
  return folder ? std::string(folder.get()) : std::string();
}

std::string resolvedpath(const std::string& path) {
  // realpath with a null buffer allocates the result; a path that does not exist, or cannot be
  // resolved, gives an empty string.
  std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
  return resolved ? std::string(resolved.get()) : std::string();
}

bool changefolder(const std::string& folder) { return chdir(folder.c_str()) == 0; }

// "a" and "b" give "a/b", "a/" and "b" give "a/b", and an empty folder gives "b" alone.
std::string joinpath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool pathexists(const std::string& path) {
  struct stat info {};
  // lstat does not follow a link, so a dangling link counts as existing.
  return lstat(path.c_str(), &info) == 0;
}

bool islink(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool makefolder(const std::string& path) {
  // The mode 0777 is reduced by the process umask. On EEXIST, lstat checks what is there: a file,
  // or a link to a folder, gives false.
  if (mkdir(path.c_str(), 0777) == 0) return true;
  struct stat info {};
  // errno is read before lstat can change it, since && evaluates left to right.
  return errno == EEXIST && lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

filehandle openinput(const std::string& path) { return openinputat(AT_FDCWD, path, true); }

filehandle openinputat(int folder, const std::string& name, bool follow) {
  // O_NOFOLLOW makes a link at the last name fail instead of being followed.
  int descriptor = openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW));
  if (descriptor < 0) return nullptr;
  struct stat info {};
  // The type check runs on the descriptor actually opened, so something swapped in after a path
  // check cannot pass as a regular file.
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(descriptor);
    return nullptr;
  }
  // The non-blocking flag only kept the open itself from waiting on a FIFO.
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  filehandle file = withbuffer(fdopen(descriptor, "rb"));
  // When fdopen or withbuffer yields no stream, nothing owns the descriptor, so it is closed here.
  if (!file) close(descriptor);
  return file;
}

wholefile readwholeat(int folder, const std::string& name, std::size_t limit, bool follow) {
  wholefile whole;
  // Opened without waiting: a FIFO put there has no writer to wait for.
  const int descriptor = openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW));
  if (descriptor < 0) {
    // With O_NOFOLLOW, a link at the last name fails with ELOOP; that is the only case reported as
    // throughlink.
    whole.throughlink = errno == ELOOP;
    return whole;
  }
  whole.opened = true;
  // Takes the status of the open descriptor, not of the name, so it describes the file that was
  // read. True only for a regular file.
  auto lookat = [&] {
    std::optional<struct statx> info = statxat(descriptor, "", AT_EMPTY_PATH);
    whole.status = info ? std::optional<filestatus>(fromstatx(*info, name)) : std::nullopt;
    return whole.status && whole.status->isregular;
  };
  // One more byte than the limit tells a file that has grown past it.
  whole.bytes.resize(limit + 1);
  std::size_t got = 0;
  bool ended = false, failed = false;
  for (bool first = true;; first = false) {
    const ssize_t read = ::read(descriptor, whole.bytes.data() + got, whole.bytes.size() - got);
    if (read < 0 && errno == EINTR) continue;
    // The file is confirmed regular and its status is taken. Blocking mode is restored and the
    // read retried; a FIFO with EAGAIN falls through as a failure.
    if (read < 0 && errno == EAGAIN && first && lookat()) {
      // A file system that takes the flag for a regular file too.
      fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
      continue;
    }
    failed = read < 0;
    ended = read == 0;
    if (read > 0) got += static_cast<std::size_t>(read);
    // The status is taken right after the first read, and anything not regular stops here, so a
    // FIFO is never read further.
    if (first && !lookat()) break;
    // A regular file is read whole by its first read, unless the read
    // stopped short of the size it has.
    if (failed || ended || got == whole.bytes.size() || got >= whole.status->size) break;
  }
  ::close(descriptor);
  whole.bytes.resize(got);
  // With limit 100, a 100-byte file fills 100 of the 101 bytes, got equals its size, and it is
  // complete. A 150-byte file fills all 101, got exceeds the limit, and it is not complete.
  whole.complete = !failed && got <= limit && whole.status && whole.status->isregular &&
                   (ended || got == whole.status->size);
  return whole;
}

bool mayreplace(const std::string& path) {
  struct stat info {};
  // A missing path may be replaced; any other lstat failure refuses.
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  // lstat does not follow links, so a link counts as replaceable itself, whatever it points to.
  return S_ISLNK(info.st_mode) || (S_ISREG(info.st_mode) && access(path.c_str(), W_OK) == 0);
}

filehandle withbuffer(std::FILE* file) {
  if (file == nullptr) return nullptr;
  // The buffer is left uninitialized, since the stream fills it before reading it.
  auto buffer = std::make_unique_for_overwrite<char[]>(streambuffersize);
  // If setvbuf refuses, the stream keeps the C library's buffer, and the unused one is freed when
  // `buffer` leaves scope.
  if (std::setvbuf(file, buffer.get(), _IOFBF, streambuffersize) != 0) return filehandle(file);
  return filehandle(file, fileclose{buffer.release()});
}

bool closewritten(filehandle& file) {
  // The flush result and error flag are checked before closing, since a closed stream can no
  // longer be asked.
  bool ok = std::fflush(file.get()) == 0 && std::ferror(file.get()) == 0;
  // Releasing first keeps the deleter from closing the stream a second time; the fclose result
  // joins the earlier checks.
  ok = std::fclose(file.release()) == 0 && ok;
  // The stream is closed: its buffer goes with it.
  delete[] std::exchange(file.get_deleter().buffer, nullptr);
  return ok;
}

std::optional<std::uint64_t> sizeofopen(std::FILE* file) {
  struct stat info {};
  // Takes the size from the descriptor, so bytes still waiting in the stream's buffer are not
  // counted.
  if (fstat(fileno(file), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

