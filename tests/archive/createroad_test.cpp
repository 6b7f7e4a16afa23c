// The create road's own rules: stored names and paths, duplicates, and the
// "-SEL" policy.
#include <gtest/gtest.h>

#include <tuple>

#include "archive/createroad.h"
#include "archive/inputfiles.h"
#include "support/silenthost.h"
#include "support/tempfolder.h"

TEST(CreateRoad, StoredPathsAreRelativeToTheFolderBothShare) {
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

TEST(CreateRoad, NamesOfFilesGivenOnTheCommandLine) {
  EXPECT_EQ(entryname("/data/arc", "a.txt", "/data/arc"), "a.txt");
  EXPECT_EQ(entryname("/data/arc/sub", "a.txt", "/data/arc"), "sub\\a.txt");
  EXPECT_EQ(entryname("/data/arc/sub/deep", "a.txt", "/data/arc"), "sub\\deep\\a.txt");
  EXPECT_EQ(entryname("/elsewhere", "a.txt", "/data/arc"), "a.txt");
  EXPECT_EQ(entryname("/data/arcade", "a.txt", "/data/arc"), "a.txt");
}

TEST(CreateRoad, SelectivePolicyByClassAndSize) {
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
    fileentry entry;
    entry.mode = 1;
    entry.flags = 0x0E;
    entry.filetype = c.type;
    entry.filesize = c.size;
    selectmethod(entry);
    EXPECT_EQ(entry.mode, c.mode) << c.type << " " << c.size;
    EXPECT_EQ(entry.flags, c.flags) << c.type << " " << c.size;
  }
}

// Identity of each file as findduplicates leaves it, for files of the
// given contents (nullptr: a file that cannot be read).
std::vector<std::uint32_t> identities(const std::vector<const char*>& contents, std::uint32_t size) {
  silenthost quiet;
  tempfolder folder;
  fileslots table;
  inputfiles inputs;
  const std::uint32_t root = inputs.addroot(folder.path().string());
  for (std::size_t k = 0; k < contents.size(); ++k) {
    std::string name = std::to_string(k);
    if (contents[k] != nullptr) folder.write(name, std::string(contents[k], size));
    fileentry entry;
    entry.filesize = size;
    table.add(entry);
    inputs.add(root, name, folder / name, statusof(folder / name).value_or(filestatus{}));
  }
  findduplicates(table, inputs, quiet);
  std::vector<std::uint32_t> result;
  for (const fileentry& entry : table.entries()) result.push_back(entry.identity);
  return result;
}

TEST(CreateRoad, DuplicatesAreFilesOfEqualContentNotJustEqualSize) {
  struct duplicatecase {
    const char* name;
    std::vector<const char*> contents;
    std::uint32_t size;
    std::vector<std::uint32_t> identities;  // stored: files + 2
  };
  const duplicatecase cases[] = {
      {"equal size, other bytes", {"aaaaa", "bbbbb"}, 5, {4, 4}},
      {"differ in the last byte only", {"abcdx", "abcdy", "abcdx"}, 5, {5, 5, 0}},
      {"every copy points at the first", {"same!", "same!", "same!"}, 5, {5, 0, 0}},
      {"copies of two contents interleaved", {"one..", "two..", "one..", "two.."}, 5, {6, 6, 0, 1}},
      {"empty files are all one", {"", "", ""}, 0, {5, 0, 0}},
      {"an unreadable file is never a copy", {nullptr, "xxxxx", nullptr, "xxxxx"}, 5, {6, 6, 6, 1}},
  };
  for (const duplicatecase& c : cases) EXPECT_EQ(identities(c.contents, c.size), c.identities) << c.name;
}
