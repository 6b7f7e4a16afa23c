// File status, folder listings and folder changes. Symbolic links met
// inside a folder are listed as links and never followed, so a search never
// leaves the tree it was given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct filestatus {
  bool isregular = false;
  bool isfolder = false;
  bool isspecial = false;  // a FIFO, device or socket
  bool islink = false;     // only where links are not followed
  std::uint64_t size = 0;
  // Which file this is: no two files that exist at once share both.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t links = 0;  // names the file has
  // 'R' when the owner cannot write, 'H' for a name starting with '.',
  // 'S' never, 'A' always; '-' where a letter is not set.
  char attributes[4] = {'-', '-', '-', 'A'};
  std::int64_t created = 0;   // birth time where the file system keeps it, else modification time
  std::int64_t modified = 0;
  std::int64_t modifiednanoseconds = 0;
  std::int64_t accessed = 0;
};

// What tells that a file is still the one a status was taken of, with the
// content it had then: the same file, size and modification time.
struct fileidentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::int64_t modifiednanoseconds = 0;
  bool operator==(const fileidentity&) const = default;
};
fileidentity identityof(const filestatus& status);

// Status of `path`, following a symbolic link; nothing when it does not exist.
std::optional<filestatus> statusof(const std::string& path);
// Status of `name` inside the open folder `folder` (or of `folder` itself
// for an empty name), a link itself unless `follow`.
std::optional<filestatus> statusat(int folder, const std::string& name, bool follow = false);

struct folderitem {
  std::string name;
  filestatus status;
  bool readable = true;  // false: its status could not be read, and `status` is empty
};

// What is directly inside the open folder `folder`, which stays open
// (without "." and ".."; a link as a link), sorted by case-folded names,
// then bytewise. False when the folder cannot be listed.
bool listfolderat(int folder, std::vector<folderitem>& items);

// The current folder as an absolute path; empty when it cannot be read.
std::string currentfolder();
bool changefolder(const std::string& folder);

// The absolute path of an existing `path` with every link, "." and ".."
// resolved; empty when it cannot be resolved.
std::string resolvedpath(const std::string& path);

// `folder` joined with `name` by one '/'.
std::string joinpath(const std::string& folder, const std::string& name);

// True when `path` names anything, a dangling symbolic link included.
bool pathexists(const std::string& path);
bool islink(const std::string& path);

// Creates one folder; an existing folder (not a link to one) is no error.
bool makefolder(const std::string& path);

// The stream buffer size every data file gets.
inline constexpr std::size_t streambuffersize = 65536;

// An open stream that closes itself, then frees the buffer it was given:
// the one owning file type. The C library takes a buffer size only with a
// buffer of the caller's (without one it keeps its own 4 KiB), so every
// stream that should read and write 64 KiB at a time owns one.
struct fileclose {
  void operator()(std::FILE* file) {
    if (file != nullptr) std::fclose(file);
    delete[] buffer;
    buffer = nullptr;
  }
  char* buffer = nullptr;
};
using filehandle = std::unique_ptr<std::FILE, fileclose>;

// Takes `file` over with a buffer of streambuffersize bytes of its own; an
// empty handle when `file` is null.
filehandle withbuffer(std::FILE* file);

// Opens `path` for binary reading when it is a regular file, with a
// buffer of streambuffersize bytes.
filehandle openinput(const std::string& path);
// The same for `name` inside the open folder `folder`; a link there is
// refused unless `follow`.
filehandle openinputat(int folder, const std::string& name, bool follow = false);
// A whole small file, read by readwholeat.
struct wholefile {
  bool opened = false;         // false: nothing could be opened there
  bool throughlink = false;    // a link stands there (it was not followed)
  std::vector<std::uint8_t> bytes;  // what was read, the whole file when `complete`
  bool complete = false;       // read to its end, which lay within the limit
  std::optional<filestatus> status;  // of the open file, taken once it was read
};
// Reads the file `name` in the open folder `folder` whole when it holds at
// most `limit` bytes (a link there is refused unless `follow`): for a file
// of the size expected, one open, one read of limit + 1 bytes, one status
// of the open file and one close. The status comes after the read, so it
// tells whether what was read is the file as it stands; a file that is not
// regular (a FIFO put there meanwhile) is never waited for.
wholefile readwholeat(int folder, const std::string& name, std::size_t limit, bool follow = false);

// True when a new file may take the place of what is at `path`: nothing, a
// link, or a regular file that this process may write (a read-only file
// stays as it is). A folder or another kind of file is never replaced.
bool mayreplace(const std::string& path);
// Closes a stream that was written; true when everything reached the file.
bool closewritten(filehandle& file);

// The last part of a path, trailing '/' ignored.
std::string lastcomponent(const std::string& path);
// The folder of a path as given: the text up to its last '/' ("/" for a
// file in the root), "." when it has none.
std::string folderofpath(const std::string& path);

// The size of an open file as it is now.
std::optional<std::uint64_t> sizeofopen(std::FILE* file);

