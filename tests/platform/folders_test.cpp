// Folders held by descriptor: a chain of folders entered and made below a
// base without following links, and seen to be swapped; inputs opened below
// a named folder without following links; work files made, timed and
// listed by folder and name from many threads at once.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/folders.h"
#include "platform/workfiles.h"
#include "support/tempfolder.h"

namespace fs = std::filesystem;

TEST(FolderChain, MakesAndEntersEachPartWithoutFollowingALink) {
  tempfolder folder;
  fs::create_directories(folder.path() / "outside");
  fs::create_directories(folder.path() / "base" / "found");
  fs::create_directory_symlink(folder.path() / "outside", folder.path() / "base" / "link");
  folder.write("base/file", "x");
  folder.write("base/found/file", "x");
  // Every case calls enter on the same chain, so each case starts from whatever folders the
  // previous case left held.
  folderchain chain(folderhandle::open(folder / "base"));
  struct entercase {
    std::vector<std::string> parts;
    folderfailure failure;
    std::size_t held;
  };
  // held counts the parts entered: all three when "new" and "deeper" are made, one when "file"
  // stops the walk after "found", and none when the first part is the link or a file.
  const entercase cases[] = {
      {{"found", "new", "deeper"}, folderfailure::none, 3},
      {{"found", "new"}, folderfailure::none, 2},
      {{"found", "file", "inside"}, folderfailure::notfolder, 1},
      {{"link", "inside"}, folderfailure::link, 0},
      {{"file", "inside"}, folderfailure::notfolder, 0},
      {{}, folderfailure::none, 0},
  };
  for (const entercase& c : cases) {
    // Starting at 99 makes every case, including the empty list of parts, prove that it writes
    // held.
    std::size_t held = 99;
    EXPECT_EQ(chain.enter(c.parts, held), c.failure) << c.parts.size();
    EXPECT_EQ(held, c.held) << c.parts.size();
  }
  EXPECT_TRUE(fs::is_directory(folder.path() / "base" / "found" / "new" / "deeper"));
  // An empty "outside" shows that nothing was made through the link.
  EXPECT_TRUE(fs::is_empty(folder.path() / "outside"));

  // A look makes nothing and passes no link either.
  EXPECT_TRUE(chain.look(std::vector<std::string>{"found", "new"}));
  EXPECT_EQ(chain.deepest().path(), folder / "base/found/new");
  EXPECT_FALSE(chain.look(std::vector<std::string>{"found", "other"}));
  EXPECT_FALSE(chain.look(std::vector<std::string>{"missing"}));
  EXPECT_FALSE(chain.look(std::vector<std::string>{"link"}));
  EXPECT_FALSE(fs::exists(folder.path() / "base" / "found" / "other"));
  EXPECT_FALSE(fs::exists(folder.path() / "base" / "missing"));
}

// A folder a look found missing stays missing to it, even once made, until
// it is told the folder is there; a look elsewhere is not held back.
TEST(FolderChain, ALookTakesTheFolderItFoundMissingAsMissingUntilToldOtherwise) {
  tempfolder folder;
  fs::create_directories(folder.path() / "base" / "there");
  folderchain chain(folderhandle::open(folder / "base"));
  const std::vector<std::string> later{"there", "later", "deeper"};
  // The look stops at "later", which does not exist yet, while "there" stays held, giving a depth
  // of 1.
  EXPECT_FALSE(chain.look(later));
  EXPECT_EQ(chain.depth(), 1u) << "the folders there are held";
  fs::create_directories(folder.path() / "base" / "there" / "later" / "deeper");
  // Creating the folders on disk does not change the answer, because the chain keeps treating
  // "later" as missing.
  EXPECT_FALSE(chain.look(later));
  // A shorter path that still passes through the remembered missing folder also fails.
  EXPECT_FALSE(chain.look(std::vector<std::string>{"there", "later"}));
  EXPECT_TRUE(chain.look(std::vector<std::string>{"there"}));
  // Being told about a different path under "there" does not clear the memory of "later".
  chain.found(std::vector<std::string>{"there", "other"});
  EXPECT_FALSE(chain.look(later)) << "told of another folder";
  chain.found(later);
  EXPECT_TRUE(chain.look(later));
  EXPECT_EQ(chain.deepest().path(), folder / "base/there/later/deeper");
}

TEST(FolderChain, SeesAHeldFolderSwappedAndEntersTheNewOneOnlyWhenItIsAFolder) {
  tempfolder folder;
  fs::create_directories(folder.path() / "outside");
  // The base does not exist, so even the first part cannot be entered.
  folderchain chain(folderhandle::open(folder / "base-missing"));
  std::size_t held = 0;
  EXPECT_EQ(chain.enter(std::vector<std::string>{"a"}, held), folderfailure::notfolder) << "no base";

  fs::create_directories(folder.path() / "base");
  // The chain is replaced by assignment, which drops the one built on the missing base.
  chain = folderchain(folderhandle::open(folder / "base"));
  const std::vector<std::string> parts{"a", "b"};
  ASSERT_EQ(chain.enter(parts, held), folderfailure::none);
  EXPECT_TRUE(chain.unchanged());
  EXPECT_EQ(chain.deepest().path(), folder / "base/a/b");

  // Swapped for a folder of the same name: seen; once let go, the new one
  // is entered.
  fs::rename(folder.path() / "base" / "a", folder.path() / "base" / "a.old");
  fs::create_directories(folder.path() / "base" / "a" / "b");
  // The chain compares what it holds with what the names now lead to, so a rename alone makes it
  // report a change.
  EXPECT_FALSE(chain.unchanged());
  ASSERT_EQ(chain.enter(parts, held), folderfailure::none);
  // Entering again succeeds but keeps the old folders, so the change is still reported until
  // release lets them go.
  EXPECT_FALSE(chain.unchanged()) << "held by name until let go";
  chain.release();
  ASSERT_EQ(chain.enter(parts, held), folderfailure::none);
  EXPECT_TRUE(chain.unchanged());
  struct stat entered {};
  ASSERT_EQ(stat((folder / "base/a/b").c_str(), &entered), 0);
  // Matching the inode with a fresh stat shows that, after release, the chain entered the newly
  // made folder.
  EXPECT_EQ(chain.deepest().inode(), entered.st_ino);

  // Swapped for a link: seen, and never entered.
  fs::rename(folder.path() / "base" / "a", folder.path() / "base" / "a.second");
  fs::create_directory_symlink(folder.path() / "outside", folder.path() / "base" / "a");
  EXPECT_FALSE(chain.unchanged());
  chain.release();
  // Once the name is a link, enter stops at the first part with a link failure and holds nothing
  // past the base.
  EXPECT_EQ(chain.enter(parts, held), folderfailure::link);
  EXPECT_EQ(held, 0u);
  // With only the base held, nothing remains that could differ, so unchanged is true.
  EXPECT_TRUE(chain.unchanged()) << "only the base is held";
  EXPECT_TRUE(fs::is_empty(folder.path() / "outside"));
}

TEST(FolderHandle, KnowsTheFolderANameHolds) {
  tempfolder folder;
  fs::create_directories(folder.path() / "sub");
  folderhandle base = folderhandle::open(folder.path().string());
  folderhandle sub = base.openfolder("sub");
  ASSERT_TRUE(sub);
  EXPECT_TRUE(base.holds("sub", sub));
  EXPECT_FALSE(base.holds("missing", sub));
  fs::rename(folder.path() / "sub", folder.path() / "moved");
  // holds tracks the folder itself rather than the name: after the rename, the old name no longer
  // holds it and the new one does.
  EXPECT_FALSE(base.holds("sub", sub));
  EXPECT_TRUE(base.holds("moved", sub));
  folderhandle copy = sub.duplicate();
  // The duplicate refers to the same folder, so it is held by the same name and reports the same
  // path.
  EXPECT_TRUE(base.holds("moved", copy));
  EXPECT_EQ(copy.path(), sub.path());
}

TEST(OpenBelow, FollowsTheNamedRootOnlyAndSaysWhereALinkStood) {
  tempfolder folder;
  folder.write("tree/sub/a.txt", "inside");
  folder.write("private/a.txt", "private");
  fs::create_directory_symlink(folder.path() / "tree", folder.path() / "named-link");
  fs::create_directory_symlink(folder.path() / "private", folder.path() / "tree" / "linked");
  fs::create_symlink(folder.path() / "private" / "a.txt", folder.path() / "tree" / "filelink");
  struct opencase {
    std::string root;
    const char* below;
    const char* content;  // nullptr: not opened
    bool throughlink;
  };
  // The root itself may be a link and is followed; the root may also be a file when below is
  // empty. A link inside the root sets throughlink and nothing is opened, while a missing entry or
  // a folder gives neither a file nor throughlink.
  const opencase cases[] = {
      {folder / "tree", "sub/a.txt", "inside", false},
      {folder / "named-link", "sub/a.txt", "inside", false},
      {folder / "tree/sub/a.txt", "", "inside", false},
      {folder / "tree", "linked/a.txt", nullptr, true},
      {folder / "tree", "filelink", nullptr, true},
      {folder / "tree", "sub/missing", nullptr, false},
      {folder / "tree", "missing/a.txt", nullptr, false},
      {folder / "tree", "sub", nullptr, false},
  };
  for (const opencase& c : cases) {
    SCOPED_TRACE(c.root + " " + c.below);
    openedinput opened = openbelow(c.root, c.below);
    EXPECT_EQ(opened.throughlink, c.throughlink);
    ASSERT_EQ(static_cast<bool>(opened.file), c.content != nullptr);
    if (c.content != nullptr) {
      // The buffer is zeroed and at most 15 bytes are read, so it stays NUL-terminated for the
      // string comparison; every expected content is shorter than 15 bytes.
      char read[16] = {};
      std::fread(read, 1, sizeof read - 1, opened.file.get());
      EXPECT_STREQ(read, c.content);
    }
  }
}

TEST(WorkFile, TakesTheTimesItIsGivenWhereItIsPlaced) {
  tempfolder folder;
  const folderhandle held = folderhandle::open(folder.path().string());
  workfile file = workfile::create(held, ".kavrel-", "");
  ASSERT_TRUE(file);
  std::fputs("timed", file.stream());
  // The first argument ends up as the access time and the second as the modified time, as the stat
  // checks below show.
  ASSERT_TRUE(file.settimes(1000000000, 1100000000));
  ASSERT_TRUE(file.close() && file.place("timed"));
  struct stat status {};
  ASSERT_EQ(stat((folder / "timed").c_str(), &status), 0);
  EXPECT_EQ(status.st_atim.tv_sec, 1000000000);
  EXPECT_EQ(status.st_mtim.tv_sec, 1100000000);

  // A time not given is left as the file has it.
  workfile other = workfile::create(held, ".kavrel-", "");
  ASSERT_TRUE(other);
  std::fputs("half", other.stream());
  ASSERT_TRUE(other.settimes(std::nullopt, 1200000000));
  ASSERT_TRUE(other.close() && other.place("half"));
  ASSERT_EQ(stat((folder / "half").c_str(), &status), 0);
  EXPECT_EQ(status.st_mtim.tv_sec, 1200000000);
  // The access time that was not given keeps the file's own current value, which here is expected
  // to be later than the modified time that was set.
  EXPECT_GT(status.st_atim.tv_sec, 1200000000);
}

// Threads that make work files at once each get a slot of their own: every
// file is listed once, and every one is removed by its owner.
TEST(WorkFile, ManyThreadsAtOnceNeverShareASlot) {
  tempfolder folder;
  const folderhandle held = folderhandle::open(folder.path().string());
  constexpr int threads = 8, each = 20;
  std::vector<std::vector<workfile>> made(threads);
  {
    std::vector<std::thread> makers;
    for (int t = 0; t < threads; ++t)
      makers.emplace_back([&, t] {
        // Thread t pushes only into made[t], so the vectors need no lock; the folder handle is
        // shared but only read.
        for (int k = 0; k < each; ++k) made[t].push_back(workfile::create(held, "$atom-", ".tmp"));
      });
    for (std::thread& maker : makers) maker.join();
  }
  std::set<std::string> paths;
  for (const auto& files : made)
    for (const workfile& file : files) {
      EXPECT_TRUE(file);
      paths.insert(file.path());
    }
  // Every path is distinct: 8 threads times 20 files gives 160 entries in the set.
  EXPECT_EQ(paths.size(), std::size_t{threads * each});
  const std::vector<std::string> listed = workfilesnow();
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), paths);
  // The set comparison alone would hide a path listed twice, so the counts are compared as well.
  EXPECT_EQ(listed.size(), paths.size());
  // Clearing the vectors destroys each work file, and that alone must remove both the files and
  // their table entries.
  made.clear();
  EXPECT_TRUE(workfilesnow().empty());
  EXPECT_TRUE(fs::is_empty(folder.path()));
}
