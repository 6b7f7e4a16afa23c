// Work files: made exclusively under names of their own, moved into place
// whole, and removed by their owner, by a host's Cancel or by a signal.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "platform/workfiles.h"
#include "support/tempfolder.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> namesin(const fs::path& folder) {
  std::set<std::string> names;
  // Collecting the names into a set makes the comparisons independent of the order the folder
  // lists them in.
  for (const auto& item : fs::directory_iterator(folder)) names.insert(item.path().filename().string());
  return names;
}

// Runs `body` in a child process and gives its exit status (-1 when it
// did not exit normally).
int inchild(const std::function<void()>& body) {
  // The child ends with _exit after body, so it never returns into the parent's test code; a body
  // may also end the child early with its own status.
  pid_t child = fork();
  if (child == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  // A failed fork, a failed wait, or a child ended by a signal all come back as -1, which no case
  // expects.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

TEST(WorkFile, IsMadeUnderANewNameAndPlacedOverAFileOrALinkWhole) {
  tempfolder folder;
  folder.write("outside", "keep");
  fs::create_symlink(folder.path() / "outside", folder.path() / "planted");
  folder.write("plain", "old content");
  const std::map<std::string, std::string> before{{"planted", "keep"}, {"plain", "old content"}, {"new", ""}};
  // The map visits "new", "planted" and "plain" in key order, so each target is checked before and
  // after its own work file is placed.
  for (const auto& [target, content] : before) {
    workfile file = workfile::create(folderhandle::open(folder.path().string()), "$atom-", ".new");
    ASSERT_TRUE(file);
    std::string name = fs::path(file.path()).filename().string();
    EXPECT_TRUE(isworkfilename(name, "$atom-", ".new")) << name;
    // Only one work file exists at a time, so the table holds exactly this file's path.
    EXPECT_EQ(workfilesnow(), std::vector<std::string>{file.path()});
    std::fputs("new", file.stream());
    ASSERT_TRUE(file.close());
    EXPECT_EQ(folder.read(target), content) << "the target is untouched until the file is placed";
    ASSERT_TRUE(file.place(target)) << target;
    EXPECT_TRUE(workfilesnow().empty());
    // Placing over "planted" replaces the link itself, so the target is no longer a link and
    // "outside" keeps its content.
    EXPECT_FALSE(fs::is_symlink(folder.path() / target)) << target;
    EXPECT_EQ(folder.read(target), "new") << target;
  }
  EXPECT_EQ(folder.read("outside"), "keep");
  // No work-file names are left behind after the three placements.
  EXPECT_EQ(namesin(folder.path()), (std::set<std::string>{"new", "outside", "planted", "plain"}));
}

// A file made without a name (where the file system can: else a named
// one) shows in no listing and in no table of work files until it is
// placed, whole, over a new name, a file or a link, in its folder or in
// another; one never placed leaves nothing behind.
TEST(WorkFile, WithoutANameUntilPlacedOverANewNameAFileOrALink) {
  tempfolder folder;
  folder.write("outside", "keep");
  fs::create_symlink(folder.path() / "outside", folder.path() / "planted");
  folder.write("plain", "old content");
  fs::create_directories(folder.path() / "below");
  const folderhandle held = folderhandle::open(folder.path().string());
  const folderhandle below = held.openfolder("below");
  struct placecase {
    const char* target;
    const folderhandle& into;
  };
  const placecase cases[] = {{"planted", held}, {"plain", held}, {"new", held}, {"new", below}};
  for (const placecase& c : cases) {
    SCOPED_TRACE(c.into.path() + "/" + c.target);
    const std::set<std::string> names = namesin(folder.path());
    workfile file = workfile::createunnamed(held, ".kavrel-", "");
    ASSERT_TRUE(file);
    // An empty path marks a file made without a name, which changes no listing and adds no table
    // entry; otherwise the named fallback must still carry a work-file name.
    if (file.path().empty()) {
      EXPECT_EQ(namesin(folder.path()), names);
      EXPECT_TRUE(workfilesnow().empty());
    } else {
      EXPECT_TRUE(isworkfilename(fs::path(file.path()).filename().string(), ".kavrel-", ""));
    }
    const std::string content = std::string("new in ") + c.target;
    ASSERT_TRUE(file.write(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
    // The modified time 1500000000 is the one read back after placing.
    ASSERT_TRUE(file.settimes(1600000000, 1500000000));
    ASSERT_TRUE(file.close());
    ASSERT_TRUE(file.place(c.into, c.target));
    // A placed work file no longer tests true.
    EXPECT_FALSE(file);
    EXPECT_TRUE(workfilesnow().empty());
    const fs::path placed = fs::path(c.into.path()) / c.target;
    EXPECT_FALSE(fs::is_symlink(placed));
    EXPECT_EQ(tempfolder::readfile(placed), content);
    EXPECT_EQ(statusof(placed.string())->modified, 1500000000);
  }
  {
    // Dropped without being closed or placed: the names checked below show it leaves nothing in
    // the folder.
    workfile dropped = workfile::createunnamed(held, ".kavrel-", "");
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(dropped.write(reinterpret_cast<const std::uint8_t*>("x"), 1));
  }
  EXPECT_EQ(folder.read("outside"), "keep");
  EXPECT_EQ(namesin(folder.path()), (std::set<std::string>{"below", "new", "outside", "planted", "plain"}));
  // The last case put "new" into "below" from a file made in the parent folder.
  EXPECT_EQ(namesin(folder.path() / "below"), std::set<std::string>{"new"});
}

TEST(WorkFile, TwoAtOnceNeverShareAFileAndEachIsRemovedByItsOwner) {
  tempfolder folder;
  {
    const folderhandle held = folderhandle::open(folder.path().string());
    workfile first = workfile::create(held, ".kavrel-", "");
    workfile second = workfile::create(held, ".kavrel-", "");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.path(), second.path());
    EXPECT_EQ(namesin(folder.path()).size(), 2u);
    // remove deletes only its own file; the end of the scope removes the other.
    second.remove();
    EXPECT_EQ(namesin(folder.path()).size(), 1u);
  }
  EXPECT_TRUE(namesin(folder.path()).empty());
  // A handle to a missing folder yields a work file that tests false.
  EXPECT_FALSE(workfile::create(folderhandle::open(folder / "missing"), "$atom-", ".tmp"));
}

// Written straight to its descriptor and read back while it is written, as
// a spill file is; placed from the folder it was made in into another.
TEST(WorkFile, ReadsBackWhatWasWrittenAndTakesItsPlaceInAnotherFolder) {
  tempfolder folder;
  fs::create_directories(folder.path() / "below");
  const folderhandle held = folderhandle::open(folder.path().string());
  const folderhandle below = held.openfolder("below");
  workfile file = workfile::create(held, "$atom-", ".part", true);
  ASSERT_TRUE(file);
  std::vector<std::uint8_t> written(100000);
  // The byte values change from one position to the next, so a read from the wrong offset would
  // fail the comparison.
  for (std::size_t k = 0; k < written.size(); ++k) written[k] = static_cast<std::uint8_t>(k * 7);
  ASSERT_TRUE(file.write(written.data(), 60000));
  std::vector<std::uint8_t> read(60000);
  // readat takes an offset, a buffer and a count, and returns the number of bytes read.
  ASSERT_EQ(file.readat(0, read.data(), read.size()), read.size());
  EXPECT_TRUE(std::equal(read.begin(), read.end(), written.begin()));
  ASSERT_TRUE(file.write(written.data() + 60000, 40000));
  // This read spans the boundary between the two writes, covering offsets 59000 to 99999.
  ASSERT_EQ(file.readat(59000, read.data(), 41000), 41000u);
  EXPECT_TRUE(std::equal(read.begin(), read.begin() + 41000, written.begin() + 59000));
  // Only offset 99999 remains of the 100000 bytes written, so 1 is returned instead of 10.
  EXPECT_EQ(file.readat(99999, read.data(), 10), 1u) << "what lies past the end is not read";
  ASSERT_TRUE(file.close());
  ASSERT_TRUE(file.place(below, "placed"));
  EXPECT_TRUE(workfilesnow().empty());
  // The placement moved the file out of the folder it was made in, leaving only "below".
  EXPECT_EQ(namesin(folder.path()), std::set<std::string>{"below"});
  EXPECT_EQ(folder.read("below/placed"), std::string(written.begin(), written.end()));
}

TEST(WorkFile, CancelRemovesOnlyTheWorkFilesThatExist) {
  tempfolder folder;
  folder.write("before.kvz", "an archive made earlier");
  const folderhandle held = folderhandle::open(folder.path().string());
  workfile data = workfile::create(held, "$atom-", ".tmp");
  workfile placed = workfile::create(held, "$atom-", ".new");
  ASSERT_TRUE(data && placed);
  ASSERT_TRUE(placed.close() && placed.place("done.kvz"));
  // The placed file left the table when it was placed, so only data's file is listed.
  EXPECT_EQ(workfilesnow(), std::vector<std::string>{data.path()});
  removeworkfiles();
  EXPECT_TRUE(workfilesnow().empty());
  // The cancel removed data's file but left the earlier archive and the placed result.
  EXPECT_EQ(namesin(folder.path()), (std::set<std::string>{"before.kvz", "done.kvz"}));
  // A later work file is not the earlier owner's to remove.
  workfile later = workfile::create(held, "$atom-", ".tmp");
  // data's file was already removed by the cancel; its own remove must not touch the later file
  // made afterwards.
  data.remove();
  EXPECT_EQ(workfilesnow(), std::vector<std::string>{later.path()});
}

TEST(WorkFile, NamesThatAWorkFileCouldHave) {
  // The cases accept only the exact prefix, then six letters or digits, then the exact suffix:
  // five or seven characters, a '-', a different suffix, or extra text at either end is rejected.
  const std::tuple<const char*, bool> cases[] = {
      {"$atom-a1B2c3.tmp", true}, {"$atom-a1B2c3.new", false}, {"$atom-a1B2c.tmp", false},
      {"$atom-a1B2c3d.tmp", false}, {"$atom-a1-2c3.tmp", false}, {"$atom.tmp", false},
      {"x$atom-a1B2c3.tmp", false}, {"$atom-a1B2c3.tmp.bak", false},
  };
  for (auto [name, matches] : cases) EXPECT_EQ(isworkfilename(name, "$atom-", ".tmp"), matches) << name;
}

TEST(WorkFile, SignalsRemoveTheWorkFilesAndEndWithStatusOne) {
  tempfolder folder;
  folder.write("kept", "a file of the user");
  for (int signalnumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalnumber);
    // Status 20 means the file was not made, and 21 means the signal never ended the child; the
    // expected 1 comes from the signal path.
    int status = inchild([&] {
      workfile file = workfile::create(folderhandle::open(folder.path().string()), "$atom-", ".tmp");
      if (!file) _exit(20);
      removeworkfilesonsignals();
      {
        // Held back until the hold ends: the marker is written first.
        signalhold hold;
        // The raised signal waits while the hold lasts, so the marker is written before the signal
        // ends the child.
        raise(signalnumber);
        folder.write("held", "");
      }
      _exit(21);
    });
    EXPECT_EQ(status, 1);
    // Only the user's file and the marker remain, which shows the signal removed the work file.
    EXPECT_EQ(namesin(folder.path()), (std::set<std::string>{"held", "kept"}));
    // The marker is removed so that the next signal's check starts from the same names.
    fs::remove(folder.path() / "held");
  }
}

TEST(WorkFile, ASignalIgnoredAtTheStartStaysIgnored) {
  tempfolder folder;
  int status = inchild([&] {
    // SIGHUP is ignored before the handlers are installed, and installing them must leave it
    // ignored.
    std::signal(SIGHUP, SIG_IGN);
    workfile file = workfile::create(folderhandle::open(folder.path().string()), "$atom-", ".tmp");
    removeworkfilesonsignals();
    raise(SIGHUP);
    bool made = static_cast<bool>(file);
    file.remove();
    _exit(made ? 7 : 20);
  });
  // Status 7 shows the raised SIGHUP neither ended the child nor stopped it before its own remove;
  // a handler that ran would have ended it with status 1.
  EXPECT_EQ(status, 7);
  EXPECT_TRUE(namesin(folder.path()).empty());
}
