// The benchmark's generated workloads: what they hold, that the engine
// codes their texts as text and their binaries as binary, and that they are
// the same bytes on every machine, so that figures from runs on different
// machines and days compare (a change of the generators changes the
// recorded checksums).
#include "bench/workloads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "bench/codecs.h"
#include "support/checksum.h"
#include "support/tempfolder.h"

namespace fs = std::filesystem;

namespace {

// Every file below `root` by relative path, with its content.
std::map<std::string, std::string> filesof(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& item : fs::recursive_directory_iterator(root))
    if (item.is_regular_file()) files[fs::relative(item.path(), root).string()] = tempfolder::readfile(item.path());
  return files;
}

// The first byte of the engine's normal coding of `content`: 1 when its
// pre-scan took the bytes for text, 0 for binary.
int textflagof(const std::string& content) {
  static const std::vector<codec> coders = benchmarkcodecs();
  const codec& engine = *std::ranges::find(coders, "kavrel", &codec::name);
  const bytes input(content.begin(), content.end());
  bytes output(packedcapacity(input.size()));
  EXPECT_GT(engine.compress(input, output), 0u);
  return output[0];
}

std::string extensionof(const std::string& name) { return fs::path(name).extension().string(); }

}  // namespace

// Each workload's files, the engine's view of their kind, and a checksum of
// every file's path and content in path order.
TEST(Workloads, HoldTheirFilesTheSameOnEveryMachineTextsAndBinariesAsTheEngineTellsThem) {
  struct holding {
    workload kind;
    workloadsizes sizes;
    std::size_t files;
    std::size_t filesize;
    std::uint64_t checksum;
  };
  const holding cases[] = {
      {workload::small, {}, 16, 1 << 20, 0x254527AD03CD0A37},
      {workload::large, {.largefiles = 3, .largemib = 2}, 3, 2 << 20, 0xA0553E8AD61146E3},
      {workload::text, {.textmib = 2}, 1, 2 << 20, 0xD15040937293943A},
  };
  for (const holding& c : cases) {
    SCOPED_TRACE(nameof(c.kind));
    tempfolder work;
    makeworkload(c.kind, c.sizes, work.path() / "made");
    const auto files = filesof(work.path() / "made");
    ASSERT_EQ(files.size(), c.files);
    std::size_t texts = 0;
    std::string all;
    for (const auto& [name, content] : files) {
      SCOPED_TRACE(name);
      EXPECT_EQ(content.size(), c.filesize);
      const bool text = extensionof(name) == ".txt";
      texts += text;
      // The pre-scan reads the first MiB, a section of one kind; its first
      // 64 KiB already show the kind (16 KiB are too few for some binaries).
      EXPECT_EQ(textflagof(content.substr(0, 65536)), text ? 1 : 0);
      all += name + '\0' + content;
    }
    EXPECT_EQ(texts, (c.files + 1) / 2);
    EXPECT_EQ(fnv1a64(all), c.checksum) << std::hex << fnv1a64(all);
  }
}

TEST(Workloads, TinyFilesAreAllDifferentOfFiftyToFiveHundredBytesAHundredToAFolder) {
  tempfolder work;
  makeworkload(workload::tiny, {.tinyfiles = 1000}, work.path() / "tiny");
  const auto files = filesof(work.path() / "tiny");
  ASSERT_EQ(files.size(), 1000u);
  std::set<std::string> contents, folders;
  std::map<std::string, int> extensions;
  std::string all;
  for (const auto& [name, content] : files) {
    EXPECT_GE(content.size(), 50u) << name;
    EXPECT_LE(content.size(), 500u) << name;
    contents.insert(content);
    folders.insert(fs::path(name).parent_path().string());
    ++extensions[extensionof(name)];
    all += name + '\0' + content;
  }
  EXPECT_EQ(contents.size(), files.size());
  EXPECT_EQ(folders.size(), 10u);
  EXPECT_EQ(extensions, (std::map<std::string, int>{{".bin", 250}, {".csv", 250}, {".txt", 500}}));
  EXPECT_EQ(fnv1a64(all), 0x135F1C1BE694D251u) << std::hex << fnv1a64(all);
}
