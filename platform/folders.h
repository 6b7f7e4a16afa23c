// Folders held by descriptor. A run opens the folder it was given once and
// reaches everything below it relative to that descriptor, one name at a
// time and never through a link, so a folder swapped for a link while the
// run works cannot lead it anywhere else.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

// An open folder. Its descriptor is shared by every copy made with
// duplicate() and by the work files made in it, and closed when the last of
// them lets go: so a work file's folder stays open as long as the file is
// listed for removal, without a descriptor of its own.
class folderhandle {
 public:
  folderhandle() = default;
  ~folderhandle() { letgo(); }
  folderhandle(folderhandle&& other) noexcept;
  folderhandle& operator=(folderhandle&& other) noexcept;
  folderhandle(const folderhandle&) = delete;
  folderhandle& operator=(const folderhandle&) = delete;

  // The folder at `path`, following links: a folder the user named. Empty
  // when it cannot be opened.
  static folderhandle open(const std::string& path);

  explicit operator bool() const { return shared_ != nullptr; }
  int descriptor() const { return shared_ != nullptr ? shared_->number : -1; }
  // The path it was reached by, for messages: it names the folder only as
  // long as nobody moves it.
  const std::string& path() const { return path_; }
  // The folder itself as it was when opened.
  std::uint64_t device() const { return device_; }
  std::uint64_t inode() const { return inode_; }

  // Another handle of the same folder, sharing its descriptor.
  folderhandle duplicate() const;
  // The folder `name` inside this one; empty when it is missing, not a
  // folder, or a link.
  folderhandle openfolder(const std::string& name) const;
  // Status of `name` inside, a link taken as itself.
  std::optional<filestatus> status(const std::string& name) const;
  // What is inside, as listfolderat gives it.
  bool list(std::vector<folderitem>& items) const;
  // Opens the regular file `name` inside for reading (never through a link).
  filehandle openinput(const std::string& name) const;
  // True when `name` inside (or a path below, whose last part is not
  // followed when it is a link) is this very folder as `folder` holds it.
  bool holds(const std::string& name, const folderhandle& folder) const;

 private:
  // The descriptor and how many handles hold it. Counted here, not by a
  // shared_ptr: letting go then makes no virtual call, which the sanitizer
  // build checks through a pipe it cannot open once the process has no
  // descriptor left, as a deep search may leave it.
  struct shareddescriptor {
    int number;
    std::atomic<unsigned> holders;
  };

  folderhandle(int descriptor, std::string path);
  // Lets go of the descriptor, closing it when no other handle holds it.
  void letgo();

  shareddescriptor* shared_ = nullptr;
  std::string path_;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
};

// How a folder below a held one could not be reached.
enum class folderfailure {
  none,
  link,       // a link stands where a folder should be
  notfolder,  // something else stands there, or it cannot be made or opened
};

// A path of folders below a base, held one descriptor per level: the levels
// the next path shares with the last one stay held, the others are let go.
// So a run that works through a tree folder after folder holds as many
// descriptors as the tree is deep, and opens each folder once per visit.
// A level is kept by its name: unchanged() says whether every name still
// names the folder held, and release() lets them all go.
class folderchain {
 public:
  folderchain() = default;
  explicit folderchain(folderhandle base) : base_(std::move(base)) {}

  const folderhandle& base() const { return base_; }

  // Holds the folders `parts` below the base (each a plain name), making
  // the missing ones. On failure the levels before `parts[held]` stay held
  // and the failure says what stood at that part.
  folderfailure enter(std::span<const std::string> parts, std::size_t& held);
  // A look that makes nothing: holds the folders `parts` as far as they
  // exist; true when all of them exist. The last folder found missing is
  // taken as missing, without a look, until found() is told of it.
  bool look(std::span<const std::string> parts);
  // Tells the look that the folders `parts` are there now (another chain
  // has entered them).
  void found(std::span<const std::string> parts);
  // The deepest folder held: the base when none below it is.
  const folderhandle& deepest() const { return levels_.empty() ? base_ : levels_.back().folder; }
  // The folders held below the base, and each by its depth (0 the base).
  std::size_t depth() const { return levels_.size(); }
  const folderhandle& at(std::size_t depth) const { return depth == 0 ? base_ : levels_[depth - 1].folder; }
  // Whether the folder at that depth was made when it was entered.
  bool made(std::size_t depth) const { return depth > 0 && levels_[depth - 1].made; }
  // True when the deepest folder held is still the one its names lead to
  // from the base: one look, whatever the depth, that sees any folder on
  // the way swapped for another or for a link elsewhere. (A folder moved
  // away and replaced by a link to itself leads to the folder held, which
  // is where what is placed by its descriptor goes.)
  bool unchanged() const;
  // Lets go of every level below the base.
  void release() { levels_.clear(); }

 private:
  struct level {
    std::string name;
    folderhandle folder;
    bool made = false;
  };
  const folderhandle& above(std::size_t k) const { return k == 0 ? base_ : levels_[k - 1].folder; }
  // Lets go of the levels held that `parts` does not begin with; gives the
  // number of those it keeps.
  std::size_t keepshared(std::span<const std::string> parts);

  folderhandle base_;
  std::vector<level> levels_;
  std::vector<std::string> missing_;  // the parts up to the folder found missing, or none
};

// Opens for reading the regular file `below` of the input `root`: `root`
// as the user named it (a link followed), each part of `below` ('/'
// between parts) relative to the one above it and never through a link.
// With an empty `below`, `root` names the file itself. `throughlink` says
// the open failed at a link that stands where a folder or the file stood.
struct openedinput {
  filehandle file;
  bool throughlink = false;
};
// The folder an open below an input last reached, held for the next file
// in it: one for each thread that opens inputs.
struct inputfolder {
  std::string root;
  std::string below;  // its path below the root
  folderhandle folder;
};
openedinput openbelow(const std::string& root, std::string_view below, inputfolder& held);
openedinput openbelow(const std::string& root, std::string_view below);
// Reads that file whole, as readwholeat does, when it holds at most `limit`
// bytes, reached as openbelow reaches it.
wholefile readbelow(const std::string& root, std::string_view below, std::size_t limit, inputfolder& held);
