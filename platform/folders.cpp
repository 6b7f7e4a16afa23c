// Folders are opened with O_PATH: reaching a name inside one needs only the
// right to search it, as a path lookup does, while listing it opens it anew
// for reading.
#include "platform/folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

folderhandle::folderhandle(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {
  if (std::optional<filestatus> self = statusat(descriptor_, "")) {
    device_ = self->device;
    inode_ = self->inode;
  }
}

folderhandle::~folderhandle() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

folderhandle::folderhandle(folderhandle&& other) noexcept { *this = std::move(other); }

folderhandle& folderhandle::operator=(folderhandle&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    path_ = std::move(other.path_);
    device_ = other.device_;
    inode_ = other.inode_;
  }
  return *this;
}

folderhandle folderhandle::open(const std::string& path) {
  int descriptor = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return {};
  return folderhandle(descriptor, path);
}

folderhandle folderhandle::duplicate() const {
  int descriptor = descriptor_ < 0 ? -1 : fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
  if (descriptor < 0) return {};
  return folderhandle(descriptor, path_);
}

folderhandle folderhandle::openfolder(const std::string& name) const {
  int descriptor = openat(descriptor_, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return {};
  return folderhandle(descriptor, joinpath(path_, name));
}

std::optional<filestatus> folderhandle::status(const std::string& name) const { return statusat(descriptor_, name); }

bool folderhandle::list(std::vector<folderitem>& items) const { return listfolderat(descriptor_, items); }

filehandle folderhandle::openinput(const std::string& name) const { return openinputat(descriptor_, name); }

bool folderhandle::holds(const std::string& name, const folderhandle& folder) const {
  std::optional<filestatus> there = status(name);
  return there && there->isfolder && there->device == folder.device() && there->inode == folder.inode();
}

std::size_t folderchain::keepshared(std::span<const std::string> parts) {
  std::size_t k = 0;
  while (k < levels_.size() && k < parts.size() && levels_[k].name == parts[k]) ++k;
  levels_.resize(k);
  return k;
}

bool folderchain::look(std::span<const std::string> parts) {
  for (std::size_t k = keepshared(parts); k < parts.size(); ++k) {
    folderhandle next = above(k).openfolder(parts[k]);
    if (!next) return false;
    levels_.push_back({parts[k], std::move(next)});
  }
  return true;
}

folderfailure folderchain::enter(std::span<const std::string> parts, std::size_t& held) {
  for (std::size_t k = keepshared(parts); k < parts.size(); ++k) {
    const folderhandle& parent = above(k);
    // An existing folder is no error: it is opened like a new one.
    mkdirat(parent.descriptor(), parts[k].c_str(), 0777);
    folderhandle next = parent.openfolder(parts[k]);
    if (!next) {
      held = k;
      std::optional<filestatus> there = parent.status(parts[k]);
      return there && there->islink ? folderfailure::link : folderfailure::notfolder;
    }
    levels_.push_back({parts[k], std::move(next)});
  }
  held = parts.size();
  return folderfailure::none;
}

bool folderchain::unchanged() const {
  for (std::size_t k = 0; k < levels_.size(); ++k)
    if (!above(k).holds(levels_[k].name, levels_[k].folder)) return false;
  return true;
}

openedinput openbelow(const std::string& root, std::string_view below, inputfolder& held) {
  openedinput opened;
  if (below.empty()) {
    opened.file = openinput(root);
    return opened;
  }
  const std::size_t slash = below.rfind('/');
  const std::string_view folderpart = slash == std::string_view::npos ? std::string_view() : below.substr(0, slash);
  const std::string name(below.substr(slash == std::string_view::npos ? 0 : slash + 1));
  if (!held.folder || held.root != root || held.below != folderpart) {
    held = {root, std::string(folderpart), folderhandle::open(root)};
    for (std::size_t start = 0; held.folder && start < folderpart.size();) {
      const std::size_t end = std::min(folderpart.find('/', start), folderpart.size());
      const std::string part(folderpart.substr(start, end - start));
      folderhandle next = held.folder.openfolder(part);
      if (!next) {
        std::optional<filestatus> there = held.folder.status(part);
        opened.throughlink = there && there->islink;
      }
      held.folder = std::move(next);
      start = end + 1;
    }
    if (!held.folder) return opened;
  }
  opened.file = held.folder.openinput(name);
  if (!opened.file) {
    std::optional<filestatus> there = held.folder.status(name);
    opened.throughlink = there && there->islink;
  }
  return opened;
}

openedinput openbelow(const std::string& root, std::string_view below) {
  inputfolder held;
  return openbelow(root, below, held);
}
