// The runs model: marks, exact costs and codes worked by hand, the run
// continuation against the input, the decoder on hand-made and damaged
// streams, and round trips through both drivers with only the runs model
// coding.
#include <gtest/gtest.h>

#include "engine/runsliterals.h"
#include "runstesting.h"
#include "support/corpus.h"

namespace {

using runstesting::bitstring;
using runstesting::blockcoder;
using runstesting::filler;
using runstesting::fillerblock;

// The fixture adds nothing to codertest. The tests use its recorder and the compressed and
// decompressed helpers.
class RunsModel : public codertest {};

bytes concat(std::initializer_list<bytes> parts) {
  bytes all;
  for (const bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Copies the 64 marks so whole blocks compare at once. As stepbystepmarks reads them: 0 is a
// literal, 3 and 4 a same-byte run, 5 and 6 an ascending run, 7 and 8 a descending run, 13 and 14
// the frequent-byte set, and 15 and 16 the small-value set. The first number of each pair marks
// the first position.
std::vector<std::uint8_t> marksof(const runsencoder& runs) { return {runs.runmarks, runs.runmarks + 64}; }

// ---- Marks and codes worked by hand ----

TEST_F(RunsModel, SixtyFourEqualBytesAreOneRunOfThirtyBits) {
  // Length 64 goes as "11" plus six bits of 64 - 6 = 58.
  blockcoder block(bytes(64, 0x41));
  std::string expected = bitstring()
                             .put("0 0")         // selector, variant bit
                             .put("10")          // one run
                             .put("0")           // same-byte
                             .put(0, 6)          // at 0
                             .put(0x41, 8)       // its byte
                             .put("11").put(58, 6)  // length 64
                             .put("0 0")         // no sets
                             .put("0")           // no continuation
                             .text;
  EXPECT_EQ(block.code(), expected);
  EXPECT_EQ(expected.size(), 30u);
  // Nothing follows the block, so nothing is read ahead and the input stays at 0.
  EXPECT_EQ(block.continuation.readahead, 0u);
  EXPECT_EQ(block.inputposition(), 0u);
}

TEST_F(RunsModel, AscendingBlockHasNoContinuationField) {
  bytes data(64);
  for (std::uint32_t i = 0; i < 64; ++i) data[i] = static_cast<std::uint8_t>(i);
  blockcoder block(data);
  // After "00" comes "10" for one run and "10" for the ascending kind at 0 from byte 0. No
  // continuation bit follows.
  EXPECT_EQ(block.code(), bitstring().put("00 10 10").put(0, 6).put(0, 8).put("11").put(58, 6).put("0 0").text);
  // 5 starts the ascending run, and each later position carries 6.
  std::vector<std::uint8_t> marks(64, 6);
  marks[0] = 5;
  EXPECT_EQ(marksof(block.runs), marks);
}

TEST_F(RunsModel, DescendingRunsStopAtZero) {
  bytes data(64);
  for (std::uint32_t i = 0; i < 64; ++i) data[i] = static_cast<std::uint8_t>(i < 10 ? 9 - i : 200 - (i - 10));
  blockcoder block(data);
  // 9..0 (length 10), then 200..147 (length 54): "11" kind each.
  EXPECT_EQ(block.code(), bitstring()
                              .put("00 1100")
                              .put("11").put(0, 6).put(9, 8).put("11").put(4, 6)
                              .put("11").put(10, 6).put(200, 8).put("11").put(48, 6)
                              .put("0 0")
                              .text);
}

TEST_F(RunsModel, AscendingRunStopsAtTwoHundredFiftyFive) {
  // 250..255, 0..3, then 100 and 200 in turn: 100 is the frequent byte (27
  // times, the lower of two equal counts, as a bitmap) and the 27 bytes 200
  // are a one-value list.
  bytes data = {250, 251, 252, 253, 254, 255, 0, 1, 2, 3};
  while (data.size() < 64) data.push_back(data.size() % 2 ? 200 : 100);
  blockcoder block(data);
  bitstring expected;
  expected.put("0 1")  // the value list announced
      .put("1100")
      .put("10").put(0, 6).put(250, 8).put("11").put(0, 6)
      .put("10").put(6, 6).put(0, 8).put("0")
      .put("1").put(100, 8).put("1").repeat("10", 27)
      .put("0")
      .put(0, 4).put(200, 8);
  // The first run goes 250..255 as "11" and 0 (length 6), the second 0..3 with "0" (length 4).
  // Then "1" and 100 open the frequent set, and "1" selects the bitmap, whose 54 bits cover only
  // positions 10..63 outside the runs. "0" means no small set, and the list is count 0 with the
  // value 200 and no index bits.
  EXPECT_EQ(block.code(), expected.text);
  EXPECT_EQ(expected.text.size(), 124u);
  // Two runs means the ascending run stops at 255 and does not wrap on to 0.
  EXPECT_EQ(block.runs.runcount, 2u);
  EXPECT_EQ(block.runs.literals.literalvariant, listedliterals);
}

TEST_F(RunsModel, ThreeEqualBytesAreNoRunFourAre) {
  bytes data = fillerblock();
  std::fill(data.begin() + 5, data.begin() + 8, 0x07);    // three
  std::fill(data.begin() + 20, data.begin() + 24, 0x08);  // four
  blockcoder block(data);
  block.cost();
  // Only the four 0x08 bytes are marked, 3 then 4s. The three 0x07 stay 0.
  std::vector<std::uint8_t> marks(64, 0);
  marks[20] = 3;
  marks[21] = marks[22] = marks[23] = 4;
  EXPECT_EQ(marksof(block.runs), marks);
  EXPECT_EQ(block.runs.runcount, 1u);
}

TEST_F(RunsModel, SameByteRunsComeBeforeSlopes) {
  // 5 6 7 8 8 8 8 9: the equal bytes take 8 8 8 8, so 5 6 7 8 is no run.
  bytes data = fillerblock();
  const bytes piece = {5, 6, 7, 8, 8, 8, 8, 9};
  std::copy(piece.begin(), piece.end(), data.begin() + 30);
  blockcoder block(data);
  block.cost();
  std::vector<std::uint8_t> marks(64, 0);
  // The equal bytes 8 8 8 8 at 33..36 are marked first. 5 6 7 at 30..32 cannot take the marked 8
  // and is only three long, and 9 at 37 follows a marked byte.
  marks[33] = 3;
  marks[34] = marks[35] = marks[36] = 4;
  EXPECT_EQ(marksof(block.runs), marks);
}

// A value placed at the given positions of the filler block.
bytes placed(std::uint8_t value, std::initializer_list<std::uint32_t> positions) {
  bytes data = fillerblock();
  for (std::uint32_t p : positions) data[p] = value;
  return data;
}

TEST_F(RunsModel, FrequentByteOfEightGoesAsPositionPairs) {
  bytes data = placed(0xAA, {0, 1, 10, 20, 30, 40, 62, 63});
  blockcoder block(data);
  bitstring expected;
  // "1" and 0xAA open the frequent set, and "0" selects position pairs with count code "0 00".
  // Each pair (p, q) goes in 11 bits as 1 + 63p - p(p-1)/2 - 1 + (q - p): (0,1) → 1, (10,20) →
  // 595, (30,40) → 1465, (62,63) → 2016, the largest of the 2016 pairs.
  expected.put("0 0 0")
      .put("1").put(0xAA, 8).put("0").put("0 00")
      .put(1, 11).put(595, 11).put(1465, 11).put(2016, 11)
      .put("0");
  // After the "0" of no small set, this "0" is the plain literal flag.
  expected.put("0");
  for (std::uint32_t i = 0; i < 64; ++i)
    if (data[i] != 0xAA) expected.put(data[i], 8);
  EXPECT_EQ(block.code(), expected.text);
  EXPECT_EQ(block.runs.literals.literalvariant, plainliterals);
}

TEST_F(RunsModel, FrequentByteListCountsAndOddLastPosition) {
  // 19 positions: count code "1" + 3 bits 7, nine pairs, the last in 6 bits.
  std::vector<std::uint32_t> positions;
  for (std::uint32_t p = 0; p < 19; ++p) positions.push_back(3 * p);
  bytes data = fillerblock();
  for (std::uint32_t p : positions) data[p] = 0xE1;
  blockcoder block(data);
  std::string code = block.code();
  bitstring expected;
  expected.put("0 0 0 1").put(0xE1, 8).put("0 1 111");
  for (std::size_t j = 0; j + 1 < positions.size(); j += 2) {
    std::uint32_t p = positions[j], q = positions[j + 1];
    // The same pair formula: for example, positions 0 and 3 give 1 - 1 + 3 = 3.
    expected.put(1 + 63 * p - p * (p - 1) / 2 - 1 + (q - p), 11);
  }
  // Nineteen positions leave the last one, 54, unpaired, and it goes alone in 6 bits.
  expected.put(54, 6);
  EXPECT_EQ(code.substr(0, expected.text.size()), expected.text);
  EXPECT_EQ(code.substr(expected.text.size(), 1), "0");  // no small-value set
}

TEST_F(RunsModel, FrequentByteOfTwentyGoesAsABitmapOutsideTheRuns) {
  std::vector<std::uint32_t> positions;
  for (std::uint32_t p = 4; p < 64; p += 3)
    if (positions.size() < 20) positions.push_back(p);
  bytes data = fillerblock();
  std::fill(data.begin(), data.begin() + 4, 0x33);  // a run at 0..3
  for (std::uint32_t p : positions) data[p] = 0xC0;
  blockcoder block(data);
  std::string code = block.code();
  bitstring expected;
  // One same-byte run of 0x33 at 0 with length code "0" (4).
  expected.put("0 0 10").put("0").put(0, 6).put(0x33, 8).put("0");
  expected.put("1").put(0xC0, 8).put("1");
  // The bitmap skips the run's positions 0..3, so it has 60 bits.
  for (std::uint32_t i = 4; i < 64; ++i) expected.put(data[i] == 0xC0 ? "1" : "0");
  expected.put("0");
  EXPECT_EQ(code.substr(0, expected.text.size()), expected.text);
}

TEST_F(RunsModel, EqualHighestCountsTakeTheLowerValue) {
  bytes data = fillerblock();
  // 0xF0 and 0xE0 both appear nine times. The first 0xF0 is at 2 and the first 0xE0 at 5.
  for (std::uint32_t p = 0; p < 9; ++p) data[2 + 6 * p] = 0xF0;
  for (std::uint32_t p = 0; p < 9; ++p) data[5 + 6 * p] = 0xE0;
  blockcoder block(data);
  block.cost();
  // frequentset counts positions marked 13, so it is 1 when a set exists.
  EXPECT_EQ(block.runs.frequentset, 1u);
  // The lower value 0xE0 wins the tie, so position 5 opens the set and position 2 stays a literal.
  EXPECT_EQ(block.runs.runmarks[5], 13);
  EXPECT_EQ(block.runs.runmarks[2], 0);
}

// Blocks of a few values, full of ties and of runs that take positions
// away: the set holds exactly the positions outside runs of the value that
// a plain count of those positions finds most often, the lowest on ties.
TEST_F(RunsModel, FrequentByteIsTheLowestMostCommonValueOutsideRuns) {
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    bytes noise = randombytes(128, seed);
    const std::uint32_t kinds = 2 + seed % 5;
    bytes data(64);
    // Between 2 and 6 values. In two seeds of three they are multiplied by 37 to spread them
    // apart.
    for (std::uint32_t i = 0; i < 64; ++i) data[i] = static_cast<std::uint8_t>(noise[i] % kinds * (seed % 3 == 0 ? 1 : 37));
    // Every fourth seed gets a 9-byte run of data[0], which takes positions away from the count.
    if (seed % 4 == 0) std::fill(data.begin() + noise[64] % 40, data.begin() + noise[64] % 40 + 9, data[0]);
    blockcoder block(data);
    block.cost();
    const std::uint8_t* marks = block.runs.runmarks;
    std::uint32_t counts[256] = {};
    for (std::uint32_t i = 0; i < 64; ++i)
      if (marks[i] < 3 || marks[i] > 8) ++counts[data[i]];
    std::uint32_t value = 0;
    // Strict > keeps the lowest value on equal counts.
    for (std::uint32_t v = 1; v < 256; ++v)
      if (counts[v] > counts[value]) value = v;
    for (std::uint32_t i = 0; i < 64; ++i) {
      bool inset = marks[i] == 13 || marks[i] == 14;
      // A value needs at least 8 positions outside runs to form the set.
      bool expected = counts[value] >= 8 && (marks[i] < 3 || marks[i] > 8) && data[i] == value;
      ASSERT_EQ(inset, expected) << "seed " << seed << " position " << i;
    }
  }
}

TEST_F(RunsModel, SmallValueSetFromTwentyValues) {
  // Digits at 1, 4, ..., 61, then 62: remainders of two, none and one digit.
  for (std::uint32_t count : {19u, 20u, 21u, 22u}) {
    bytes data = fillerblock();
    std::vector<std::uint8_t> digits;
    std::vector<bool> inset(64, false);
    for (std::uint32_t k = 0; k < count; ++k) {
      // Positions 1, 4, ..., 61 for the first 21 digits, then 62 for the 22nd.
      std::uint32_t position = k < 21 ? 1 + 3 * k : 62;
      digits.push_back(static_cast<std::uint8_t>(k * 7 % 10));
      data[position] = digits.back();
      inset[position] = true;
    }
    blockcoder block(data);
    std::string code = block.code();
    if (count < 20) {
      EXPECT_EQ(block.runs.smallset, 0u);
      // Below 20 small values there is no set, and the header reads "0000" then "0" for no small
      // set.
      EXPECT_EQ(code.substr(0, 5), "00000");
      continue;
    }
    bitstring expected;
    expected.put("0 0 0 0 1");
    for (std::uint32_t i = 0; i < 64; ++i) expected.put(inset[i] ? "1" : "0");
    std::uint32_t j = 0;
    // Three digits take 10 bits (at most 999 < 1024), two take 7 (at most 99) and one takes 4. So
    // 20 digits are six triples and a pair, 21 are seven triples, and 22 are seven triples and a
    // single digit.
    for (; j + 3 <= count; j += 3) expected.put(100u * digits[j] + 10u * digits[j + 1] + digits[j + 2], 10);
    if (count - j == 2) expected.put(10u * digits[j] + digits[j + 1], 7);
    if (count - j == 1) expected.put(digits[j], 4);
    EXPECT_EQ(code.substr(0, expected.text.size()), expected.text) << count;
  }
}

TEST_F(RunsModel, SmallValuesNeverTakeTheFrequentBytesPositions) {
  // Thirty 3s: the frequent-byte set takes them all, and no small value is left.
  bytes data = fillerblock();
  // Thirty 3s at the even positions 0..58 are counted as the frequent byte before the small
  // values, so the small set finds none left.
  for (std::uint32_t k = 0; k < 30; ++k) data[2 * k] = 3;
  blockcoder block(data);
  block.cost();
  EXPECT_EQ(block.runs.frequentset, 1u);
  EXPECT_EQ(block.runs.smallset, 0u);
}

// ---- Run continuation ----

struct continuationcase {
  std::uint32_t copies;  // of the last value after the block
  bool differentafter;   // a different byte follows them
  // The expected continuation bits after the block's "0 0".
  std::string field;
  // The copies the coder reads past the block, and so how far the input has moved.
  std::uint32_t readahead;
};

TEST_F(RunsModel, ContinuationCountsAndLeavesTheInputAfterThem) {
  const std::string ones14(14, '1');
  // Fewer than 4 copies give "0". Copies 4..63 go in six bits as copies - 1 (4 → 3, 63 → 62).
  // 111111 escapes to eight bits of copies - 64 (64 → 0, 318 → 254), and fourteen ones escape to
  // 32 bits of copies - 319.
  const continuationcase cases[] = {
      {0, true, "0", 0},
      {3, true, "0", 0},
      {4, true, "1 000011", 4},
      {63, true, "1 111110", 63},
      {64, true, "1 111111 00000000", 64},
      {318, true, "1 111111 11111110", 318},
      {319, true, "1" + ones14 + std::string(32, '0'), 319},
      {320, true, "1" + ones14 + std::string(31, '0') + "1", 320},
      {100, false, "1 111111 00100100", 100},
  };
  for (const continuationcase& test : cases) {
    bytes after(test.copies, 0x61);
    if (test.differentafter) after.push_back(0x62);
    blockcoder block(bytes(64, 0x61), after);
    std::string code = block.code();
    bitstring expected;
    expected.put("00 10 0").put(0, 6).put(0x61, 8).put("11").put(58, 6).put("0 0").put(test.field);
    EXPECT_EQ(code, expected.text) << test.copies;
    EXPECT_EQ(block.continuation.readahead, test.readahead) << test.copies;
    EXPECT_EQ(block.inputposition(), std::uint64_t{test.readahead}) << test.copies;
    // The input counts as ended only when the copies reach its end with no different byte after
    // them.
    EXPECT_EQ(block.continuation.inputended, !test.differentafter) << test.copies;
  }
}

TEST_F(RunsModel, ContinuationStopsAtThePackedSize) {
  // A packed size of 64 + 10 leaves 10 bytes after the block, so the continuation stops there and
  // marks the input ended.
  blockcoder block(bytes(64, 0x61), bytes(40, 0x61), c1, 1, 64 + 10);
  block.cost();
  EXPECT_EQ(block.continuation.readahead, 10u);
  EXPECT_TRUE(block.continuation.inputended);
  // Too few left for a continuation: the input is put back.
  blockcoder shortblock(bytes(64, 0x61), bytes(40, 0x61), c1, 1, 64 + 2);
  shortblock.cost();
  EXPECT_EQ(shortblock.continuation.readahead, 0u);
  EXPECT_EQ(shortblock.inputposition(), 0u);
  EXPECT_FALSE(shortblock.continuation.inputended);
}

TEST_F(RunsModel, StreamFramingHasNoContinuation) {
  // m1 framing writes no continuation field, even with ten equal bytes after the block.
  blockcoder block(bytes(64, 0x61), bytes(10, 0x61), m1);
  EXPECT_EQ(block.code(), bitstring().put("00 10 0").put(0, 6).put(0x61, 8).put("11").put(58, 6).put("0 0").text);
  EXPECT_EQ(block.continuation.readahead, 0u);
  EXPECT_EQ(block.inputposition(), 0u);
}

TEST_F(RunsModel, EqualLastBytesInsideALongerRunAreContinued) {
  bytes data = fillerblock();
  std::fill(data.begin() + 50, data.end(), 0x70);
  // The run 50..63 is marked 3 at 50 and 4 after it, and the 5 copies after the block are still
  // continued.
  blockcoder block(data, bytes(5, 0x70));
  block.cost();
  EXPECT_EQ(block.continuation.readahead, 5u);
  EXPECT_EQ(block.runs.runmarks[50], 3);
}

// ---- Refusal ----

TEST_F(RunsModel, TextBlocksWithManyValuesAreRefusedLateWithoutProbability) {
  bytes text(64);
  for (std::uint32_t i = 0; i < 64; ++i) text[i] = static_cast<std::uint8_t>('a' + i % 17);
  bytes sixteen(64);
  for (std::uint32_t i = 0; i < 64; ++i) sixteen[i] = static_cast<std::uint8_t>('a' + i % 16);
  struct refusalcase {
    const bytes* block;
    codingflags flags;
    std::uint32_t blocknumber;
    bool refused;
  };
  const refusalcase cases[] = {
      {&text, c1, 8193, true},   {&text, c1, 8192, false}, {&text, c1m1, 9000, true},
      {&text, m1, 9000, false},  {&sixteen, c1, 9000, false},
  };
  for (const refusalcase& test : cases) {
    blockcoder block(*test.block, {}, test.flags, test.blocknumber);
    EXPECT_EQ(block.cost() == notapplicable, test.refused) << test.blocknumber << " " << flagsname(test.flags);
  }
  bytes withbinary = text;
  // A byte 9 among the letters keeps the block from being refused at block 9000.
  withbinary[7] = 9;
  blockcoder block(withbinary, {}, c1, 9000);
  EXPECT_NE(block.cost(), notapplicable);
}

// ---- Cost against code ----

// Blocks built from pieces that trigger every structure: runs of each kind
// and length, frequent and small values, filler, continuations after them.
bytes structuredblock(std::uint32_t seed) {
  bytes data = randombytes(64, seed);
  // Seeds the xorshift state below, so each seed gives a repeatable set of pieces.
  std::uint32_t state = seed * 2654435761u + 7;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  std::uint32_t pieces = next() % 8;
  for (std::uint32_t piece = 0; piece < pieces; ++piece) {
    // The kinds are 0 equal bytes, 1 ascending, 2 descending, 3 digits for the small set, 4
    // scattered repeats for the frequent set, and 5 one high nibble for grouped literals.
    std::uint32_t at = next() % 64, length = 3 + next() % 12, kind = next() % 6;
    auto value = static_cast<std::uint8_t>(next());
    for (std::uint32_t m = 0; m < length && at + m < 64; ++m) {
      if (kind == 0) data[at + m] = value;
      if (kind == 1) data[at + m] = static_cast<std::uint8_t>(value + m);
      if (kind == 2) data[at + m] = static_cast<std::uint8_t>(value - m);
      if (kind == 3) data[at + m] = static_cast<std::uint8_t>(next() % 10);
      if (kind == 4 && next() % 2) data[at + m] = value;
      if (kind == 5) data[at + m] = static_cast<std::uint8_t>((value & 0xF0) | (next() % 16));
    }
  }
  // Makes positions 59..63 equal so a run reaches the block end and can be continued.
  if (next() % 3 == 0) std::fill(data.begin() + 60, data.end(), data[59]);
  // Clears the top bit of every byte so some blocks can take the 7-bit late form.
  if (next() % 4 == 0)
    for (std::uint8_t& byte : data) byte &= 0x7F;
  return data;
}

// The marks as the rules read, one scan and one position at a time.
std::vector<std::uint8_t> stepbystepmarks(const bytes& block) {
  std::vector<std::uint8_t> marks(64, 0);
  // i stops at 60 so the reads of i+1 and i+2 stay inside the block.
  for (std::uint32_t i = 0; i <= 60;) {
    std::uint32_t length = 1;
    if (block[i] == block[i + 1] && block[i + 1] == block[i + 2]) {
      while (i + length < 64 && block[i + length] == block[i]) ++length;
      // Three equal bytes are skipped as a whole: i still advances by length.
      if (length >= 4) {
        marks[i] = 3;
        std::fill(marks.begin() + i + 1, marks.begin() + i + length, 4);
      }
    }
    i += length;
  }
  // Same-byte runs are marked first, then ascending runs, then descending runs. The unmarked
  // checks let the earlier kinds win.
  for (int step : {+1, -1}) {
    const std::uint8_t first = step > 0 ? 5 : 7;
    // Compared in int, so 255 + 1 never matches 0 and 0 - 1 never matches 255. Slopes stop at both
    // ends.
    auto follows = [&](std::uint32_t j) { return int{block[j]} == int{block[j - 1]} + step; };
    for (std::uint32_t i = 0; i <= 60;) {
      std::uint32_t length = 1;
      if (follows(i + 1) && follows(i + 2) && follows(i + 3) && !marks[i] && !marks[i + 1] && !marks[i + 2] &&
          !marks[i + 3]) {
        marks[i] = first;
        // After four matching positions the run keeps growing while bytes follow and stay
        // unmarked.
        for (std::uint32_t j = i + 1; j < 64 && follows(j) && !marks[j]; ++j, ++length) marks[j] = first + 1;
      }
      i += length;
    }
  }
  // Only unmarked positions are counted. Strict > keeps the lowest value on ties.
  std::uint32_t counts[256] = {}, best = 0, value = 0;
  for (std::uint32_t i = 0; i < 64; ++i)
    if (!marks[i]) ++counts[block[i]];
  for (std::uint32_t v = 0; v < 256; ++v)
    if (counts[v] > best) best = counts[v], value = v;
  auto markset = [&](auto belongs, std::uint8_t first) {
    for (std::uint32_t i = 0; i < 64; ++i)
      if (!marks[i] && belongs(block[i])) {
        marks[i] = first;
        // Only the set's first position gets 13 or 15. After it, first becomes 14 or 16 and stays
        // there.
        first = static_cast<std::uint8_t>(first == 13 || first == 15 ? first + 1 : first);
      }
  };
  if (best >= 8) markset([value](std::uint8_t byte) { return byte == value; }, 13);
  std::uint32_t small = 0;
  // Small values are counted after the frequent set has taken its positions.
  for (std::uint32_t i = 0; i < 64; ++i) small += !marks[i] && block[i] < 10;
  if (small >= 20) markset([](std::uint8_t byte) { return byte < 10; }, 15);
  return marks;
}

// Blocks made to meet every rule of the marking at its edges: runs of 3, 4
// and 64 equal bytes, slopes across 255 and 0 and against other runs, sets
// and their ties; all of them and thousands of structured blocks against the
// step-by-step marking, with the counts the code reads.
TEST_F(RunsModel, MarksAreThoseOfTheStepByStepScan) {
  std::vector<bytes> blocks;
  auto fromvalues = [](auto value) {
    bytes block(64);
    for (std::uint32_t i = 0; i < 64; ++i) block[i] = static_cast<std::uint8_t>(value(i));
    return block;
  };
  blocks.push_back(bytes(64, 7));
  blocks.push_back(fromvalues([](std::uint32_t i) { return i; }));
  blocks.push_back(fromvalues([](std::uint32_t i) { return 250 + i; }));        // 250 .. 255, then 0 ..
  blocks.push_back(fromvalues([](std::uint32_t i) { return 5 - int(i); }));    // 5 .. 0, then 255 ..
  blocks.push_back(fromvalues([](std::uint32_t i) { return i / 3; }));         // threes: no run
  blocks.push_back(fromvalues([](std::uint32_t i) { return i / 4; }));         // fours
  blocks.push_back(fromvalues([](std::uint32_t i) { return i % 5 == 4 ? 9 : i % 5; }));
  blocks.push_back(fromvalues([](std::uint32_t i) { return i < 4 ? 8 : 4 + i; }));  // 8 8 8 8 8 9 10 ..
  blocks.push_back(fromvalues([](std::uint32_t i) { return i % 16 < 4 ? 0 : i; }));
  blocks.push_back(fromvalues([](std::uint32_t i) { return i % 2 ? 3 : 200; }));
  // Three thousand structured blocks and 500 noise blocks of two to seven values in three bands.
  for (std::uint32_t seed = 1; seed <= 3000; ++seed) blocks.push_back(structuredblock(seed));
  for (std::uint32_t seed = 1; seed <= 500; ++seed) {
    bytes noise = randombytes(64, seed + 7000);
    for (std::uint8_t& byte : noise) byte = static_cast<std::uint8_t>(byte % (2 + seed % 6) + seed % 3 * 126);
    blocks.push_back(noise);
  }
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    blockcoder block(blocks[b]);
    block.cost();
    const std::vector<std::uint8_t> expected = stepbystepmarks(blocks[b]);
    ASSERT_EQ(marksof(block.runs), expected) << "block " << b;
    auto count = [&](std::uint8_t mark) {
      return static_cast<std::uint32_t>(std::count(expected.begin(), expected.end(), mark));
    };
    // runcount is the number of run starts of all three kinds.
    EXPECT_EQ(block.runs.runcount, count(3) + count(5) + count(7)) << "block " << b;
    EXPECT_EQ(block.runs.frequentset, count(13)) << "block " << b;
    EXPECT_EQ(block.runs.smallset, count(15)) << "block " << b;
  }
}

TEST_F(RunsModel, CodeLengthIsTheCostForStructuredBlocks) {
  for (std::uint32_t seed = 1; seed <= 600; ++seed) {
    bytes data = structuredblock(seed);
    // From 0 to 399 copies of the last byte, then a different byte, to cover every continuation
    // width.
    bytes after(seed % 400, data[63]);
    after.push_back(static_cast<std::uint8_t>(data[63] + 1));
    for (codingflags flags : {c1, m1, c1m1}) {
      blockcoder block(data, after, flags, 1 + seed % 3);
      // Every fifth seed presets the late form.
      if (seed % 5 == 0) block.runs.literals.variant2blocks = 2049;
      block.code();  // compares the length with the cost
    }
  }
}

// ---- Decoder ----

decoded decodewith(const bitstring& code, codingflags flags, std::uint32_t size) {
  testbits bits;
  // The stream-mode prefix carries one bit more than the c1 prefix.
  bits.put(flags.streammode ? "01000" : "0100").put(code.text);
  return decompressed(bits.pack(), flags, size);
}

TEST_F(RunsModel, DecoderRestoresHandMadeBlocks) {
  // The block of AscendingRunStopsAtTwoHundredFiftyFive, then 64 bytes 0x61
  // continued by 5 and a tail of 2 bytes.
  bytes first = {250, 251, 252, 253, 254, 255, 0, 1, 2, 3};
  while (first.size() < 64) first.push_back(first.size() % 2 ? 200 : 100);
  bitstring code;
  code.put("0 1 1100")
      .put("10").put(0, 6).put(250, 8).put("11").put(0, 6)
      .put("10").put(6, 6).put(0, 8).put("0")
      .put("1").put(100, 8).put("1").repeat("10", 27)
      .put("0")
      .put(0, 4).put(200, 8);
  // The second block is a 64-byte run of 0x61 continued by "1 000100", 5 copies (5 - 1 = 4).
  code.put("01 00 0 0 10 0").put(0, 6).put(0x61, 8).put("11").put(58, 6).put("0 0").put("1 000100");
  // The two remaining bytes follow as plain 8-bit bytes.
  code.put(7, 8).put(9, 8);
  bytes expected = concat({first, bytes(64 + 5, 0x61), bytes{7, 9}});
  decoded back = decodewith(code, c1, static_cast<std::uint32_t>(expected.size()));
  EXPECT_EQ(back.result, status::ok);
  EXPECT_TRUE(back.data == expected);
}

TEST_F(RunsModel, DecoderReadsSetsInBothForms) {
  bytes data = placed(0xAA, {0, 1, 10, 20, 30, 40, 62, 63});
  bitstring code;
  code.put("0 0 0").put("1").put(0xAA, 8).put("0 0 00").put(1, 11).put(595, 11).put(1465, 11).put(2016, 11);
  code.put("0");
  runstesting::putplain(code, data, 0, 0);
  for (std::uint32_t i = 0; i < 64; ++i)
    if (data[i] != 0xAA) code.put(data[i], 8);
  decoded back = decodewith(code, c1, 64);
  EXPECT_EQ(back.result, status::ok);
  EXPECT_TRUE(back.data == data);

  // The bitmap form: a run at 0..3, then one bit for each of the 60 positions after it.
  bytes bitmapped = fillerblock();
  std::fill(bitmapped.begin(), bitmapped.begin() + 4, 0x33);
  for (std::uint32_t p = 4; p < 64; p += 3) bitmapped[p] = 0xC0;
  bitstring bitmap;
  bitmap.put("0 0 10").put("0").put(0, 6).put(0x33, 8).put("0").put("1").put(0xC0, 8).put("1");
  for (std::uint32_t i = 4; i < 64; ++i) bitmap.put(bitmapped[i] == 0xC0 ? "1" : "0");
  // No small set, then the plain flag.
  bitmap.put("0 0");
  for (std::uint32_t i = 4; i < 64; ++i)
    if (bitmapped[i] != 0xC0) bitmap.put(bitmapped[i], 8);
  back = decodewith(bitmap, c1, 64);
  EXPECT_EQ(back.result, status::ok);
  EXPECT_TRUE(back.data == bitmapped);
}

TEST_F(RunsModel, DecoderRefusesCodesTheCompressorNeverWrites) {
  // One same-byte run of 0x11 at the given position, with the given length code.
  auto run = [](std::uint32_t position, const char* length) {
    return bitstring().put("0 0 10 0").put(position, 6).put(0x11, 8).put(length);
  };
  struct damage {
    const char* name;
    bitstring code;
  };
  const damage cases[] = {
      {"run past position 63", run(61, "0")},
      {"run of 64 from position 1", run(1, "11 111010")},
      {"overlapping runs", bitstring().put("0 0 1100 0").put(0, 6).put(1, 8).put("0").put("0").put(2, 6).put(1, 8).put("0")},
      {"descending run below 0", bitstring().put("0 0 10 11").put(0, 6).put(2, 8).put("0")},
      {"ascending run above 255", bitstring().put("0 0 10 10").put(0, 6).put(254, 8).put("0")},
      {"pair code 0", bitstring().put("0 0 0 1").put(5, 8).put("0 0 00").put(0, 11)},
      {"pair code 2017", bitstring().put("0 0 0 1").put(5, 8).put("0 0 00").put(2017, 11)},
      {"pair on a taken position", bitstring().put("0 0 0 1").put(5, 8).put("0 0 00").put(1, 11).put(1, 11)},
      {"small digit 10", bitstring().put("0 0 0 0 1").repeat("1", 3).repeat("0", 61).put(1000, 10)},
      {"small pair 10 0", bitstring().put("0 0 0 0 1").repeat("1", 2).repeat("0", 62).put(100, 7)},
      {"small digit 12", bitstring().put("0 0 0 0 1").repeat("1", 1).repeat("0", 63).put(12, 4)},
      {"value index past the list", bitstring().put("0 1 0 0 0").put(2, 4).put(1, 8).put(2, 8).put(3, 8).put(3, 2)},
  };
  for (const damage& test : cases) {
    decoded back = decodewith(test.code, c1, 64);
    EXPECT_EQ(back.result, status::corruptdata) << test.name;
    EXPECT_LE(back.data.size(), 64u) << test.name;
  }
  // A continuation longer than what is left of the entry.
  bitstring code = bitstring().put("00 10 0").put(0, 6).put(0x61, 8).put("11").put(58, 6).put("0 0").put("1 111110");
  decoded back = decodewith(code, c1, 64 + 20);
  EXPECT_EQ(back.result, status::corruptdata);
  EXPECT_LE(back.data.size(), 84u);
}

// ---- Through the drivers ----

// Compresses with only the runs model coding and decompresses with the
// product decoders; a code whose length differs from its cost fails.
void expectroundtrip(recordingcodinghost& recorder, const bytes& data, codingflags flags, packsettings settings,
                     const std::string& what) {
  // Cleared so the block check count below covers only this compression.
  recorder.calls.clear();
  bytes stream = compressed(data, flags, settings, nullptr, &runstesting::runsonly);
  EXPECT_EQ(recorder.messages(codingpoint::blockcheck), 0) << what << " " << flagsname(flags);
  // Decodes with the default decoders, so a stream coded by the runs model alone must read with
  // them.
  decoded back = decompressed(stream, flags, static_cast<std::uint32_t>(data.size()), settings);
  EXPECT_EQ(back.result, status::ok) << what << " " << flagsname(flags);
  EXPECT_TRUE(back.data == data) << what << " " << flagsname(flags);
}

TEST_F(RunsModel, RealisticFilesRoundTripWithoutProbabilityAndInStreamFraming) {
  // Most of them are text-like, so without flags they go to the text coder:
  // Without Probability and Stream framing are tried here, one under a key.
  const packsettings keyed{.protect = true, .key = 0xA7};
  for (generated::namedfile& file : realisticfiles()) {
    // Cut to 64 KiB.
    if (file.content.size() > 65536) file.content.resize(65536);  // fast under the sanitizers
    expectroundtrip(recorder, file.content, c1, {}, file.name);
    expectroundtrip(recorder, file.content, m1, keyed, file.name);
  }
}

TEST_F(RunsModel, StructuredBlocksAndContinuationsRoundTrip) {
  bytes data;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    bytes block = structuredblock(seed);
    data.insert(data.end(), block.begin(), block.end());
    // Every seventh block gets copies of its last byte: 400 where the seed is also a multiple of
    // 5, enough to need the 32-bit escape, and seed % 70 otherwise.
    if (seed % 7 == 0) data.insert(data.end(), seed % 5 == 0 ? 400 : seed % 70, block[63]);
  }
  data.insert(data.end(), 100, 0x42);  // a continuation to the end of the input
  for (codingflags flags : {noflags, c1, m1, c1m1})
    for (std::uint32_t window : {64u, 16384u}) expectroundtrip(recorder, data, flags, {.window = window}, "structured");
  bytes withtail = data;
  // A single byte after the run, so the last continuation does not reach the end of the input.
  withtail.push_back(1);
  expectroundtrip(recorder, withtail, c1, {}, "structured with tail");
}

TEST_F(RunsModel, ContinuationIsCodedAndConsumed) {
  bytes data = concat({bytes(64 + 70, 0x61), bytes{1, 2, 3}});
  recorder.recordprogress = true;
  bytes stream = compressed(data, c1, {}, nullptr, &runstesting::runsonly);
  testbits expected;
  // The continuation takes 111111 and then 6 in eight bits, which is 64 + 6 = 70 copies.
  expected.put("0100 00 10 0").put(0, 6).put(0x61, 8).put("11").put(58, 6).put("0 0").put("1 111111").put(6, 8);
  // The 3-byte tail after the continuation goes as plain bytes.
  expected.put(1, 8).put(2, 8).put(3, 8);
  EXPECT_EQ(stream, expected.pack());
  // The continued bytes count as consumed: the bytes after them are counted from 135 on.
  std::vector<std::uint64_t> consumed;
  for (const recordedcall& call : recorder.calls)
    if (call.point == codingpoint::compressbyte) consumed.push_back(call.done);
  ASSERT_FALSE(consumed.empty());
  // The last call reports the whole input consumed.
  EXPECT_EQ(consumed.back(), data.size());
  // The third-from-last call is the first tail byte, counted at 64 + 70 + 1 = 135, so the 70
  // continued bytes were counted as consumed.
  EXPECT_EQ(consumed.end()[-3], 64u + 70 + 1);
}

}  // namespace
