// Work files: the files a run makes beside their final place, under names
// of its own, and moves into place only when they are complete. A failed,
// cancelled or interrupted run removes exactly these, so a file that existed
// before the run is never opened for writing, and another run's files are
// never touched. A work file is made, placed and removed relative to the
// folder it lies in, held by descriptor, never through a path. While it
// exists, that folder and its name stand in a fixed table that a signal
// handler can read, so SIGINT, SIGTERM and SIGHUP remove them too.
//
// That table is the one process-wide table of the program's runs, kept
// here on purpose: a signal handler is given nothing, so what it must find
// (the work files of every run in the process, whichever thread made them)
// cannot live in the objects the runs are made of. Everything else a run
// holds lives in those objects.
//
// A work file can also be made without a name, where the file system can:
// it has none until it is placed, and it is gone once its descriptor is
// closed, whatever ends the process, so it needs no place in that table.
#pragma once

#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"

class workfile {
 public:
  workfile() = default;
  // Makes a new file `prefix` + 6 random letters or digits + `suffix` in
  // `folder`, exclusively (never an existing file, never through a link),
  // with the permissions a new file gets, open for writing (and for reading
  // back with readat when `readable`). It shares the folder's descriptor,
  // which stays open while the file exists. An empty workfile when it
  // cannot be made.
  static workfile create(const folderhandle& folder, std::string_view prefix, std::string_view suffix,
                         bool readable = false);
  // The same, open for writing only, but a file without a name until it is
  // placed (made and placed with fewer steps in its folder), where the file
  // system can make one; else a named one, as create makes it.
  static workfile createunnamed(const folderhandle& folder, std::string_view prefix, std::string_view suffix);

  workfile(workfile&& other) noexcept;
  workfile& operator=(workfile&& other) noexcept;
  workfile(const workfile&) = delete;
  workfile& operator=(const workfile&) = delete;
  // Removes the file unless it was placed.
  ~workfile() { remove(); }

  explicit operator bool() const { return !path_.empty() || unnamed_; }
  // A stream on the file with a buffer of streambuffersize bytes, made at
  // the first call; for writers of small pieces.
  std::FILE* stream();
  // Writes all `count` bytes straight to the file, for writers that buffer
  // on their own; never mixed with the stream. False when they could not
  // all be written.
  bool write(const std::uint8_t* bytes, std::size_t count);
  // Reads up to `count` bytes at `offset` of a readable file into `bytes`,
  // whatever is being written meanwhile; gives the bytes read (fewer only
  // at its end or on a failure).
  std::size_t readat(std::uint64_t offset, std::uint8_t* bytes, std::size_t count) const;
  // Its path by the folder's, for messages and the file's own readers;
  // empty while it has no name.
  const std::string& path() const { return path_; }
  // The folder it lies in.
  const folderhandle& folder() const { return folder_; }

  // Sets the file's access and modification times (seconds since 1970;
  // nothing leaves one as it is) once all is written; true when set.
  bool settimes(std::optional<std::int64_t> accessed, std::optional<std::int64_t> modified);
  // Closes the file; true when everything written reached it. A file
  // without a name stays open until it is placed (it would be gone), its
  // stream flushed: on the file systems that make such files a failed
  // write is reported by the write, never by the close.
  bool close();
  // Moves the closed file over `target`, a name in `into` (its own folder
  // when not given; another folder only on the same file system); a file
  // there is replaced, a link there replaced, never followed. From then on
  // it is no longer a work file. False, changing nothing, when it cannot be
  // moved.
  bool place(const std::string& target);
  bool place(const folderhandle& into, const std::string& target);
  // Closes and removes the file now.
  void remove();

 private:
  // Closes the descriptor, and the stream on it when there is one.
  bool closefile();
  // Claims a slot for a random name `prefix` + letters + `suffix` in
  // `folder` and calls `make` with the name until it makes a file of that
  // name (the work file then holds the name and its slot) or fails
  // otherwise than by finding the name taken (false).
  bool takename(const folderhandle& folder, std::string_view prefix, std::string_view suffix,
                const std::function<bool(const std::string& name)>& make);
  // The file without a name as /proc shows its descriptor, for linking.
  std::string unnamedpath() const;
  // From being placed on: no longer a work file.
  void letgo();

  filehandle stream_;
  int descriptor_ = -1;
  std::string path_;
  std::string name_;
  folderhandle folder_;
  int slot_ = -1;
  unsigned generation_ = 0;
  // A file without a name, and the name it takes beside its place first
  // when it replaces a file.
  bool unnamed_ = false;
  std::string prefix_, suffix_;
};

// True when `name` is one that workfile::create makes from `prefix` and
// `suffix`.
bool isworkfilename(std::string_view name, std::string_view prefix, std::string_view suffix);

// The work files of this process that exist now.
std::vector<std::string> workfilesnow();
// Removes every work file of this process that exists now. For a host that
// ends the process in the middle of a run: the streams still open on them
// are closed as the process ends.
void removeworkfiles();
// From now on SIGINT, SIGTERM and SIGHUP remove every work file that exists
// and end the process with exit status 1. A signal that was ignored when
// this is called stays ignored.
void removeworkfilesonsignals();

// Holds SIGINT, SIGTERM and SIGHUP back for its lifetime (they arrive when
// it ends), so that steps that belong together are not cut apart. Making,
// placing and removing one work file needs none.
class signalhold {
 public:
  signalhold();
  ~signalhold();
  signalhold(const signalhold&) = delete;
  signalhold& operator=(const signalhold&) = delete;

 private:
  sigset_t saved_;
};
