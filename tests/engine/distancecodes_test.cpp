// Match distance codes: the width by window size, known codes at every class
// boundary worked by hand, the raw form of large windows in early blocks,
// and every distance read back as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codertesting.h"
#include "engine/distancecodes.h"
#include "engine/matchesmodel.h"

namespace {

// Writes the code's length bits, most significant first; a length of 0 gives "". The i-- > 0 form
// stops at 0 without wrapping the unsigned counter.
std::string bitsof(distancecode code) {
  std::string text;
  for (std::uint32_t i = code.length; i-- > 0;) text += ((code.bits >> i) & 1) ? '1' : '0';
  return text;
}

// Prefix, then value in width bits, most significant first: ("00", 63, 6) gives "00111111".
std::string bitsof(const std::string& prefix, std::uint32_t value, std::uint32_t width) {
  std::string text = prefix;
  for (std::uint32_t i = width; i-- > 0;) text += ((value >> i) & 1) ? '1' : '0';
  return text;
}

// Reads the bits of one code back, counting how many the decoder took.
struct codereader {
  distancecode code;
  std::uint32_t taken = 0;
  std::uint32_t operator()(std::uint32_t n) {
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < n; ++i, ++taken) {
      std::uint32_t bit = taken < code.length ? (code.bits >> (code.length - 1 - taken)) & 1 : 0;
      value = value << 1 | bit;
    }
    return value;
  }
};

TEST(DistanceCodes, WidthFollowsTheWindowSize) {
  // Width is the bits needed for window - 1, never below 8: 256 needs 8, 257 needs 9, and 65536
  // needs 16.
  const std::pair<std::uint32_t, std::uint32_t> widths[] = {
      {1, 8},      {64, 8},     {256, 8},    {257, 9},    {512, 9},    {513, 10},   {1024, 10},
      {1025, 11},  {2048, 11},  {2049, 12},  {4096, 12},  {4097, 13},  {8192, 13},  {8193, 14},
      {16384, 14}, {16385, 15}, {32768, 15}, {32769, 16}, {65536, 16},
  };
  for (auto [window, width] : widths) EXPECT_EQ(distancewidth(window), width) << window;
}

TEST(DistanceCodes, ClassBoundariesOfTheDefaultWindow) {
  struct knowncode {
    std::uint32_t distance;
    std::string bits;
  };
  // The classes of a 16384 window: '00'+6 bits for 1 to 64, '01'+10 for 65 to 1088, '10'+12 for
  // 1089 to 5184, '110'+12 for 5185 to 9280, '111'+13 above; each value counts from its class
  // start, as 16383 - 9281 = 7102.
  const knowncode codes[] = {
      {1, "00000000"},
      {64, bitsof("00", 63, 6)},
      {65, bitsof("01", 0, 10)},
      {1088, bitsof("01", 1023, 10)},
      {1089, bitsof("10", 0, 12)},
      {5184, bitsof("10", 4095, 12)},
      {5185, bitsof("110", 0, 12)},
      {9280, bitsof("110", 4095, 12)},
      {9281, bitsof("111", 0, 13)},
      {16383, bitsof("111", 7102, 13)},
  };
  // Blocks on both sides of 512 must give the same code at this window.
  for (const knowncode& known : codes)
    for (std::uint32_t block : {1u, 512u, 513u, 100000u}) {
      distancecode code = encodedistance(known.distance, 16384, block);
      EXPECT_EQ(bitsof(code), known.bits) << known.distance << " block " << block;
      EXPECT_EQ(code.length, known.bits.size());
    }
}

TEST(DistanceCodes, LargeWindowsTakeFifteenPlainBitsUpToBlock512) {
  // Windows above 32768 write every distance as 15 plain bits up to block 512; from 513 on the
  // class codes apply, with wider classes.
  for (std::uint32_t window : {32769u, 65536u}) {
    for (std::uint32_t distance : {1u, 64u, 1089u, 32767u}) {
      EXPECT_EQ(bitsof(encodedistance(distance, window, 1)), bitsof("", distance, 15));
      EXPECT_EQ(bitsof(encodedistance(distance, window, 512)), bitsof("", distance, 15));
    }
    EXPECT_EQ(bitsof(encodedistance(64, window, 513)), bitsof("00", 63, 6));
    EXPECT_EQ(bitsof(encodedistance(1089, window, 513)), bitsof("10", 0, 14));
  }
  // W = 65536 from block 513: w = 16, Q = 16384; the last class reaches 18 bits.
  EXPECT_EQ(bitsof(encodedistance(17472, 65536, 513)), bitsof("10", 16383, 14));
  EXPECT_EQ(bitsof(encodedistance(17473, 65536, 513)), bitsof("110", 0, 14));
  EXPECT_EQ(bitsof(encodedistance(33856, 65536, 513)), bitsof("110", 16383, 14));
  // The last class starts at 33857, so 33858 is 1 and 65535 is 31678.
  EXPECT_EQ(bitsof(encodedistance(33858, 65536, 513)), bitsof("111", 1, 15));
  EXPECT_EQ(bitsof(encodedistance(65535, 65536, 513)), bitsof("111", 65535 - 33857, 15));
  // The cap is 16 from block 513 on: a window of 32768 (w = 15) never takes the raw form.
  EXPECT_EQ(bitsof(encodedistance(64, 32768, 1)), bitsof("00", 63, 6));
}

TEST(DistanceCodes, SmallWindowsUseOnlyTheTwoShortClasses) {
  // A 300-byte window is 9 bits wide; each distance takes 8 bits up to 64 and 12 bits beyond.
  EXPECT_EQ(distancewidth(300), 9u);
  for (std::uint32_t distance = 1; distance < 300; ++distance)
    EXPECT_EQ(encodedistance(distance, 300, 1).length, distance <= 64 ? 8u : 12u) << distance;
  // Near matches reach 63 bytes back even in a window of 64.
  EXPECT_EQ(bitsof(encodedistance(63, 64, 1)), bitsof("00", 62, 6));
}

TEST(DistanceCodes, EveryDistanceReadsBackAsWritten) {
  const std::uint32_t windows[] = {64, 100, 300, 1088, 1089, 2000, 4096, 16384, 20000, 32768, 40000, 65536};
  for (std::uint32_t window : windows)
    for (std::uint32_t block : {1u, 512u, 513u}) {
      // The last distance tried is rawdistancelimit in the raw form, else window - 1 but at least
      // 63, so a 64-byte window still checks 1 to 63.
      std::uint32_t last = rawdistances(window, block) ? rawdistancelimit : std::max(window - 1, 63u);
      for (std::uint32_t distance = 1; distance <= last; ++distance) {
        distancecode code = encodedistance(distance, window, block);
        // Each code must fit its length, decode back to the distance and take exactly length bits.
        ASSERT_LT(code.bits, 1u << code.length) << window << " " << distance;
        codereader reader{code};
        ASSERT_EQ(decodedistance(reader, window, block), distance) << window << " block " << block;
        ASSERT_EQ(reader.taken, code.length) << window << " " << distance;
      }
    }
}

TEST(DistanceCodes, MatchesModelCodesWithTheWindowAndBlockNumber) {
  matchesencoder matches;
  // At 65536 from block 513, 1089 costs 16 bits ('10' plus 14); at block 512 it is 15 plain bits.
  // distancecost leaves its length in distancecodelength.
  EXPECT_EQ(matches.distancecost(1089, 65536, 513), 16u);
  EXPECT_EQ(matches.distancecodelength, 16u);
  EXPECT_EQ(matches.distancecost(1089, 65536, 512), 15u);
  codebits code;
  EXPECT_EQ(matches.putdistance(5, 65536, 512, code), 15u);
  EXPECT_EQ(code.length(), 15u);
  // putdistance writes the 15 plain bits of 5 most significant first, so bit i holds bit 14 - i.
  for (std::uint32_t i = 0; i < 15; ++i) EXPECT_EQ(code.bit(i), (5u >> (14 - i)) & 1) << i;
}

}  // namespace
