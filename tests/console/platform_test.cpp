// The platform layer: folder listings, file status, target opens and key reads
// from a standard input that is not a terminal.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>

#include "support/tempfolder.h"
#include "platform/files.h"
#include "platform/keyboard.h"

namespace fs = std::filesystem;

namespace {

// Keeps the listing's order so one comparison checks both the sorting and the filtering.
std::vector<std::string> names(const std::vector<folderitem>& items) {
  std::vector<std::string> result;
  for (const folderitem& item : items) result.push_back(item.name);
  return result;
}

// Feeds `input` to standard input for its lifetime through a pipe whose
// writing end is closed, so reads end at the input's end.
class stdinfeed {
 public:
  // The whole input is written before any read, and the write end is closed, so reads see end of
  // file after the input. Standard input is saved with dup before dup2 replaces it. ends[0] is
  // closed after the dup2 because descriptor 0 now holds the pipe.
  explicit stdinfeed(const std::string& input) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    EXPECT_EQ(write(ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(ends[1]);
    saved_ = dup(STDIN_FILENO);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
  }
  ~stdinfeed() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  // A duplicate of the original standard input, which the destructor puts back and then closes.
  int saved_;
};

}  // namespace

// Case folding puts B.txt and b.txt before C; between the two, bytewise order puts 'B' (0x42)
// before 'b' (0x62). The fifo and both symlinks must be absent from the list.
TEST(folderlisting, sortsCaseFoldedThenBytewiseAndKeepsOnlyFilesAndFolders) {
  tempfolder folder;
  for (const char* name : {"b.txt", "B.txt", "a", "C", ".hidden"}) folder.write(name, "x");
  fs::create_directory(folder.path() / "sub");
  fs::create_directory_symlink(folder.path() / "sub", folder.path() / "linkedfolder");
  fs::create_symlink(folder.path() / "a", folder.path() / "linkedfile");
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);

  std::vector<folderitem> items;
  ASSERT_TRUE(listfolder(folder.path().string(), items));
  EXPECT_EQ(names(items), (std::vector<std::string>{".hidden", "a", "B.txt", "b.txt", "C", "sub"}));
  // Index 5 is "sub" and index 1 is "a", whose one-byte "x" content gives size 1.
  EXPECT_TRUE(items[5].status.isfolder);
  EXPECT_TRUE(items[1].status.isregular);
  EXPECT_EQ(items[1].status.size, 1u);
  // Four attribute letters: ".hidden" carries H in the second place, and both entries carry A in
  // the fourth.
  EXPECT_EQ(std::string(items[0].status.attributes, 4), "-H-A");
  EXPECT_EQ(std::string(items[1].status.attributes, 4), "---A");
}

TEST(folderlisting, failsOnMissingFolder) {
  tempfolder folder;
  std::vector<folderitem> items;
  EXPECT_FALSE(listfolder(folder / "missing", items));
}

TEST(filestatus, readOnlyFileHasRAndTimesAreSet) {
  tempfolder folder;
  folder.write("ro", "12345");
  // Removing owner write is what must make the first attribute letter R.
  fs::permissions(folder.path() / "ro", fs::perms::owner_write, fs::perm_options::remove);
  auto status = statusof(folder / "ro");
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->isregular);
  EXPECT_EQ(status->size, 5u);
  EXPECT_EQ(std::string(status->attributes, 4), "R--A");
  EXPECT_GT(status->modified, 0);
  EXPECT_GT(status->created, 0);
  EXPECT_FALSE(statusof(folder / "missing"));
}

// A symlink at the target makes opentarget return nullptr and leaves the file it points to
// unchanged. A regular file is truncated, so "old content" becomes just "new".
TEST(targetopen, refusesSymlinkAtTheTargetAndTruncatesAFile) {
  tempfolder folder;
  folder.write("outside", "keep");
  fs::create_symlink(folder.path() / "outside", folder.path() / "planted");
  EXPECT_EQ(opentarget(folder / "planted"), nullptr);
  EXPECT_EQ(folder.read("outside"), "keep");

  folder.write("plain", "old content");
  std::FILE* file = opentarget(folder / "plain");
  ASSERT_NE(file, nullptr);
  std::fputs("new", file);
  std::fclose(file);
  EXPECT_EQ(folder.read("plain"), "new");
}

// A fifo and a folder both give nullptr; only the regular file opens.
TEST(inputopen, opensRegularFilesOnly) {
  tempfolder folder;
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(openinput(folder / "fifo"), nullptr);
  EXPECT_EQ(openinput(folder.path().string()), nullptr);
  folder.write("file", "x");
  std::FILE* file = openinput(folder / "file");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fgetc(file), 'x');
  std::fclose(file);
}

// An existing folder counts as success, but a symlink to a folder and a regular file at the path
// both fail.
TEST(makefolder, acceptsExistingFolderButNotALinkToOne) {
  tempfolder folder;
  EXPECT_TRUE(makefolder(folder / "new"));
  EXPECT_TRUE(makefolder(folder / "new"));
  fs::create_directory_symlink(folder.path() / "new", folder.path() / "link");
  EXPECT_FALSE(makefolder(folder / "link"));
  folder.write("file", "");
  EXPECT_FALSE(makefolder(folder / "file"));
}

// Standard input is a pipe here, so it is not a terminal. Each readkey takes one byte, and every
// read after the end gives nokey.
TEST(keyboard, readsOneByteAtATimeAndEndOfInputIsNoKey) {
  stdinfeed feed("1x");
  EXPECT_FALSE(stdinisterminal());
  EXPECT_EQ(readkey(), '1');
  EXPECT_EQ(readkey(), 'x');
  EXPECT_EQ(readkey(), nokey);
  EXPECT_EQ(readkey(), nokey);
}

// Leading blanks are skipped, and a newline or a space ends a word. Only 12 characters are kept:
// "abcdefghijklmnop" gives "abcdefghijkl", and the next call starts at "secret", so the surplus
// "mnop" is dropped. At the end of input the result is "".
TEST(keyboard, readsWordsKeepingAtMostTheLimit) {
  stdinfeed feed("  abcdefghijklmnop\nsecret rest");
  EXPECT_EQ(readword(12), "abcdefghijkl");
  EXPECT_EQ(readword(12), "secret");
  EXPECT_EQ(readword(12), "rest");
  EXPECT_EQ(readword(12), "");
}
