// The runs model's literal part: the choice among plain, grouped and value
// list on exact costs, the group map code, the grouped number checked
// against a big number of the test's own, the late form of Without
// Probability and Stream coding, and damaged literal parts.
#include <gtest/gtest.h>

#include "engine/runsliterals.h"
#include "runstesting.h"

namespace {

using runstesting::bitstring;
using runstesting::blockcoder;

// The fixture adds nothing to codertest. The tests below use its recorder and its compressed and
// decompressed helpers.
class RunsLiterals : public codertest {};

// A block that starts with the literals and is padded with `padding`.
bytes blockof(const bytes& literals, std::uint8_t padding = 0) {
  bytes block = literals;
  // resize cuts longer input and pads shorter input, so the coder always sees exactly 64 bytes;
  // the tests pass at most 64 literals.
  block.resize(64, padding);
  return block;
}

// Takes a plain function pointer, so every lambda passed here must be captureless in order to
// convert to it.
bytes sequence(std::uint32_t n, std::uint8_t (*value)(std::uint32_t)) {
  bytes values(n);
  for (std::uint32_t j = 0; j < n; ++j) values[j] = value(j);
  return values;
}

// One expected choice: variant2blocks is preset on the coder before cost runs, and cost is the
// exact number of bits cost must return for the literal part.
struct choicecase {
  const char* name;
  bytes literals;
  codingflags flags;
  std::uint32_t variant2blocks;
  std::uint32_t variant;
  std::uint32_t cost;
};

TEST_F(RunsLiterals, CheapestVariantWinsWithTiesToPlainThenGrouped) {
  // Groups 0..19, 21 and 23: a map code of exactly 64 bits.
  static const std::uint8_t groups22[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 23};
  // Worked costs. Plain is a 1-bit flag and 8 bits per literal (one literal: 1 + 8 = 9; sixty:
  // 481). A list is a 4-bit count, 8 bits per value and index bits per literal (sixteen values: 4
  // + 128 + 4 × 60). Grouped is 2 bits, then the map, N and 2 low bits per literal. N for 64
  // literals over 29 groups needs 311 bits, since 64 × log2 29 is about 310.9.
  const choicecase cases[] = {
      {"one literal", {0x41}, c1, 0, plainliterals, 9},
      {"two of one value", {5, 5}, c1, 0, listedliterals, 12},
      {"sixteen values in sixteen groups",
       sequence(60, [](std::uint32_t j) { return static_cast<std::uint8_t>(16 * (j % 16)); }), c1, 0, listedliterals,
       4 + 8 * 16 + 4 * 60},
      {"three groups", sequence(40, [](std::uint32_t j) { return static_cast<std::uint8_t>(j % 12); }), c1, 0,
       groupedliterals, 2 + 37 + 64 + 80},
      {"thirty groups", sequence(60, [](std::uint32_t j) { return static_cast<std::uint8_t>(4 * (j % 30)); }), c1, 0,
       plainliterals, 481},
      {"twenty-nine groups: 76-bit map code, so 64 flags",
       sequence(64, [](std::uint32_t j) { return static_cast<std::uint8_t>(4 * (j % 29)); }), c1, 0, groupedliterals,
       66 + 311 + 128},
      {"map code of exactly 64 bits: 64 flags",
       sequence(64, [](std::uint32_t j) { return static_cast<std::uint8_t>(4 * groups22[j % 22] + j % 4); }), c1, 0,
       groupedliterals, 66 + 286 + 128},
      {"plain and grouped equal",
       sequence(31, [](std::uint32_t j) { return static_cast<std::uint8_t>(4 * (j % 17) + j / 17); }), c1, 0,
       plainliterals, 249},
      {"late form: 7-bit plain", sequence(64, [](std::uint32_t j) { return static_cast<std::uint8_t>(4 * (j % 29)); }),
       c1, 2049, plainliterals, 2 + 7 * 64},
      {"late form in Stream coding",
       sequence(64, [](std::uint32_t j) { return static_cast<std::uint8_t>(4 * (j % 29)); }), m1, 2049,
       plainliterals, 2 + 7 * 64},
      {"2048 grouped blocks are not yet late",
       sequence(64, [](std::uint32_t j) { return static_cast<std::uint8_t>(4 * (j % 29)); }), c1, 2048,
       groupedliterals, 66 + 311 + 128},
      {"Normal coding never turns late",
       sequence(64, [](std::uint32_t j) { return static_cast<std::uint8_t>(4 * (j % 29)); }), noflags, 5000,
       groupedliterals, 66 + 311 + 128},
  };
  for (const choicecase& test : cases) {
    blockcoder block(blockof(test.literals), {}, test.flags);
    // Set after construction and before cost, because cost reads it to pick the late form. The
    // 2048 and 2049 cases place the switch just past 2048, and the noflags case shows it never
    // happens there.
    block.runs.literals.variant2blocks = test.variant2blocks;
    auto n = static_cast<std::uint32_t>(test.literals.size());
    EXPECT_EQ(block.runs.literals.cost(block.current, test.literals.data(), n), test.cost) << test.name;
    // cost leaves its choice here, and code later writes whichever variant this names.
    EXPECT_EQ(block.runs.literals.literalvariant, test.variant) << test.name;
  }
}

// Sixteen multiples of 16 fill the 4-bit list count. Putting 0xFF at the end makes a seventeenth
// value, so cost must pick another variant even though the list would be short.
TEST_F(RunsLiterals, SeventeenValuesCannotBeListed) {
  bytes literals = sequence(60, [](std::uint32_t j) { return static_cast<std::uint8_t>(16 * (j % 16)); });
  literals[59] = 0xFF;
  blockcoder block(blockof(literals));
  block.runs.literals.cost(block.current, literals.data(), 60);
  EXPECT_NE(block.runs.literals.literalvariant, listedliterals);
}

// All 60 literals are at most 112. With padding 200 the block still holds a byte above 127, so the
// late plain form keeps form bit 0 and 8 bits. With padding 100 it takes form bit 1 and 7 bits: 2
// + 60 × 7 = 422.
TEST_F(RunsLiterals, LateFormKeepsEightBitsForAHighByteAnywhereInTheBlock) {
  // With padding 200 the only byte above 127 stands in a run, not among the literals.
  bytes literals = sequence(60, [](std::uint32_t j) { return static_cast<std::uint8_t>(4 * (j % 29)); });
  struct paddingcase {
    std::uint8_t padding;
    const char* formbit;
    int width;
  };
  for (paddingcase test : {paddingcase{200, "0", 8}, paddingcase{100, "1", 7}}) {
    blockcoder late(blockof(literals, test.padding), {}, c1);
    late.runs.literals.variant2blocks = 2049;
    EXPECT_EQ(late.runs.literals.cost(late.current, literals.data(), 60), 2u + 60u * test.width);
    codebits code;
    late.runs.literals.code(late.current, literals.data(), 60, code);
    bitstring expected;
    // "0" is the plain flag, and the next bit is the late form bit.
    expected.put("0").put(test.formbit);
    for (std::uint8_t value : literals) expected.put(value, test.width);
    EXPECT_EQ(runstesting::bitsof(code), expected.text) << test.width;
  }
}

// Literals 0, 8, 252 and 1 fall in groups 0, 2, 63 and 0 (value >> 2). The padding 8 lies in group
// 2 and forms a run, so it adds no group.
TEST_F(RunsLiterals, GroupMapCodeOfGroupsZeroTwoAndSixtyThree) {
  const bytes literals = {0, 8, 252, 1};
  blockcoder block(blockof(literals, 8));
  block.runs.literals.cost(block.current, literals.data(), 4);
  // Form 0 is the map-code form. Its 35 bits stay under the 64 a flag map would take.
  EXPECT_EQ(block.runs.literals.groupmapform, 0u);
  EXPECT_EQ(block.runs.literals.groupmapcodelength, 35u);
  std::uint64_t expected = 0b1110ull << 31 | 1;  // "11" "10", thirty "0", "1"
  EXPECT_EQ(block.runs.literals.groupmapcode, expected);
}

// N in `width` bits, computed on 32-bit limbs by schoolbook arithmetic.
bitstring mixedradix(const std::vector<std::uint32_t>& digits, std::uint32_t radix, std::uint32_t width) {
  // Twelve 32-bit limbs give 384 bits, room for the widest N of 311 bits.
  std::vector<std::uint32_t> limbs(12, 0);
  for (std::uint32_t digit : digits) {
    // A Horner step: the whole number is multiplied by radix and the digit enters as the first
    // carry, so the first digit ends up most significant.
    std::uint64_t carry = digit;
    for (std::uint32_t& limb : limbs) {
      std::uint64_t value = std::uint64_t{limb} * radix + carry;
      limb = static_cast<std::uint32_t>(value);
      carry = value >> 32;
    }
  }
  bitstring bits;
  // Writes bits width-1 down to 0, most significant first. Bits above width are dropped.
  for (std::uint32_t i = width; i-- > 0;) bits.put((limbs[i / 32] >> (i % 32)) & 1, 1);
  return bits;
}

// The grouped literal part by hand: flag, map, N, then the low two bits.
bitstring groupedpart(const bytes& literals, const std::vector<std::uint8_t>& usedgroups, std::uint32_t width) {
  bitstring bits;
  // "1 1" is the grouped flag followed by the flag-map form: 64 one-bit flags, one for each group
  // value >> 2.
  bits.put("1 1");
  for (std::uint32_t g = 0; g < 64; ++g)
    bits.put(std::find(usedgroups.begin(), usedgroups.end(), g) != usedgroups.end() ? "1" : "0");
  std::vector<std::uint32_t> digits;
  // A digit is the group's index in usedgroups, so the callers pass the groups in ascending order.
  // A group missing from the list would give the out-of-range digit usedgroups.size().
  for (std::uint8_t value : literals)
    digits.push_back(static_cast<std::uint32_t>(
        std::find(usedgroups.begin(), usedgroups.end(), value >> 2) - usedgroups.begin()));
  bits.put(mixedradix(digits, static_cast<std::uint32_t>(usedgroups.size()), width).text);
  for (std::uint8_t value : literals) bits.put(value & 3, 2);
  return bits;
}

// Groups 0, 1, 2, 0 give N = 15 in 7 bits, because 3^4 = 81 needs 7 bits.
TEST_F(RunsLiterals, GroupedCodeWorkedByHand) {
  const bytes literals = {0, 5, 10, 1};  // groups 0, 1, 2, 0: N = ((0 x 3 + 1) x 3 + 2) x 3 + 0 = 15
  blockcoder block(blockof(literals, 0));
  block.runs.literals.cost(block.current, literals.data(), 4);
  // Plain (33 bits) and a list (44) both beat grouped (54) here, so the variant is forced after
  // cost to make code write the grouped part.
  block.runs.literals.literalvariant = groupedliterals;
  codebits code;
  block.runs.literals.code(block.current, literals.data(), 4, code);
  bitstring expected;
  // "1 0" is the grouped flag with the map-code form, then the 37-bit map code for groups 0 to 2,
  // N, and the low bits 0, 1, 2 and 1.
  expected.put("1 0 111111").repeat("0", 31).put(15, 7).put("00 01 10 01");
  EXPECT_EQ(runstesting::bitsof(code), expected.text);
  // Writing a grouped part through code counts one grouped block.
  EXPECT_EQ(block.runs.literals.variant2blocks, 1u);
}

// The values 5, 9 and 200 are listed in the order they first appear. The count 3 - 1 = 2 takes 4
// bits, each value takes 8, and 8 two-bit indices add 16, for 44 in all.
TEST_F(RunsLiterals, ValueListCodeWorkedByHand) {
  const bytes literals = {5, 9, 5, 200, 5, 5, 9, 5};
  blockcoder block(blockof(literals, 0));
  // The indices take 2 bits because three values need ceil(log2 3) = 2.
  EXPECT_EQ(block.runs.literals.cost(block.current, literals.data(), 8), 4u + 24u + 16u);
  EXPECT_EQ(block.runs.literals.literalvariant, listedliterals);
  codebits code;
  block.runs.literals.code(block.current, literals.data(), 8, code);
  EXPECT_EQ(runstesting::bitsof(code),
            bitstring().put("0010").put(5, 8).put(9, 8).put(200, 8).put("00 01 00 10 00 00 01 00").text);
}

// 64 literals over 29 groups: N takes all 311 bits of its field.
bytes widestgrouped(std::uint32_t seed) {
  bytes literals = randombytes(64, seed);
  // The result stays 4g + (j % 4) with g from 0 to 28, so every literal is in one of 29 groups
  // with varied low bits.
  for (std::uint32_t j = 0; j < 64; ++j) literals[j] = static_cast<std::uint8_t>(4 * (literals[j] % 29) + j % 4);
  // Forcing the first 29 literals into groups 0 to 28 makes the base exactly 29, which gives N its
  // full 311-bit width.
  for (std::uint32_t g = 0; g < 29; ++g) literals[g] = static_cast<std::uint8_t>(4 * g + 1);  // every group used
  return literals;
}

std::vector<std::uint8_t> groups29() {
  std::vector<std::uint8_t> groups;
  for (std::uint8_t g = 0; g < 29; ++g) groups.push_back(g);
  return groups;
}

TEST_F(RunsLiterals, GroupedNumberAgainstSchoolbookArithmetic) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    bytes literals = widestgrouped(seed);
    blockcoder block(literals);
    // No run, no set: the whole block is literals.
    std::string code = block.code();
    ASSERT_EQ(block.runs.literals.literalvariant, groupedliterals) << seed;
    // "00 0 0 0" is the runs selector, the variant bit, no runs, no frequent set and no small set.
    // The grouped literal part follows.
    EXPECT_EQ(code, bitstring().put("00 0 0 0").put(groupedpart(literals, groups29(), 311).text).text) << seed;
  }
}

// A hand-made c1 stream of one runs-model block with only literals.
bytes literalsstream(const bitstring& literalpart, bool listed = false) {
  // The prefix is the one decodewith writes for c1. Then "0" selects the runs model, the next bit
  // announces a value list, and "0 0 0" says no runs and neither set.
  return testbits().put("0100 0").put(listed ? "1" : "0").put("0 0 0").put(literalpart.text).pack();
}

TEST_F(RunsLiterals, DecoderRestoresEachVariant) {
  bytes grouped = widestgrouped(7);
  bitstring plain;
  plain.put("0");
  for (std::uint8_t value : grouped) plain.put(value, 8);
  bitstring listed;
  // Count 1 (two values), 3 and 250, then one index bit per literal, since two values need one
  // bit.
  listed.put("0001").put(3, 8).put(250, 8);
  bytes listedbytes(64);
  for (std::uint32_t j = 0; j < 64; ++j) {
    listed.put(j % 3 == 0 ? "1" : "0");
    listedbytes[j] = j % 3 == 0 ? 250 : 3;
  }
  struct variantcase {
    const char* name;
    bytes stream;
    bytes block;
  };
  // Plain and grouped must restore the same block. The last case has a count of 0: one value and
  // no index bits.
  const variantcase cases[] = {
      {"grouped", literalsstream(groupedpart(grouped, groups29(), 311)), grouped},
      {"plain", literalsstream(plain), grouped},
      {"value list", literalsstream(listed, true), listedbytes},
      {"one-value list", literalsstream(bitstring().put("0000").put(77, 8), true), bytes(64, 77)},
  };
  for (const variantcase& test : cases) {
    decoded back = decompressed(test.stream, c1, 64);
    EXPECT_EQ(back.result, status::ok) << test.name;
    EXPECT_TRUE(back.data == test.block) << test.name;
  }
}

TEST_F(RunsLiterals, DecoderRefusesGroupCountsAndNumbersTheCompressorNeverWrites) {
  bitstring twogroups;
  twogroups.put("1 1 11").repeat("0", 62).repeat("0", 64);  // groups 0 and 1 only
  bitstring thirtygroups;
  thirtygroups.put("1 1").repeat("1", 30).repeat("0", 34);
  bitstring toolarge;  // N = 2^311 - 1 is past 29^64: the first digit comes out 29 or more
  // After 29 flags the base is 29, and 311 one bits exceed 29^64 - 1.
  toolarge.put("1 1").repeat("1", 29).repeat("0", 35).repeat("1", 311).repeat("0", 128);
  bitstring badgroupmap;  // a map code naming 30 groups
  badgroupmap.put("1 0").repeat("11", 30).repeat("0", 17).put("0");
  const std::pair<const char*, bitstring> cases[] = {
      {"two groups", twogroups}, {"thirty groups", thirtygroups}, {"number too large", toolarge},
      {"map code of thirty groups", badgroupmap}};
  // A single damaged block must end as corruptdata with no bytes written.
  for (const auto& [name, part] : cases) {
    decoded back = decompressed(literalsstream(part), c1, 64);
    EXPECT_EQ(back.result, status::corruptdata) << name;
    EXPECT_TRUE(back.data.empty()) << name;
  }
}

// ---- Through the drivers ----

// Blocks of 64 different-enough values from 20 groups: no run, no set, too
// many values for a list, so the grouped variant codes them.
bytes groupedblocks(std::uint32_t count, std::uint32_t seed) {
  bytes data = randombytes(64 * std::size_t{count}, seed);
  // Values 10 to 79 stay under 128 and are never below 10, so none of them can join the
  // small-value set.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(10 + data[i] % 70);
  return data;
}

TEST_F(RunsLiterals, BothSidesTurnLateAfter2048GroupedBlocks) {
  bytes data = groupedblocks(2060, 31);
  for (codingflags flags : {c1, m1}) {
    // Cleared for each flag set, so the block check count below covers only this compression.
    recorder.calls.clear();
    runstesting::runsonlyset compressors;
    bytes stream = compressed(data, flags, {}, nullptr, &compressors);
    // Read from the compressor's own product after the whole stream. It must pass 2048, so the
    // late form was reached, yet stay below the 2060 blocks, since the late form codes plain.
    const std::uint32_t coded = compressors.product.runs.literals.variant2blocks;
    // A block check message would mean a block's code length differed from its cost.
    EXPECT_EQ(recorder.messages(codingpoint::blockcheck), 0) << flagsname(flags);
    EXPECT_GT(coded, 2048u) << flagsname(flags);
    EXPECT_LT(coded, 2060u) << flagsname(flags);
    dekavrelproductmethods decompressors;
    decoded back = decompressed(stream, flags, static_cast<std::uint32_t>(data.size()), {}, nullptr, &decompressors);
    EXPECT_EQ(back.result, status::ok) << flagsname(flags);
    EXPECT_TRUE(back.data == data) << flagsname(flags);
    // The decoder must reach the same count, or it would switch forms at a different block and
    // misread the rest.
    EXPECT_EQ(decompressors.runs.literals.variant2blocks, coded) << flagsname(flags);
  }
}

TEST_F(RunsLiterals, DamagedRunsStreamsNeverWritePastTheSize) {
  bytes data = groupedblocks(6, 3);
  bytes listed(64 * 3);
  // i × 7 % 5 × 40 takes only 0, 40, 80, 120 and 160. Five values make the literals a list.
  for (std::size_t i = 0; i < listed.size(); ++i) listed[i] = static_cast<std::uint8_t>(i * 7 % 5 * 40);
  data.insert(data.end(), listed.begin(), listed.end());
  // A full block of 0x33 and 30 more give a run, a continuation or tail, and then the single byte
  // 1.
  data.insert(data.end(), 64 + 30, 0x33);
  data.push_back(1);
  const auto size = static_cast<std::uint32_t>(data.size());
  for (codingflags flags : {c1, m1, c1m1}) {
    bytes stream = compressed(data, flags, {}, nullptr, &runstesting::runsonly);
    ASSERT_TRUE(decompressed(stream, flags, size).data == data) << flagsname(flags);
    // Flips every fifth bit, one flip per decode.
    for (std::size_t bit = 0; bit < stream.size() * 8; bit += 5) {
      bytes flipped = stream;
      flipped[bit / 8] ^= static_cast<std::uint8_t>(0x80 >> (bit % 8));
      decoded back = decompressed(flipped, flags, size);
      // A damaged stream may decode or fail, but it may never write past size. If it reports ok,
      // it must have produced the full size.
      EXPECT_LE(back.data.size(), size);
      if (back.result == status::ok) {
        EXPECT_EQ(back.data.size(), size);
      }
    }
    // Any cut shorter than the stream, including the empty stream at 0, must be reported as
    // corruptdata.
    for (std::size_t cut = 0; cut < stream.size(); cut += 11) {
      decoded back = decompressed(bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)), flags, size);
      EXPECT_EQ(back.result, status::corruptdata) << flagsname(flags) << " cut at " << cut;
      EXPECT_LE(back.data.size(), size);
    }
  }
}

}  // namespace
