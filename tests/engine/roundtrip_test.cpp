// Compress then decompress, byte for byte: every block-coding flag set at
// the sizes around block boundaries and on the corpus when it is there,
// with and without a key; the default path on data that is not text-like;
// and coded blocks from the test methods mixed with runs, through the
// window upkeep of both sides.
#include <gtest/gtest.h>

#include <cctype>

#include "codertesting.h"
#include "support/corpus.h"
#include "testmethods.h"

namespace {

class RoundTrip : public codertest {};

const codingflags blockflagsets[] = {c1, m1, c1m1, d1m1};
const packsettings keysettings[] = {{}, {.protect = true, .key = 0x9D}};

void expectroundtrip(const bytes& data, codingflags flags, packsettings settings, const std::string& what,
                     kavrelmethods* compressors = nullptr, dekavrelmethods* decompressors = nullptr) {
  bytes stream = compressed(data, flags, settings, nullptr, compressors);
  decoded back = decompressed(stream, flags, static_cast<std::uint32_t>(data.size()), settings, nullptr,
                              decompressors);
  EXPECT_EQ(back.result, status::ok) << what << " " << flagsname(flags) << " key " << settings.protect;
  EXPECT_TRUE(back.data == data) << what << " " << flagsname(flags) << " key " << settings.protect;
}

TEST_F(RoundTrip, BlockCodingAtSizesAroundBlockBoundaries) {
  for (std::size_t size : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 65535u, 65536u, 65537u})
    for (codingflags flags : blockflagsets)
      for (const packsettings& settings : keysettings)
        expectroundtrip(randombytes(size, static_cast<std::uint32_t>(size)), flags, settings,
                        "size " + std::to_string(size));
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
  if (!corpuspresent()) GTEST_SKIP() << "no corpus beside the project";
  const std::pair<const char*, packsettings> files[] = {
      {"kennedy.xls", keysettings[0]}, {"ptt5", keysettings[1]}, {"sum", keysettings[1]}};
  for (const auto& [name, settings] : files) {
    bytes data = corpusfile(name);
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

// The extended round trip: each corpus file in each block-coding flag set,
// with and without a key, one test each so that they run side by side.
struct corpuscoding {
  std::string file;
  codingflags flags;
};

void PrintTo(const corpuscoding& coding, std::ostream* out) { *out << coding.file << " " << flagsname(coding.flags); }

class CorpusRoundTrip : public codertest, public ::testing::WithParamInterface<corpuscoding> {};

TEST_P(CorpusRoundTrip, BlockCodingRestoresTheFile) {
  if (!corpuspresent()) GTEST_SKIP() << "no corpus beside the project";
  const bytes data = corpusfile(GetParam().file);
  ASSERT_FALSE(data.empty()) << GetParam().file;
  for (const packsettings& settings : keysettings) expectroundtrip(data, GetParam().flags, settings, GetParam().file);
}

std::vector<corpuscoding> corpuscodings() {
  std::vector<corpuscoding> codings;
  for (const std::string& file : canterburynames)
    for (codingflags flags : blockflagsets) codings.push_back({file, flags});
  return codings;
}

// "alice29.txt" with "-c1 -m1" gives alice29txt_c1_m1.
std::string codingname(const ::testing::TestParamInfo<corpuscoding>& info) {
  std::string name;
  for (char c : info.param.file + " " + flagsname(info.param.flags)) {
    if (std::isalnum(static_cast<unsigned char>(c)))
      name += c;
    else if (c == ' ' && !name.empty() && name.back() != '_')
      name += '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

INSTANTIATE_TEST_SUITE_P(Canterbury, CorpusRoundTrip, ::testing::ValuesIn(corpuscodings()), codingname);

}  // namespace
