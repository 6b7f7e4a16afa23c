// The create road's own rules: stored names and paths, duplicates, and the
// "-SEL" policy.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "archive/contenthash.h"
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

// Identity of each file as findduplicates leaves it with `workers`, for
// files of the given contents (none: a file of `size` bytes that cannot be
// read).
std::vector<std::uint32_t> identitiesof(const std::vector<std::optional<std::string>>& contents, std::uint32_t size,
                                        unsigned workers) {
  silenthost quiet;
  tempfolder folder;
  fileslots table;
  inputfiles inputs;
  const std::uint32_t root = inputs.addroot(folder.path().string());
  for (std::size_t k = 0; k < contents.size(); ++k) {
    std::string name = std::to_string(k);
    if (contents[k]) folder.write(name, *contents[k]);
    fileentry entry;
    entry.filesize = contents[k] ? static_cast<std::uint32_t>(contents[k]->size()) : size;
    table.add(entry);
    inputs.add(root, name, folder / name, statusof(folder / name).value_or(filestatus{}));
  }
  std::optional<workcrew> crew;
  if (workers > 1) crew.emplace(workers, 2 * std::size_t{workers});
  findduplicates(table, inputs, quiet, crew ? &*crew : nullptr);
  std::vector<std::uint32_t> result;
  for (const fileentry& entry : table.entries()) result.push_back(entry.identity);
  return result;
}

std::vector<std::uint32_t> identities(const std::vector<const char*>& contents, std::uint32_t size,
                                      unsigned workers) {
  std::vector<std::optional<std::string>> files;
  for (const char* content : contents)
    files.push_back(content == nullptr ? std::nullopt : std::optional<std::string>(std::string(content, size)));
  return identitiesof(files, size, workers);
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
  for (const duplicatecase& c : cases)
    for (unsigned workers : {1u, 3u})
      EXPECT_EQ(identities(c.contents, c.size, workers), c.identities) << c.name << ", " << workers << " workers";
}

// Many files, small and large, more small ones than their content is kept
// for, copies far apart: the copies found by content, whatever the workers.
TEST(CreateRoad, DuplicatesAreTheSameForAnyNumberOfWorkers) {
  std::vector<std::optional<std::string>> files;
  std::vector<std::uint32_t> expected;
  std::map<std::string, std::uint32_t> firsts;
  for (std::uint32_t k = 0; k < 400; ++k) {
    // 60000-byte files (small) 12 MB in all; 70000-byte ones read as streams.
    const std::size_t size = k % 3 == 0 ? 300 : k % 3 == 1 ? 60000 : 70000;
    std::string content(size, static_cast<char>('a' + k % 7));
    content[size / 2] = static_cast<char>(k % 11);  // 77 contents of each size
    files.push_back(content);
    auto [first, isnew] = firsts.emplace(content, k);
    expected.push_back(isnew ? 400 + 2 : first->second);
  }
  for (unsigned workers : {1u, 4u}) EXPECT_EQ(identitiesof(files, 0, workers), expected) << workers << " workers";
}

// A small file's hash is taken of its bytes at hand, a large one's as it
// streams past in pieces: the two agree, so copies are found either way.
TEST(CreateRoad, HashOfBytesAtHandIsTheHashOfTheSameBytesInPieces) {
  for (std::size_t size : {0u, 1u, 63u, 240u, 4096u, 65536u, 100001u}) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<std::uint8_t>(k * 131 + k / 7);
    contenthash pieces;
    for (std::size_t at = 0; at < size; at += 1000)
      pieces.add(std::span<const std::uint8_t>(bytes).subspan(at, std::min<std::size_t>(1000, size - at)));
    EXPECT_EQ(hashofbytes(bytes), pieces.value()) << size;
  }
}
