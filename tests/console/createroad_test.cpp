// The create road's own rules: stored names and paths, the "-SEL" policy,
// and which files a run takes as inputs.
#include <gtest/gtest.h>

#include "archive/archiveoptions.h"
#include "archive/createroad.h"
#include "archive/filetable.h"
#include "console/kavrelcrun.h"
#include "support/tempfolder.h"
#include "console/treecompare.h"

namespace fs = std::filesystem;

TEST(createroad, storedPathsAreRelativeToTheFolderBothShare) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"/data/arc", "/data/arc", "\\"},
      {"/data/arc/sub", "/data/arc", "\\sub\\"},
      {"/data/arc/sub/deep", "/data/arc", "\\sub\\deep\\"},
      {"/data/other/x", "/data/arc", "\\other\\x\\"},
      {"/data/arcade", "/data/arc", "\\arcade\\"},
      {"/data", "/data/arc", "\\"},
      {"/etc", "/data/arc", "\\etc\\"},
      {"/x/y", "/", "\\x\\y\\"},
  };
  for (auto [path, base, stored] : cases) EXPECT_EQ(relativepath(path, base), stored) << path << " in " << base;
}

TEST(createroad, namesOfFilesGivenOnTheCommandLine) {
  EXPECT_EQ(entryname("/data/arc", "a.txt", "/data/arc"), "a.txt");
  EXPECT_EQ(entryname("/data/arc/sub", "a.txt", "/data/arc"), "sub\\a.txt");
  EXPECT_EQ(entryname("/data/arc/sub/deep", "a.txt", "/data/arc"), "sub\\deep\\a.txt");
  EXPECT_EQ(entryname("/elsewhere", "a.txt", "/data/arc"), "a.txt");
  EXPECT_EQ(entryname("/data/arcade", "a.txt", "/data/arc"), "a.txt");
}

TEST(createroad, selectivePolicyByClassAndSize) {
  struct policycase {
    const char* type;
    std::uint32_t size;
    std::uint8_t mode;
    std::uint8_t flags;  // before: mode 1 with "-m1 -d1" (flags 0x0E)
  };
  const policycase cases[] = {
      {"txt", 1000, 1, 0x0C},        {"txt", 524288, 1, 0x0E},     {"txt", 524289, 1, 0x0D},
      {"jpg", 2000000, 0, 0x04},     {"jpg", 131072, 1, 0x0E},     {"jpg", 131071, 1, 0x0C},
      {"jpg", 131073, 1, 0x0D},      {"jpg", 1048576, 1, 0x0E},    {"exe", 100, 1, 0x0D},
      {"exe", 262144, 1, 0x0E},      {"exe", 262145, 0, 0x04},     {"TXT", 1000, 1, 0x0D},
      {"c", 10, 1, 0x0C},            {" ", 300000, 0, 0x04},
  };
  for (const policycase& c : cases) {
    filetable.clear();
    fileentry entry;
    entry.mode = 1;
    entry.flags = 0x0E;
    entry.filetype = c.type;
    entry.filesize = c.size;
    ASSERT_NE(filetable.add(entry), nullptr);
    selectmethod(c.type, c.size, 0);
    EXPECT_EQ(filetable[0].mode, c.mode) << c.type << " " << c.size;
    EXPECT_EQ(filetable[0].flags, c.flags) << c.type << " " << c.size;
  }
  filetable.clear();
}

TEST(createroad, selectiveCopiesDecodeAsTheirFirstCopy) {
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

TEST(createroad, ownFilesHiddenFoldersAndHugeFilesAreNotArchived) {
  tempfolder folder;
  folder.write("data/a.txt", "a");
  folder.write("data/.git/config", "skipped with its folder");
  folder.write("data/$atom.tmp", "stale temporary file");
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
  kavrelcresult listed = runkavrelc(folder.path(), {"-v", "-d", "data.kvz"});
  EXPECT_NE(listed.output.find("Files                   :\t3\n"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("Filename        : a.txt\n"), std::string::npos);
  EXPECT_NE(listed.output.find("Filename        : arc.kvz\n"), std::string::npos);
  EXPECT_NE(listed.output.find("Filename        : $atom.tmp\n"), std::string::npos);
  EXPECT_EQ(listed.output.find("config"), std::string::npos);

  // In the archive's own folder, stale temporary files are not taken: the run
  // would overwrite them while reading them.
  fs::remove(huge);
  folder.write("data/$atom.hdf", "stale header");
  kavrelcresult inside = runkavrelc(folder.path() / "data", {"-nc", "new.kvz", "."});
  EXPECT_EQ(inside.status, 0) << inside.output;
  kavrelcresult insidelist = runkavrelc(folder.path() / "data", {"-v", "-d", "new.kvz"});
  EXPECT_NE(insidelist.output.find("Files                   :\t2\n"), std::string::npos) << insidelist.output;
  EXPECT_EQ(insidelist.output.find("$atom"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder.path() / "data" / "$atom.tmp"));
}

TEST(createroad, fileWhoseStoredPathWouldNotFitIsSkipped) {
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
