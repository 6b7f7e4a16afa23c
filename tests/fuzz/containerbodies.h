// The fuzz bodies of the container's entry points: the binary archive
// reader, the XML header reader, and each extraction road run on an
// arbitrary archive inside a sandbox.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "archive/archiveformat.h"
#include "archive/archiveoptions.h"
#include "archive/extraction.h"
#include "archive/filetable.h"
#include "archive/passphrase.h"
#include "archive/runfiles.h"
#include "archive/xmlheader.h"
#include "engine/bytestreams.h"
#include "fuzz/fuzzsupport.h"
#include "support/silenthost.h"

namespace fuzzing {

inline constexpr std::string_view passphrase = "fuzz";

// The host of a read that nobody watches: it answers with the fuzz passphrase.
inline silenthost quiethost() { return silenthost(overwriteanswer::Yes, std::string(passphrase)); }

// Options as a fresh "-d" run has them, with the fuzz passphrase given or
// left for the host to answer.
inline archivesettings freshoptions(bool givepassphrase) {
  archivesettings options;
  if (givepassphrase) setpassphrase(options, passphrase);
  return options;
}

// What a read entry must satisfy whatever the archive held; "" when it does.
inline std::string entrybounds(const fileentry& entry, std::uint32_t files, std::optional<std::uint64_t> datasize) {
  if (entry.filename.size() > namelimit) return "name past its bound";
  if (entry.path.size() > pathlimit) return "path past its bound";
  if (entry.filetype.size() > typelimit) return "type past its bound";
  if (datasize &&
      (entry.filepointer > *datasize || entrydatalength(entry, files) > *datasize - entry.filepointer))
    return "data outside the data file";
  return {};
}

// A header no reader makes, to tell whether a failed read changed openheader.
inline archiveheader sentinelheader() {
  archiveheader header;
  header.magic = 0x5E5E5E5E;
  header.headersize = header.files = header.folders = 0x5E5E5E5E;
  header.originalsize = header.compressedsize = header.eoapointer = 0x5E5E5E5E5E5E5E5E;
  header.targetfilename = "sentinel";
  return header;
}

inline bool sameheader(const archiveheader& a, const archiveheader& b) {
  return a.magic == b.magic && a.headersize == b.headersize && a.author == b.author && a.mode == b.mode &&
         a.protection == b.protection && a.files == b.files && a.folders == b.folders &&
         a.extradds == b.extradds && a.originalsize == b.originalsize && a.compressedsize == b.compressedsize &&
         a.eoapointer == b.eoapointer && a.targetfilename == b.targetfilename;
}

// The whole input is a binary archive.
inline std::string readanyarchive(const std::uint8_t* data, std::size_t size) {
  silenthost quiet = quiethost();
  memorysource archive({data, size});
  readfromfile reader(archive, size);
  reader.usenamekey(namekey(freshoptions(true).passphrase));
  std::string problem;
  archiveheader openheader = sentinelheader();
  status header = reader.readheader(openheader, quiet);
  if (header != status::ok && !sameheader(openheader, sentinelheader())) problem = "a failed header read changed it";
  if (header == status::ok && openheader.targetfilename != "sentinel") problem = "the reader set the target name";
  if (header == status::ok) {
    fileentry currententry;
    for (std::uint32_t i = 0; i < openheader.files && problem.empty(); ++i) {
      if (reader.readentry(currententry, quiet) != status::ok) break;
      problem = entrybounds(currententry, openheader.files, size);
    }
  }
  return problem;
}

// The whole input is an XML header, read once to list (no data file) and
// once against a data file of 4096 bytes.
inline std::string readanyxmlheader(const std::uint8_t* data, std::size_t size) {
  silenthost quiet = quiethost();
  for (std::optional<std::uint64_t> datasize : {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{4096}}) {
    memorysource header({data, size});
    readfromxml reader(header, datasize);
    std::string problem;
    archiveheader openheader = sentinelheader();
    status read = reader.readheader(openheader, quiet);
    if (read != status::ok && !sameheader(openheader, sentinelheader())) problem = "a failed header read changed it";
    if (read == status::ok) {
      bool complete = true;
      fileentry currententry;
      for (std::uint32_t i = 0; i < openheader.files && problem.empty(); ++i) {
        if (reader.readentry(currententry, quiet) != status::ok) {
          complete = false;
          break;
        }
        unescapeentry(currententry);
        problem = entrybounds(currententry, openheader.files, datasize);
      }
      if (complete && problem.empty()) static_cast<void>(reader.readclosing(quiet));
    }
    if (!problem.empty()) return problem;
  }
  return {};
}

// One file the road is given, written into the box before it runs.
struct inputfile {
  std::string name;
  const std::uint8_t* data;
  std::size_t size;
};

// Calls visit(folder, name, relative path, status) for every item below the
// folder open as `folder`, the items of a folder before the folder itself,
// so that `visit` may remove what it was shown. Through descriptors: the
// sandbox is deep, and walking or parsing its paths again costs more than
// the extraction.
template <typename visitor>
void eachbelow(int folder, const std::string& prefix, visitor&& visit) {
  std::vector<std::string> names;
  // A listing of its own: a duplicate descriptor would share the position
  // the sandbox's open folders were last read to.
  int own = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = own < 0 ? nullptr : fdopendir(own);
  if (listing == nullptr) {
    if (own >= 0) close(own);
    return;
  }
  while (const dirent* item = readdir(listing))
    if (std::string_view(item->d_name) != "." && std::string_view(item->d_name) != "..")
      names.emplace_back(item->d_name);
  closedir(listing);
  for (const std::string& name : names) {
    struct stat status {};
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(status.st_mode)) {
      int below = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (below >= 0) {
        eachbelow(below, prefix + name + "/", visit);
        close(below);
      }
    }
    visit(folder, name, prefix + name, status);
  }
}

inline void removeitem(int folder, const std::string& name, const struct stat& status) {
  unlinkat(folder, name.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0);
}

// Where extraction runs: the extraction folder "box" lies at the bottom of a
// chain of folders deeper than the ".." parts a stored path and name can
// hold together, so a target that escapes lands inside the sandbox, where
// it is seen. The chain is made once and held open; each input gets an
// empty box.
class sandbox {
 public:
  static constexpr std::size_t depth = (pathlimit + namelimit) / 3 + 2;

  sandbox() { build(); }
  ~sandbox() { clear(); }
  sandbox(const sandbox&) = delete;
  sandbox& operator=(const sandbox&) = delete;

  // The box's path, ending in '/'.
  const std::string& box() const { return box_; }

  // Makes an empty box holding `name` with `size` bytes of `data` for each input.
  void fill(std::initializer_list<inputfile> inputs) {
    mkdirat(bottom(), "box", 0700);
    boxfolder_ = openat(bottom(), "box", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const inputfile& input : inputs) {
      int file = openat(boxfolder_, input.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (file < 0 || write(file, input.data, input.size) != static_cast<ssize_t>(input.size)) std::abort();
      close(file);
    }
  }

  // "" when every folder of the chain holds just its next one: nothing was
  // written anywhere in the sandbox outside the box.
  std::string escapes() const {
    for (std::size_t level = 0; level < levels_.size(); ++level) {
      std::string_view next = level + 1 < levels_.size() ? "d" : "box";
      rewinddir(levels_[level]);
      while (const dirent* item = readdir(levels_[level])) {
        std::string_view name = item->d_name;
        if (name != "." && name != ".." && name != next)
          return "wrote " + std::string(name) + " outside the extraction folder, " +
                 std::to_string(levels_.size() - level) + " folders up";
      }
    }
    return {};
  }

  // Calls check(relative path, status) for every item below the box and
  // removes them with the box; then the whole sandbox too when `escaped`.
  template <typename checker>
  void empty(bool escaped, checker&& check) {
    eachbelow(boxfolder_, "",
              [&](int folder, const std::string& name, const std::string& path, const struct stat& status) {
                check(path, status);
                removeitem(folder, name, status);
              });
    close(boxfolder_);
    unlinkat(bottom(), "box", AT_REMOVEDIR);
    if (escaped) {
      clear();
      build();
    }
  }

 private:
  int bottom() const { return dirfd(levels_.back()); }

  // A process that ends without running its destructors (a crash, or
  // libFuzzer's merge) leaves its sandbox: each new one removes those of
  // processes that are gone.
  static void removeabandoned(const std::filesystem::path& temp) {
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(temp, error)) {
      std::string name = item.path().filename().string();
      if (!name.starts_with(prefix)) continue;
      long process = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
      if (process > 0 && kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH)
        std::filesystem::remove_all(item.path(), error);
    }
  }

  void build() {
    std::filesystem::path temp = std::filesystem::temp_directory_path();
    removeabandoned(temp);
    root_ = (temp / (std::string(prefix) + std::to_string(getpid()) + "-XXXXXX")).string();
    if (mkdtemp(root_.data()) == nullptr) std::abort();
    levels_.push_back(opendir(root_.c_str()));
    box_ = root_;
    for (std::size_t level = 0; level < depth; ++level) {
      mkdirat(bottom(), "d", 0700);
      int next = openat(bottom(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      levels_.push_back(next < 0 ? nullptr : fdopendir(next));
      if (levels_.back() == nullptr) std::abort();
      box_ += "/d";
    }
    box_ += "/box/";
  }
  void clear() {
    eachbelow(dirfd(levels_.front()), "",
              [](int folder, const std::string& name, const std::string&, const struct stat& status) {
                removeitem(folder, name, status);
              });
    for (DIR* level : levels_) closedir(level);
    levels_.clear();
    rmdir(root_.c_str());
  }

  static constexpr std::string_view prefix = "kavrel-fuzz-";

  std::string root_;
  std::string box_;
  std::vector<DIR*> levels_;  // the root, then each folder of the chain
  int boxfolder_ = -1;
};

// What one input may write to disk. Each restored entry draws its size (the
// most it can write) from `outputlimit`, and no file may grow past what was
// left when its entry began (or past `artifactroom`, so that libFuzzer can
// still save the input of a timeout): the process's file size limit is
// lowered with SIGXFSZ ignored, so a write past it fails as on a full disk.
// The limit holds for every file the process writes, so run the extraction
// targets with their output into a pipe, not a file.
class writebudget {
 public:
  writebudget() : previous_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    limit(left_);
  }
  ~writebudget() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  writebudget(const writebudget&) = delete;
  writebudget& operator=(const writebudget&) = delete;

  void entry(std::uint64_t size) {
    limit(left_);
    left_ -= std::min(left_, size);
  }

 private:
  static constexpr std::uint64_t artifactroom = 65536;

  void limit(std::uint64_t bytes) {
    rlimit lowered = saved_;
    lowered.rlim_cur = std::min<rlim_t>(std::max(bytes, artifactroom), saved_.rlim_cur);
    setrlimit(RLIMIT_FSIZE, &lowered);
  }

  void (*previous_)(int);
  rlimit saved_{};
  std::uint64_t left_ = outputlimit;
};

// The host of one extraction: the overwrite answer the input chose, the
// fuzz passphrase, and the write budget drawn on as each entry starts. It
// keeps the entries a listing shows, and the file names of the entries
// restored, which may look like the road's own files.
class extractionhost : public silenthost {
 public:
  explicit extractionhost(overwriteanswer overwrite) : silenthost(overwrite, std::string(passphrase)) {}
  using silenthost::showprogress;
  // The run whose entries start from now on.
  void watch(const extractrun& run) { run_ = &run; }
  void showprogress(hostpoint point, std::uint64_t, std::uint64_t, std::uint32_t) override {
    if (point != hostpoint::extractstart || run_ == nullptr) return;
    budget_.entry(run_->currententry.filesize);
    const std::string& name = run_->currententry.filename;
    restored_.insert(name.substr(name.find_last_of("\\/") + 1));
  }
  void showentry(const fileentry& entry) override { listed_.push_back(entry); }

  bool restored(const std::string& name) const { return restored_.contains(name); }
  const std::vector<fileentry>& listed() const { return listed_; }

 private:
  const extractrun* run_ = nullptr;
  writebudget budget_;
  std::set<std::string> restored_;
  std::vector<fileentry> listed_;
};

// Byte 0 of an extraction input: bit 0 list only ("-v"), bit 1 one folder
// ("-es"), bit 2 the passphrase given before the run (else the host answers
// it), bits 3-4 the answer to every overwrite question, bit 5 restore into a
// folder "out" that the road makes (as the dialog program names one), bit 6
// list, then restore each entry listed on its own (as the dialog program's
// information window does), bit 7 restore on the road's own thread alone,
// else with `crew` workers: a fixed number, so that an input found on one
// machine runs the same on any other.
struct extractchoice {
  static constexpr unsigned crew = 3;
  archivesettings options;
  overwriteanswer overwrite;
  bool intofolder, eachlisted, listonly;
  unsigned workers;
};
inline extractchoice extractchoiceof(std::uint8_t choice) {
  constexpr overwriteanswer answers[] = {overwriteanswer::Yes, overwriteanswer::YestoAll, overwriteanswer::No,
                                         overwriteanswer::NotoAll};
  extractchoice chosen{freshoptions((choice & 4) != 0), answers[(choice >> 3) & 3], (choice & 32) != 0,
                       (choice & 64) != 0, (choice & 65) == 1, (choice & 128) != 0 ? 1 : extractchoice::crew};
  chosen.options.viewonly = (choice & 65) != 0;
  chosen.options.sequential = (choice & 2) != 0;
  return chosen;
}

// Runs `road` (given the run and the box) on the inputs in an empty box,
// then restores each listed entry from `datafile` when the input asks, and
// checks what they left: nothing in the sandbox outside the box, no link
// and no file of the run's own below it or still held, and nothing beside
// the inputs after a listing.
template <typename road>
std::string extractinsandbox(std::uint8_t choice, std::initializer_list<inputfile> inputs, const std::string& datafile,
                             road run) {
  static sandbox place;
  extractchoice chosen = extractchoiceof(choice);
  place.fill(inputs);
  extractionhost watcher(chosen.overwrite);
  extractrun extraction(watcher, chosen.options);
  extraction.workers = chosen.workers;
  if (chosen.intofolder) extraction.basefolder = place.box() + "out";
  watcher.watch(extraction);
  static_cast<void>(run(extraction, place.box()));
  if (chosen.eachlisted) {
    archivesettings options = chosen.options;
    options.viewonly = 0;
    for (const fileentry& entry : watcher.listed()) {
      extractrun single(watcher, options);
      single.basefolder = extraction.basefolder;
      single.overwritestate = overwriteanswer::Yes;
      watcher.watch(single);
      static_cast<void>(single.extractlisted(entry, place.box() + datafile));
    }
  }

  std::string escaped = place.escapes();
  std::string problem = escaped;
  if (std::vector<std::string> left = runfilesnow(); problem.empty() && !left.empty())
    problem = "the run still holds its file " + left.front();
  auto isinput = [&](const std::string& path) {
    return std::any_of(inputs.begin(), inputs.end(), [&](const inputfile& input) { return path == input.name; });
  };
  place.empty(!escaped.empty(), [&](const std::string& path, const struct stat& status) {
    if (!problem.empty()) return;
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (S_ISLNK(status.st_mode))
      problem = "made a link " + path;
    else if (isrunfilename(name) && !watcher.restored(name))
      problem = "left its own file " + path;
    else if (chosen.listonly && !isinput(path))
      problem = "a listing wrote " + path;
  });
  return problem;
}

// The "-d" road: after byte 0 (extractchoiceof), the binary archive.
inline std::string extractanyarchive(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return {};
  return extractinsandbox(data[0], {{"archive.kvz", data + 1, size - 1}}, "archive.kvz",
                          [](extractrun& run, const std::string& box) {
                            return run.extractarchive(box + "archive.kvz");
                          });
}

// The "-de" road: after byte 0 (extractchoiceof), the XML header up to the
// first zero byte, and the data file after it (empty when there is none).
inline std::string extractanyxmlarchive(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return {};
  const std::uint8_t* end = data + size;
  const std::uint8_t* split = std::find(data + 1, end, std::uint8_t{0});
  const std::uint8_t* datastart = split == end ? end : split + 1;
  return extractinsandbox(data[0],
                          {{"archive.ba.xml", data + 1, static_cast<std::size_t>(split - data - 1)},
                           {"archive.ba", datastart, static_cast<std::size_t>(end - datastart)}},
                          "archive.ba", [](extractrun& run, const std::string& box) {
                            return run.extractxmlarchive(box + "archive.ba.xml", box + "archive.ba");
                          });
}

}  // namespace fuzzing
