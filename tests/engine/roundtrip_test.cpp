// Compress then decompress, byte for byte: every block-coding flag set at
// the sizes around block boundaries and on the corpus, with and without a
// key; the default path on data that is not text-like; and coded blocks from
// the test methods mixed with runs, through the window upkeep of both sides.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "codertesting.h"
#include "testmethods.h"

namespace {

class RoundTrip : public codertest {};

const codingflags blockflagsets[] = {c1, m1, c1m1, d1m1};
const packsettings keysettings[] = {{}, {.protect = true, .key = 0x9D}};

void expectroundtrip(const bytes& data, codingflags flags, packsettings settings, const std::string& what,
                     const kavrelmethods* compressors = nullptr, const dekavrelmethods* decompressors = nullptr) {
  bytes stream = compressed(data, flags, settings, nullptr, compressors);
  decoded back = decompressed(stream, flags, static_cast<std::uint32_t>(data.size()), settings, nullptr,
                              decompressors);
  EXPECT_EQ(back.result, status::ok) << what << " " << flagsname(flags) << " key " << settings.protect;
  EXPECT_TRUE(back.data == data) << what << " " << flagsname(flags) << " key " << settings.protect;
}

bytes filebytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::filesystem::path> corpusfiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(KAVREL_CORPUS_DIR))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(RoundTrip, BlockCodingAtSizesAroundBlockBoundaries) {
  for (std::size_t size : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 65535u, 65536u, 65537u})
    for (codingflags flags : blockflagsets)
      for (const packsettings& settings : keysettings)
        expectroundtrip(randombytes(size, static_cast<std::uint32_t>(size)), flags, settings,
                        "size " + std::to_string(size));
}

TEST_F(RoundTrip, BlockCodingOnTheCorpus) {
  std::vector<std::filesystem::path> files = corpusfiles();
  ASSERT_FALSE(files.empty());
  for (const std::filesystem::path& path : files) {
    bytes data = filebytes(path);
    for (codingflags flags : blockflagsets)
      for (const packsettings& settings : keysettings) expectroundtrip(data, flags, settings, path.filename());
  }
}

TEST_F(RoundTrip, DefaultPathOnDataThatIsNotText) {
  bytes random = randombytes(200000, 21);
  ASSERT_EQ(compressed(random, noflags)[0], 0);
  for (std::uint32_t window : {64u, 100u, 16384u, 65536u})
    for (const packsettings& settings : keysettings) {
      packsettings windowed = settings;
      windowed.window = window;
      expectroundtrip(random, noflags, windowed, "random, window " + std::to_string(window));
    }
}

// The pre-scan finds even the corpus binaries text-like: the default path
// hands them to the text coder, and the entry must come back all the same.
TEST_F(RoundTrip, DefaultPathOnTheCorpusBinaries) {
  const std::pair<const char*, packsettings> files[] = {
      {"kennedy.xls", keysettings[0]}, {"ptt5", keysettings[1]}, {"sum", keysettings[1]}};
  for (const auto& [name, settings] : files) {
    bytes data = filebytes(std::filesystem::path(KAVREL_CORPUS_DIR) / name);
    ASSERT_FALSE(data.empty()) << name;
    expectroundtrip(data, noflags, settings, name);
  }
}

// Runs, coded blocks after runs and after coded blocks, runs that begin after
// a block ending in 0xFF, and tails.
bytes mixeddata(std::uint32_t seed) {
  bytes data;
  std::uint32_t state = seed;
  for (int piece = 0; piece < 400; ++piece) {
    state = state * 1103515245 + 12345;
    std::uint32_t kind = (state >> 16) % 4;
    if (kind == 0) {
      data.insert(data.end(), 64, static_cast<std::uint8_t>(state >> 8));
    } else if (kind == 1) {
      data.insert(data.end(), 64, 0xFF);
    } else {
      bytes random = randombytes(64 * ((state >> 20) % 9 + 1), state);
      if (kind == 3) random[0] &= 0x07;  // codable by the grid slot when few blocks pend
      data.insert(data.end(), random.begin(), random.end());
    }
  }
  bytes tail = randombytes(seed % 64, seed);
  data.insert(data.end(), tail.begin(), tail.end());
  return data;
}

TEST_F(RoundTrip, CodedBlocksMixedWithRunsInEveryFraming) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    bytes data = mixeddata(seed);
    for (codingflags flags : {noflags, c1, m1, c1m1})
      for (const packsettings& settings : keysettings)
        for (std::uint32_t window : {64u, 100u, 16384u}) {
          packsettings windowed = settings;
          windowed.window = window;
          expectroundtrip(data, flags, windowed, "mixed " + std::to_string(seed), &testmethods::compressors,
                          &testmethods::decompressors);
        }
  }
}

TEST_F(RoundTrip, OneCompressorForManyFiles) {
  kavrel compressor;
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    bytes data = randombytes(seed * 300 + seed, seed);
    codingflags flags = seed % 2 ? c1 : m1;
    bytes stream = compressed(data, flags, {}, &compressor);
    decoded back = decompressed(stream, flags, static_cast<std::uint32_t>(data.size()));
    EXPECT_TRUE(back.data == data) << seed;
  }
}

}  // namespace
