// Creating archives through kavrelc: which files a run takes as inputs and
// under which names, and the files it skips with a message.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "console/kavrelcrun.h"
#include "console/treecompare.h"
#include "support/tempfolder.h"

namespace fs = std::filesystem;

TEST(Creation, TypeFilterAppliesToFolderSearchesOnly) {
  tempfolder folder;
  folder.write("data/notes.txt", "n");
  folder.write("data/TXT.doc", "t");
  folder.write("data/a.log", "a");
  folder.write("b.log", "b");
  kavrelcresult created = runkavrelc(folder.path(), {"-nc", "-ft:txt", "arc.kvz", "data", "b.log"});
  ASSERT_EQ(created.status, 0) << created.output;
  kavrelcresult listed = runkavrelc(folder.path(), {"-v", "-d", "arc.kvz"});
  EXPECT_NE(listed.output.find("Filename        : notes.txt"), std::string::npos);
  EXPECT_NE(listed.output.find("Filename        : TXT.doc"), std::string::npos);
  EXPECT_NE(listed.output.find("Filename        : b.log"), std::string::npos);
  EXPECT_EQ(listed.output.find("a.log"), std::string::npos);
}

TEST(Creation, FileNamedFromASubFolderKeepsItsFolderInItsName) {
  tempfolder folder;
  folder.write("sub/deeper/a.txt", "a");
  kavrelcresult created = runkavrelc(folder.path(), {"-nc", "arc.kvz", "sub/deeper/a.txt"});
  ASSERT_EQ(created.status, 0) << created.output;
  kavrelcresult listed = runkavrelc(folder.path(), {"-v", "-d", "arc.kvz"});
  EXPECT_NE(listed.output.find("Filename        : sub\\deeper\\a.txt\nPath            : \\\n"), std::string::npos)
      << listed.output;
  fs::remove_all(folder.path() / "sub");
  kavrelcresult extracted = runkavrelc(folder.path(), {"-d", "arc.kvz"});
  ASSERT_EQ(extracted.status, 0) << extracted.output;
  EXPECT_EQ(folder.read("sub/deeper/a.txt"), "a");
}

TEST(Creation, SelectiveCopiesDecodeAsTheirFirstCopy) {
  tempfolder folder;
  std::string content;
  for (int k = 0; content.size() < 300000; ++k) content += "row " + std::to_string(k * 7919 % 10007) + "\r\n";
  content.resize(300000);
  // The same bytes: a.txt is coded, b.exe alone would be stored.
  folder.write("data/a.txt", content);
  folder.write("data/b.exe", content);
  kavrelcresult created = runkavrelc(folder.path(), {"-SEL", "arc.kvz", "data"});
  ASSERT_EQ(created.status, 0) << created.output;
  fs::create_directory(folder.path() / "out");
  fs::rename(folder.path() / "arc.kvz", folder.path() / "out" / "arc.kvz");
  kavrelcresult extracted = runkavrelc(folder.path(), {"-d", "out/arc.kvz"});
  ASSERT_EQ(extracted.status, 0) << extracted.output;
  EXPECT_EQ(folder.read("out/data/b.exe"), content);
  EXPECT_EQ(folder.read("out/data/a.txt"), content);
}

// Folders whose names begin with '.' are archived like any other; a file
// too large for a record is not.
TEST(Creation, HiddenFoldersAreArchivedAndHugeFilesAreNot) {
  tempfolder folder;
  folder.write("data/a.txt", "a");
  folder.write("data/.git/config", "archived with its folder");
  folder.write("data/arc.kvz", "the archive of an earlier run");
  // Sizes are 32-bit in the archive: a file of 4 GiB is skipped (sparse, so cheap).
  fs::path huge = folder.path() / "data" / "huge.bin";
  std::ofstream(huge).close();
  fs::resize_file(huge, std::uint64_t{1} << 32);
  kavrelcresult created = runkavrelc(folder.path() / "data", {"-nc", "."});
  EXPECT_EQ(created.status, 1) << created.output;
  EXPECT_NE(created.output.find("File [ " + (folder.path() / "data" / "huge.bin").string() +
                                " ] is 4 GB or larger and is skipped\n"),
            std::string::npos)
      << created.output;
  // "." names the folder itself: its archive lies beside it.
  ASSERT_TRUE(fs::exists(folder.path() / "data.kvz"));
  fs::create_directory(folder.path() / "out");
  fs::rename(folder.path() / "data.kvz", folder.path() / "out" / "data.kvz");
  kavrelcresult extracted = runkavrelc(folder.path(), {"-d", "out/data.kvz"});
  ASSERT_EQ(extracted.status, 0) << extracted.output;
  EXPECT_EQ(treeof(folder.path() / "out" / "data"),
            (std::map<std::string, std::string>{{".git", "<folder>"},
                                                {".git/config", "archived with its folder"},
                                                {"a.txt", "a"},
                                                {"arc.kvz", "the archive of an earlier run"}}));
}

// The header's totals keep their upper four bytes zero: files of more than
// 4 GiB - 1 in all are refused once indexed, before any file is written;
// an XML header alone holds any total.
TEST(Creation, FilesOverFourGigabytesInAllAreRefusedBeforeAnythingIsWritten) {
  tempfolder folder;
  // Sparse, so cheap: the run reads neither before it refuses.
  for (const char* name : {"data/a.bin", "data/b.bin"}) {
    folder.write(name, "");
    fs::resize_file(folder.path() / name, std::uint64_t{3} << 30);
  }
  folder.write("arc.kvz", "an older archive");
  kavrelcresult created = runkavrelc(folder.path(), {"-nc", "data.kvz", "data"});
  EXPECT_EQ(created.status, 1) << created.output;
  EXPECT_NE(created.output.find("Files total 6442450944 bytes, over the 4 GB an archive holds; archive not written\n"),
            std::string::npos)
      << created.output;
  std::set<std::string> left;
  for (const auto& item : fs::recursive_directory_iterator(folder.path()))
    left.insert(fs::relative(item.path(), folder.path()).string());
  EXPECT_EQ(left, (std::set<std::string>{"arc.kvz", "data", "data/a.bin", "data/b.bin"}));
  EXPECT_EQ(folder.read("arc.kvz"), "an older archive");

  kavrelcresult xmlonly = runkavrelc(folder.path(), {"-xmlon", "data.ba", "data"});
  EXPECT_EQ(xmlonly.status, 0) << xmlonly.output;
  EXPECT_NE(folder.read("data.ba.xml").find("<Os>6442450944</Os>"), std::string::npos);
}

// Files that runs make for themselves (left by a run that was killed, or of a
// run going on beside this one) are never archived; files of other names are.
TEST(Creation, RunFilesAreSkippedWithALineEachAndOtherNamesArchived) {
  tempfolder folder;
  const std::vector<std::string> runfiles{"data/$atom-Ab12Cd.new", "data/$atom-Ab12Cd.tmp", "data/$atom.hdf",
                                          "data/$atom.tmp", "data/sub/.kavrel-x1Y2z3"};
  const std::vector<std::string> userfiles{"data/$atom-Ab12Cd.tmp.bak", "data/$atom.txt", "data/.kavrel-notes",
                                           "data/sub/$atom-Ab1.tmp"};
  for (const std::string& name : runfiles) folder.write(name, "left by a run");
  for (const std::string& name : userfiles) folder.write(name, "a user's file");
  kavrelcresult created = runkavrelc(folder.path(), {"-nc", "arc.kvz", "data"});
  EXPECT_EQ(created.status, 0) << created.output;
  for (const std::string& name : runfiles)
    EXPECT_NE(created.output.find("Skipped [ " + (folder.path() / name).string() +
                                  " ]: a work file of an archiver run\n"),
              std::string::npos)
        << created.output;
  fs::create_directory(folder.path() / "out");
  fs::rename(folder.path() / "arc.kvz", folder.path() / "out" / "arc.kvz");
  kavrelcresult extracted = runkavrelc(folder.path(), {"-d", "out/arc.kvz"});
  ASSERT_EQ(extracted.status, 0) << extracted.output;
  std::map<std::string, std::string> expected;
  for (const std::string& name : userfiles) expected[name.substr(5)] = "a user's file";
  expected["sub"] = "<folder>";
  EXPECT_EQ(treeof(folder.path() / "out" / "data"), expected);
}

TEST(Creation, FileWhoseStoredPathWouldNotFitIsSkipped) {
  tempfolder folder;
  std::string deep = "data";
  for (int level = 0; level < 6; ++level) deep += "/" + std::string(50, static_cast<char>('a' + level));
  folder.write(deep + "/far.txt", "too deep for a record");
  folder.write("data/near.txt", "fits");
  kavrelcresult created = runkavrelc(folder.path(), {"-nc", "arc.kvz", "data"});
  EXPECT_EQ(created.status, 1) << created.output;
  EXPECT_NE(created.output.find("Name or path of [ " + (folder.path() / deep / "far.txt").string() +
                                " ] too long; skipped\n"),
            std::string::npos)
      << created.output;
  kavrelcresult listed = runkavrelc(folder.path(), {"-v", "-d", "arc.kvz"});
  EXPECT_NE(listed.output.find("Files                   :\t1\n"), std::string::npos) << listed.output;
}

// A folder nested past the longest path the system opens, with a file
// `leaf` at the bottom when one is named: made and removed a level at a
// time, each level by its own handle, none held in between.
class deepfolders {
 public:
  deepfolders(const fs::path& root, int levels, std::string leaf = {})
      : root_(root), names_(levels, std::string(200, 'd')), leaf_(std::move(leaf)) {
    for (std::size_t k = 0; k < names_.size(); ++k) names_[k][0] = static_cast<char>('a' + k % 26);
    std::vector<int> handles = walk(true);
    if (!leaf_.empty()) close(openat(handles.back(), leaf_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    for (int handle : handles) close(handle);
  }
  ~deepfolders() {
    std::vector<int> handles = walk(false);
    if (!leaf_.empty()) unlinkat(handles.back(), leaf_.c_str(), 0);
    for (std::size_t k = handles.size(); k-- > 0;) {
      if (k < names_.size()) unlinkat(handles[k], names_[k].c_str(), AT_REMOVEDIR);
      close(handles[k]);
    }
  }
  deepfolders(const deepfolders&) = delete;
  deepfolders& operator=(const deepfolders&) = delete;

 private:
  // The handles of the root and of every level below it, made when `make`.
  std::vector<int> walk(bool make) const {
    std::vector<int> handles{open(root_.c_str(), O_DIRECTORY | O_CLOEXEC)};
    for (const std::string& name : names_) {
      if (make) {
        EXPECT_EQ(mkdirat(handles.back(), name.c_str(), 0755), 0);
      }
      handles.push_back(openat(handles.back(), name.c_str(), O_DIRECTORY | O_CLOEXEC));
    }
    return handles;
  }

  fs::path root_;
  std::vector<std::string> names_;
  std::string leaf_;
};

// Lowers this process's limit of open descriptors (which the programs it
// starts inherit) for its lifetime.
class descriptorlimit {
 public:
  explicit descriptorlimit(rlim_t open) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = std::min(open, saved_.rlim_cur);
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~descriptorlimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
  descriptorlimit(const descriptorlimit&) = delete;
  descriptorlimit& operator=(const descriptorlimit&) = delete;

 private:
  rlimit saved_{};
};

// The search reaches folders by descriptor, one level at a time, so depth
// past the longest path the system opens is no obstacle: a file there is
// skipped only because its stored path would not fit a record.
TEST(Creation, FolderNestedPastThePathLimitIsSearched) {
  tempfolder folder;
  folder.write("data/near.txt", "kept");
  deepfolders deep(folder.path() / "data", 24, "far.txt");
  kavrelcresult created = runkavrelc(folder.path(), {"-nc", "arc.kvz", "data"});
  EXPECT_EQ(created.status, 1) << created.output;
  EXPECT_NE(created.output.find("/far.txt ] too long; skipped\n"), std::string::npos) << created.output;
  kavrelcresult listed = runkavrelc(folder.path(), {"-v", "-d", "arc.kvz"});
  EXPECT_NE(listed.output.find("Files                   :\t1\n"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("Filename        : near.txt\n"), std::string::npos) << listed.output;
}

// A folder the run cannot open (here: it has run out of descriptors, which
// binds the superuser as well) is named and skipped; the rest is archived.
TEST(Creation, FolderThatCannotBeListedIsSkippedWithItsMessage) {
  tempfolder folder;
  folder.write("data/near.txt", "kept");
  deepfolders deep(folder.path() / "data", 64);
  kavrelcresult created;
  {
    // kavrelc inherits the limit; a search holds a descriptor per level.
    descriptorlimit limit(40);
    created = runkavrelc(folder.path(), {"-nc", "arc.kvz", "data"});
  }
  EXPECT_EQ(created.status, 1) << created.output;
  EXPECT_NE(created.output.find(" ] cannot be read; skipped\n"), std::string::npos) << created.output;
  kavrelcresult listed = runkavrelc(folder.path(), {"-v", "-d", "arc.kvz"});
  EXPECT_NE(listed.output.find("Filename        : near.txt\n"), std::string::npos) << listed.output;
}

// Every input that is not archived says so; only a failure sets status 1.
TEST(Creation, InputsThatAreNotArchivedAreNamed) {
  struct inputcase {
    const char* what;
    std::vector<std::string> inputs;  // besides data/a.txt
    std::string line;                 // printed for it
    int status;
  };
  tempfolder folder;
  folder.write("data/a.txt", "a");
  ASSERT_EQ(mkfifo((folder / "data/pipe").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  const inputcase cases[] = {
      {"a missing input", {"no-such-input"}, "Input [ no-such-input ] does not exist; skipped\n", 1},
      {"a link to nothing", {"dangling"}, "Input [ dangling ] does not exist; skipped\n", 1},
      {"a FIFO in a folder", {}, "Skipped [ " + (folder / "data/pipe") + " ]: not a regular file\n", 0},
      {"a FIFO named", {"fifo"}, "Skipped [ fifo ]: not a regular file\n", 0},
      {"a device named", {"/dev/null"}, "Skipped [ /dev/null ]: not a regular file\n", 0},
      {"-ls, a word of no effect", {"-ls"}, "", 0},
      {"a link to a file in a folder", {}, "Skipped [ " + (folder / "data/filelink") + " ]: a symbolic link, not followed\n", 0},
      {"a link to a folder in a folder", {}, "Skipped [ " + (folder / "data/folderlink") + " ]: a symbolic link, not followed\n", 0},
      {"a folder named twice", {"data"}, "Skipped [ " + (folder / "data") + " ]: met again, archived once\n", 0},
      {"a file named and in a folder named", {"data/a.txt"}, "Skipped [ " + (folder / "data/a.txt") + " ]: met again, archived once\n", 0},
      {"a folder named inside a folder named", {"data/sub"}, "Skipped [ " + (folder / "data/sub") + " ]: met again, archived once\n", 0},
  };
  fs::create_symlink(folder.path() / "nothing", folder.path() / "dangling");
  fs::create_directories(folder.path() / "data" / "sub");
  folder.write("elsewhere/b.txt", "not below the inputs");
  fs::create_symlink(folder.path() / "elsewhere" / "b.txt", folder.path() / "data" / "filelink");
  fs::create_directory_symlink(folder.path() / "elsewhere", folder.path() / "data" / "folderlink");
  for (const inputcase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(folder.path() / "arc.kvz");
    std::vector<std::string> arguments{"-nc", "arc.kvz", "data"};
    arguments.insert(arguments.end(), c.inputs.begin(), c.inputs.end());
    kavrelcresult created = runkavrelc(folder.path(), arguments);
    EXPECT_EQ(created.status, c.status) << created.output;
    EXPECT_NE(created.output.find(c.line), std::string::npos) << created.output;
    // The archive of the rest is written all the same, each file once.
    kavrelcresult listed = runkavrelc(folder.path(), {"-v", "-d", "arc.kvz"});
    EXPECT_NE(listed.output.find("Files                   :\t1\n"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("Folders                 :\t2\n"), std::string::npos) << listed.output;
  }
}

// An archive of nothing is not what was asked for: when none of the inputs
// exists (wherever they were looked for) no archive is written. An empty
// folder is an input, and gives an archive of no files.
TEST(Creation, NoArchiveWhenNoneOfTheInputsExists) {
  tempfolder folder;
  folder.write("notes/a.txt", "a");
  fs::create_directories(folder.path() / "out" / "empty");
  struct nothingcase {
    std::vector<std::string> arguments;
    std::string archive;  // below the folder
    std::string output;
  };
  const nothingcase cases[] = {
      {{"n.kvz", "no-such-input"}, "n.kvz",
       "Input [ no-such-input ] does not exist; skipped\nNone of the inputs exists; n.kvz not written\n"},
      {{"n.kvz"}, "n.kvz", "None of the inputs exists; n.kvz not written\n"},
      // Inputs are named from the archive's folder: out/notes does not exist.
      {{"out/n.kvz", "notes"}, "out/n.kvz",
       "Input [ notes ] does not exist; skipped\nNone of the inputs exists; out/n.kvz not written\n"},
  };
  for (const nothingcase& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    kavrelcresult created = runkavrelc(folder.path(), c.arguments);
    EXPECT_EQ(created.status, 1);
    EXPECT_EQ(created.output, c.output);
    EXPECT_FALSE(fs::exists(folder.path() / c.archive));
  }
  kavrelcresult empty = runkavrelc(folder.path(), {"out/e.kvz", "empty"});
  EXPECT_EQ(empty.status, 0) << empty.output;
  EXPECT_NE(empty.output.find("Files :     0  Folders :     1\n"), std::string::npos) << empty.output;
  EXPECT_TRUE(fs::exists(folder.path() / "out" / "e.kvz"));
}

// Another name of a file (a hard link) is a file of its own to the user:
// both names are archived, the data once.
TEST(Creation, EachNameOfAFileWithSeveralIsArchived) {
  tempfolder folder;
  folder.write("data/a.txt", "one file, two names");
  fs::create_hard_link(folder.path() / "data" / "a.txt", folder.path() / "data" / "b.txt");
  kavrelcresult created = runkavrelc(folder.path(), {"-nc", "arc.kvz", "data", "data/a.txt"});
  EXPECT_EQ(created.status, 0) << created.output;
  EXPECT_NE(created.output.find("Skipped [ " + (folder / "data/a.txt") + " ]: met again, archived once\n"),
            std::string::npos)
      << created.output;
  fs::create_directory(folder.path() / "out");
  fs::rename(folder.path() / "arc.kvz", folder.path() / "out" / "arc.kvz");
  ASSERT_EQ(runkavrelc(folder.path(), {"-d", "out/arc.kvz"}).status, 0);
  EXPECT_EQ(treeof(folder.path() / "out" / "data"), (std::map<std::string, std::string>{
                                                        {"a.txt", "one file, two names"},
                                                        {"b.txt", "one file, two names"}}));
  kavrelcresult listed = runkavrelc(folder.path(), {"-v", "-d", "out/arc.kvz"});
  EXPECT_NE(listed.output.find("Original Filesize       :\t38\n"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("Compressed Filesize     :\t19\n"), std::string::npos) << listed.output;
}

TEST(Creation, FileWhoseStatusCannotBeReadIsNamed) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  tempfolder folder;
  folder.write("data/a.txt", "a");
  folder.write("data/locked/b.txt", "b");
  // Listed but not entered: the names show, their status does not.
  fs::permissions(folder.path() / "data" / "locked", fs::perms::owner_read);
  kavrelcresult created = runkavrelc(folder.path(), {"-nc", "arc.kvz", "data"});
  fs::permissions(folder.path() / "data" / "locked", fs::perms::owner_all);
  EXPECT_EQ(created.status, 1) << created.output;
  EXPECT_NE(created.output.find("Error reading " + (folder / "data/locked/b.txt")), std::string::npos)
      << created.output;
}
