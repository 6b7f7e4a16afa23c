// The platform's file services: folder listings, file status, opens of
// inputs and staged outputs, and folders made one part at a time.
#include <sys/stat.h>

#include <filesystem>
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/folders.h"
#include "support/tempfolder.h"

namespace fs = std::filesystem;

namespace {

// Keeps only the names, in listing order, so that a whole sort order can be checked with a single
// comparison against a literal list.
std::vector<std::string> names(const std::vector<folderitem>& items) {
  std::vector<std::string> result;
  for (const folderitem& item : items) result.push_back(item.name);
  return result;
}

}  // namespace

// Case folding ties "B.txt" with "b.txt", and the bytewise tiebreak then puts 'B' (0x42) before
// 'b' (0x62); "C" comes after both because folded 'c' follows 'b', and the leading '.' of
// ".hidden" sorts it first.
TEST(FolderListing, SortsCaseFoldedThenBytewiseAndListsLinksAsLinks) {
  tempfolder folder;
  for (const char* name : {"b.txt", "B.txt", "a", "C", ".hidden"}) folder.write(name, "x");
  fs::create_directory(folder.path() / "sub");
  fs::create_directory_symlink(folder.path() / "sub", folder.path() / "linkedfolder");
  fs::create_symlink(folder.path() / "a", folder.path() / "linkedfile");
  // The FIFO supplies an entry that is neither a regular file nor a folder; mkfifo returns 0 on
  // success.
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);

  std::vector<folderitem> items;
  ASSERT_TRUE(folderhandle::open(folder.path().string()).list(items));
  EXPECT_EQ(names(items), (std::vector<std::string>{".hidden", "a", "B.txt", "b.txt", "C", "fifo", "linkedfile",
                                                     "linkedfolder", "sub"}));
  // Each index below relies on the exact expected order: 8 is "sub", 5 is "fifo", 1 is "B.txt" and
  // 0 is ".hidden", so any change to the sorting shifts every check.
  EXPECT_TRUE(items[8].status.isfolder);
  EXPECT_TRUE(items[5].status.isspecial);
  EXPECT_FALSE(items[5].status.isregular);
  EXPECT_TRUE(items[1].status.isregular);
  EXPECT_FALSE(items[1].status.isspecial);
  // The size is 1 because every file was written with the single byte "x".
  EXPECT_EQ(items[1].status.size, 1u);
  // The only difference between these two files is the leading dot, and it shows up as the H in
  // the second of the four attribute characters.
  EXPECT_EQ(std::string(items[0].status.attributes, 4), "-H-A");
  EXPECT_EQ(std::string(items[1].status.attributes, 4), "---A");
  // A link is itself, never what it leads to.
  for (std::size_t k : {6u, 7u}) {
    EXPECT_TRUE(items[k].status.islink) << items[k].name;
    EXPECT_FALSE(items[k].status.isregular || items[k].status.isfolder) << items[k].name;
  }
  EXPECT_FALSE(items[1].status.islink);
}

TEST(FolderListing, FailsOnAMissingFolder) {
  tempfolder folder;
  std::vector<folderitem> items;
  // The result of open is not checked on its own, so the failure to open the missing folder must
  // carry through and make list return false.
  EXPECT_FALSE(folderhandle::open(folder / "missing").list(items));
}

TEST(FileStatus, ReadOnlyFileHasRAndTimesAreSet) {
  tempfolder folder;
  folder.write("ro", "12345");
  // Removing only the owner's write bit is enough to make the first attribute character an R; the
  // writable "B.txt" above shows "---A".
  fs::permissions(folder.path() / "ro", fs::perms::owner_write, fs::perm_options::remove);
  auto status = statusof(folder / "ro");
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->isregular);
  EXPECT_EQ(status->size, 5u);
  EXPECT_EQ(std::string(status->attributes, 4), "R--A");
  // The times are only checked to be set, not checked against any particular value.
  EXPECT_GT(status->modified, 0);
  EXPECT_GT(status->created, 0);
  EXPECT_FALSE(statusof(folder / "missing"));
}

TEST(InputOpen, OpensRegularFilesOnly) {
  tempfolder folder;
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  // An ordinary blocking open of a FIFO with no writer would wait, so this test finishes only if
  // openinput refuses the FIFO without waiting.
  EXPECT_EQ(openinput(folder / "fifo"), nullptr);
  // A folder is also refused, since only regular files are opened.
  EXPECT_EQ(openinput(folder.path().string()), nullptr);
  folder.write("file", "x");
  filehandle file = openinput(folder / "file");
  ASSERT_TRUE(file);
  // Reading back the one byte written shows that the handle is positioned at the start of the
  // file.
  EXPECT_EQ(std::fgetc(file.get()), 'x');
}

TEST(MakeFolder, AcceptsAnExistingFolderButNotALinkToOne) {
  tempfolder folder;
  EXPECT_TRUE(makefolder(folder / "new"));
  // A second call on a folder that already exists still succeeds.
  EXPECT_TRUE(makefolder(folder / "new"));
  fs::create_directory_symlink(folder.path() / "new", folder.path() / "link");
  // The link leads to a real folder, yet it is refused.
  EXPECT_FALSE(makefolder(folder / "link"));
  folder.write("file", "");
  EXPECT_FALSE(makefolder(folder / "file"));
}


// A small file read whole: the status is of the file read, taken after the
// read; a file grown past the limit, a link, a FIFO (never waited for) and
// a missing name are told apart.
TEST(WholeRead, ReadsASmallFileWithItsStatusAndRefusesTheRest) {
  tempfolder folder;
  folder.write("ten", "0123456789");
  folder.write("empty", "");
  fs::create_symlink(folder.path() / "ten", folder.path() / "link");
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  // The folder is opened once, and each case reads its entry by name relative to this descriptor.
  const folderhandle held = folderhandle::open(folder.path().string());
  struct wholecase {
    const char* name;
    std::size_t limit;
    bool follow;
    bool opened, throughlink, complete, regular;
    const char* bytes;
  };
  // With limit 9, the 10-byte file is still opened and all ten bytes come back, but complete is
  // false. The unfollowed link is not opened and reports throughlink. The followed link reads the
  // target and does not report throughlink. The FIFO opens but is not regular and gives no bytes.
  const wholecase cases[] = {
      {"ten", 10, false, true, false, true, true, "0123456789"},
      {"ten", 64, false, true, false, true, true, "0123456789"},
      {"ten", 9, false, true, false, false, true, "0123456789"},  // grown past what was expected
      {"empty", 0, false, true, false, true, true, ""},
      {"link", 10, false, false, true, false, false, ""},
      {"link", 10, true, true, false, true, true, "0123456789"},
      {"fifo", 10, false, true, false, false, false, ""},
      {"missing", 10, false, false, false, false, false, ""},
  };
  for (const wholecase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " limit " + std::to_string(c.limit));
    const wholefile whole = readwholeat(held.descriptor(), c.name, c.limit, c.follow);
    EXPECT_EQ(whole.opened, c.opened);
    EXPECT_EQ(whole.throughlink, c.throughlink);
    EXPECT_EQ(whole.complete, c.complete);
    // The status may be absent, for example for a missing name, so regular is true only when a
    // status exists and says the file is regular.
    EXPECT_EQ(whole.status && whole.status->isregular, c.regular);
    EXPECT_EQ(std::string(whole.bytes.begin(), whole.bytes.end()), c.bytes);
    if (whole.status && c.regular) {
      // The size matches the expected bytes even in the limit-9 case, where it is 10 and not the
      // limit.
      EXPECT_EQ(whole.status->size, std::string(c.bytes).size());
    }
  }
}
