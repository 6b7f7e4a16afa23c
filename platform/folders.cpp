// Folders are opened with O_PATH: reaching a name inside one needs only the
// right to search it, as a path lookup does, while listing it opens it anew
// for reading.
#include "platform/folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

// Takes over the descriptor: if allocating the count throws, the descriptor is closed before the
// rethrow. Device and inode come from the descriptor itself, so they name what was opened; they
// stay 0 if its status cannot be read.
folderhandle::folderhandle(int descriptor, std::string path) : path_(std::move(path)) {
  try {
    shared_ = new shareddescriptor{descriptor, {1}};
  } catch (...) {
    ::close(descriptor);
    throw;
  }
  if (std::optional<filestatus> self = statusat(descriptor, "")) {
    device_ = self->device;
    inode_ = self->inode;
  }
}

// The source is left empty, so its destructor lets go of nothing.
folderhandle::folderhandle(folderhandle&& other) noexcept
    : shared_(std::exchange(other.shared_, nullptr)), path_(std::move(other.path_)), device_(other.device_),
      inode_(other.inode_) {}

folderhandle& folderhandle::operator=(folderhandle&& other) noexcept {
  if (this != &other) {
    // The handle's current descriptor is let go first, possibly closing it, before the other's is
    // taken over.
    letgo();
    shared_ = std::exchange(other.shared_, nullptr);
    path_ = std::move(other.path_);
    device_ = other.device_;
    inode_ = other.inode_;
  }
  return *this;
}

void folderhandle::letgo() {
  // fetch_sub returns the previous count, so 1 means this was the last holder; acq_rel makes the
  // other holders' work visible before the close.
  if (shared_ != nullptr && shared_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    ::close(shared_->number);
    delete shared_;
  }
  shared_ = nullptr;
}

folderhandle folderhandle::open(const std::string& path) {
  // O_DIRECTORY makes anything but a folder fail; links are followed, since the user named this
  // path.
  int descriptor = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return {};
  return folderhandle(descriptor, path);
}

folderhandle folderhandle::duplicate() const {
  folderhandle copy;
  // An empty handle duplicates to an empty one. A relaxed increment is enough because this handle
  // already holds a count.
  if (shared_ != nullptr) shared_->holders.fetch_add(1, std::memory_order_relaxed);
  copy.shared_ = shared_;
  copy.path_ = path_;
  copy.device_ = device_;
  copy.inode_ = inode_;
  return copy;
}

folderhandle folderhandle::openfolder(const std::string& name) const {
  // With O_DIRECTORY, O_NOFOLLOW makes a link at `name` fail instead of being followed, even to a
  // folder.
  int descriptor = openat(this->descriptor(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return {};
  return folderhandle(descriptor, joinpath(path_, name));
}

std::optional<filestatus> folderhandle::status(const std::string& name) const { return statusat(descriptor(), name); }

bool folderhandle::list(std::vector<folderitem>& items) const { return listfolderat(descriptor(), items); }

filehandle folderhandle::openinput(const std::string& name) const { return openinputat(descriptor(), name); }

bool folderhandle::holds(const std::string& name, const folderhandle& folder) const {
  std::optional<filestatus> there = status(name);
  // status() does not follow a last-part link, so a link to the folder is not a folder here and
  // gives false.
  return there && there->isfolder && there->device == folder.device() && there->inode == folder.inode();
}

// Holding a/b/c and asked for a/b/d, it keeps two levels and lets c go.
std::size_t folderchain::keepshared(std::span<const std::string> parts) {
  std::size_t k = 0;
  while (k < levels_.size() && k < parts.size() && levels_[k].name == parts[k]) ++k;
  levels_.resize(k);
  return k;
}

bool folderchain::look(std::span<const std::string> parts) {
  for (std::size_t k = keepshared(parts); k < parts.size(); ++k) {
    // With missing_ = {x,y}, look({x,y,z}) opens x, then stops at y with no open; this holds only
    // while the parts begin with exactly that prefix.
    if (k + 1 == missing_.size() && std::equal(missing_.begin(), missing_.end(), parts.begin())) return false;
    folderhandle next = above(k).openfolder(parts[k]);
    if (!next) {
      // Records the parts up to and including the one that could not be opened.
      missing_.assign(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(k) + 1);
      return false;
    }
    levels_.push_back({parts[k], std::move(next), false});
  }
  return true;
}

void folderchain::found(std::span<const std::string> parts) {
  // Clears when the missing parts are a prefix of `parts`, so announcing a deeper folder also
  // clears a shallower missing one.
  if (missing_.size() <= parts.size() && std::equal(missing_.begin(), missing_.end(), parts.begin()))
    missing_.clear();
}

folderfailure folderchain::enter(std::span<const std::string> parts, std::size_t& held) {
  for (std::size_t k = keepshared(parts); k < parts.size(); ++k) {
    const folderhandle& parent = above(k);
    // An existing folder is no error: it is opened like a new one.
    const bool made = mkdirat(parent.descriptor(), parts[k].c_str(), 0777) == 0;
    folderhandle next = parent.openfolder(parts[k]);
    if (!next) {
      held = k;
      // After the open fails, status() tells a link standing there from anything else.
      std::optional<filestatus> there = parent.status(parts[k]);
      return there && there->islink ? folderfailure::link : folderfailure::notfolder;
    }
    levels_.push_back({parts[k], std::move(next), made});
  }
  held = parts.size();
  return folderfailure::none;
}

bool folderchain::unchanged() const {
  if (levels_.empty()) return true;
  std::string below = levels_.front().name;
  for (std::size_t k = 1; k < levels_.size(); ++k) below.append("/").append(levels_[k].name);
  // Joins the names into one relative path such as "a/b/c", so a single status from the base
  // compares device and inode with the deepest folder held.
  return base_.holds(below, levels_.back().folder);
}

namespace {

// Splits `below` into its folders and its name, and holds the folder in
// `held` (reached from `root` anew unless it holds it already); null when a
// folder on the way cannot be opened, `throughlink` then saying whether a
// link stood there.
const folderhandle* reachfolder(const std::string& root, std::string_view below, inputfolder& held, std::string& name,
                                bool& throughlink) {
  // "a/b/f" gives folder part "a/b" and name "f"; "f" gives an empty folder part, so the root
  // itself is held.
  const std::size_t slash = below.rfind('/');
  const std::string_view folderpart = slash == std::string_view::npos ? std::string_view() : below.substr(0, slash);
  name.assign(below.substr(slash == std::string_view::npos ? 0 : slash + 1));
  if (held.folder && held.root == root && held.below == folderpart) return &held.folder;
  // Otherwise the root is opened anew, following links, and each folder part is then opened
  // without following.
  held = {root, std::string(folderpart), folderhandle::open(root)};
  // The loop stops at the first part that fails, since the held folder is then empty.
  for (std::size_t start = 0; held.folder && start < folderpart.size();) {
    const std::size_t end = std::min(folderpart.find('/', start), folderpart.size());
    const std::string part(folderpart.substr(start, end - start));
    folderhandle next = held.folder.openfolder(part);
    if (!next) {
      std::optional<filestatus> there = held.folder.status(part);
      // throughlink is set only when the part that failed is a link.
      throughlink = there && there->islink;
    }
    held.folder = std::move(next);
    start = end + 1;
  }
  return held.folder ? &held.folder : nullptr;
}

}  // namespace

openedinput openbelow(const std::string& root, std::string_view below, inputfolder& held) {
  openedinput opened;
  if (below.empty()) {
    // An empty `below` opens `root` as a file, following links as the user named it.
    opened.file = openinput(root);
    return opened;
  }
  std::string name;
  const folderhandle* folder = reachfolder(root, below, held, name, opened.throughlink);
  if (folder == nullptr) return opened;
  opened.file = folder->openinput(name);
  if (!opened.file) {
    std::optional<filestatus> there = folder->status(name);
    // A link standing at the file's name shows up here, since openinput refuses links.
    opened.throughlink = there && there->islink;
  }
  return opened;
}

openedinput openbelow(const std::string& root, std::string_view below) {
  // With a fresh inputfolder on each call, no folder is reused between calls.
  inputfolder held;
  return openbelow(root, below, held);
}

wholefile readbelow(const std::string& root, std::string_view below, std::size_t limit, inputfolder& held) {
  // An empty `below` reads `root` itself relative to the current folder, following links.
  if (below.empty()) return readwholeat(AT_FDCWD, root, limit, true);
  wholefile whole;
  std::string name;
  const folderhandle* folder = reachfolder(root, below, held, name, whole.throughlink);
  // readwholeat's `follow` defaults to false here, so a link at the file's name is refused.
  return folder == nullptr ? whole : readwholeat(folder->descriptor(), name, limit);
}
