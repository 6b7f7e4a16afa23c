// The alphabet model and the pruned byte: which alphabet a block takes, its
// bits worked out by hand, the pruned byte over every member, and blocks that
// the model codes through both drivers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codedblocks.h"
#include "codertesting.h"
#include "engine/pyramid.h"

namespace {

class AlphabetModel : public codertest {};

// Pads start to 64 bytes with fill; a start longer than 64 would be cut to 64.
bytes blockof(const bytes& start, std::uint8_t fill) {
  bytes block = start;
  block.resize(64, fill);
  return block;
}

// Copies the bytes into the block's own array and marks it present, so the encoder sees a full
// block.
currentblock blockwith(const bytes& bytes) {
  currentblock block;
  std::copy(bytes.begin(), bytes.end(), block.block);
  block.markpresent();
  return block;
}

// Costs one block and codes it when it applies.
struct costedblock {
  std::uint32_t cost;
  std::uint32_t alphabet;
  codebits code;
  std::uint32_t length;
};

// A refused block comes back with its notapplicable cost, alphabet 0 and an empty code; otherwise
// the code's length must equal both its reported length and the cost, so cost predicts exactly the
// bits code writes.
costedblock costblock(const bytes& bytes) {
  const currentblock block = blockwith(bytes);
  alphabetencoder alphabets;
  costedblock result{alphabets.cost(block), 0, {}, 0};
  if (result.cost == notapplicable) return result;
  result.alphabet = alphabets.alphabet;
  result.length = alphabets.code(block, result.code);
  EXPECT_EQ(result.length, result.code.length());
  EXPECT_EQ(result.length, result.cost);
  return result;
}

// Alphabets are tried in order 0, 1, 2: 0 takes the digit values 0 to 9, 1 the listed numeric
// characters plus 0 and 255, 2 printable text with 10, 12 and 13; a block mixing members of none,
// such as a letter with a 0 byte, is refused.
TEST_F(AlphabetModel, ChoosesTheFirstAlphabetThatFits) {
  const std::string numericbytes = "0123456789e+-*/%()[]{} \n\f\r";
  struct choice {
    const char* what;
    bytes block;
    std::uint32_t alphabet;  // notapplicable when refused
  };
  const choice cases[] = {
      {"zeros", blockof({}, 0), 0},
      {"digit values", blockof({9, 8, 7, 0, 1}, 3), 0},
      {"numeric characters", blockof(bytes(numericbytes.begin(), numericbytes.end()), '5'), 1},
      {"numeric with 0 and 255", blockof({'1', 0, 255, '2'}, '7'), 1},
      {"one letter", blockof({'1', 'x'}, '7'), 2},
      {"text", blockof({'H', 'i', '~', 127, 10, 12, 13}, ' '), 2},
      {"letter with a 0 byte", blockof({'1', 'x', 0}, '7'), notapplicable},
      {"letter with 255", blockof({'x', 255}, '7'), notapplicable},
      {"128", blockof({'1', 128}, '7'), notapplicable},
      {"254", blockof({254}, '7'), notapplicable},
      {"control byte 9", blockof({'1', 9}, '7'), notapplicable},
      {"control byte 11", blockof({11}, 'a'), notapplicable},
      {"tab alone with digit values", blockof({9}, 0), 0},
  };
  for (const choice& c : cases) {
    costedblock costed = costblock(c.block);
    if (c.alphabet == notapplicable)
      EXPECT_EQ(costed.cost, notapplicable) << c.what;
    else
      EXPECT_EQ(costed.alphabet, c.alphabet) << c.what;
  }
}

// Four header bits, then each byte: 64 zeros take 4 + 64 × 4 = 260, 64 nines only 2 bits each for
// 4 + 128 = 132, and an 8 followed by 63 ones costs 2 plus 4 per one.
TEST_F(AlphabetModel, CostsOfTheDigitsAlphabet) {
  EXPECT_EQ(costblock(blockof({}, 0)).cost, 260u);
  EXPECT_EQ(costblock(blockof({}, 9)).cost, 132u);
  EXPECT_EQ(costblock(blockof({8}, 1)).cost, 4u + 2 + 63 * 4);
}

// Compares code bit i with bit 7 − i mod 8 of packed byte i / 8, most significant first, and stops
// at the first mismatch.
void expectbits(const costedblock& costed, const testbits& expected) {
  bytes packed = expected.pack();
  ASSERT_EQ(costed.length, expected.size());
  for (std::uint32_t i = 0; i < costed.length; ++i)
    ASSERT_EQ(costed.code.bit(i), (packed[i / 8] >> (7 - i % 8)) & 1u) << "bit " << i;
}

TEST_F(AlphabetModel, DigitsBlockBitsByHand) {
  // 9 and 8 keep bit 3 and bit 0; 0..7 keep bits 3..0.
  testbits expected;
  // Header "11 00" chooses alphabet 0; the block costs 4 + 2 + 2 + 4 + 61 × 4 = 256 bits.
  expected.put("11 00").put("1 1").put("1 0").put("0101");
  for (int i = 3; i < 64; ++i) expected.put("0000");
  expectbits(costblock(blockof({9, 8, 5}, 0)), expected);
}

TEST_F(AlphabetModel, TextBlockBitsByHand) {
  // Over 10, 12, 13 and 32..127 bit 7 is never open. 'A' (1000001 below bit
  // 7) and 32, 127 keep bits 6..0; 10 keeps bits 6, 5 and 2; 12 and 13 keep
  // bits 6, 5, 2 and 0.
  testbits expected;
  // Header "11 10" chooses alphabet 2; in all 4 + 7 + 3 + 4 + 4 + 7 + 7 + 58 × 7 = 442 bits.
  expected.put("11 10");
  expected.put("1000001").put("000").put("0010").put("0011").put("0100000").put("1111111");
  for (int i = 6; i < 64; ++i) expected.put("1000001");
  expectbits(costblock(blockof({'A', 10, 12, 13, 32, 127}, 'A')), expected);
}

// Each start block selects alphabet 0, 1 or 2 in turn; for every member of that alphabet's
// pyramid, the pruned bits fed most significant first to unprunebyte must give the byte back after
// exactly length reads.
TEST_F(AlphabetModel, PrunedByteComesBackForEveryMember) {
  const bytes alphabets[] = {
      blockof({}, 0),
      blockof({'e'}, '1'),
      blockof({'a'}, 'a'),
  };
  for (std::uint32_t a = 0; a < 3; ++a) {
    alphabetencoder coder;
    ASSERT_NE(coder.cost(blockwith(alphabets[a])), notapplicable);
    ASSERT_EQ(coder.alphabet, a);
    const pyramidflags& pyramid = alphabetpyramid(a);
    std::uint32_t members = 0;
    for (std::uint32_t v = 0; v < 256; ++v) {
      if (pyramid[v] == 0) continue;
      ++members;
      std::uint32_t length = coder.prunedbyte(static_cast<std::uint8_t>(v));
      std::uint32_t bits = coder.prunedbits, taken = 0;
      std::uint8_t back = unprunebyte(pyramid.data(), [&] {
        EXPECT_LT(taken, length);
        ++taken;
        return (bits >> (length - taken)) & 1;
      });
      EXPECT_EQ(back, v) << "alphabet " << a;
      EXPECT_EQ(taken, length);
    }
    // 10 digit values; the 26 listed numeric characters plus 0 and 255; the 96 bytes 32 to 127
    // plus 10, 12 and 13.
    const std::uint32_t sizes[] = {10, 28, 99};
    EXPECT_EQ(members, sizes[a]);
    // Whatever bits a damaged stream holds, the decoder lands on a member.
    for (std::uint32_t pattern = 0; pattern < 256; ++pattern) {
      std::uint32_t taken = 0;
      // taken & 7 cycles through pattern's eight bits, so any number of reads is answered.
      std::uint8_t v = unprunebyte(pyramid.data(), [&] { return (pattern >> (taken++ & 7)) & 1; });
      EXPECT_NE(pyramid[v], 0) << "alphabet " << a << " pattern " << pattern;
    }
  }
}

// The decoder reads each byte's code from the 8 bits ahead, which at the
// end of a stream lie partly past it: a file of one block that the
// alphabet model codes restores without reading past its stream.
TEST_F(AlphabetModel, LastCodesOfAStreamDecodeWithoutReadingPastIt) {
  // Even seeds give a block of digit values, odd seeds printable bytes 32 to 126, and the header
  // check below requires the alphabet model to take the one block.
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    bytes noise = randombytes(64, seed);
    bytes block(64);
    for (std::uint32_t i = 0; i < 64; ++i)
      block[i] = seed % 2 == 0 ? noise[i] % 10 : static_cast<std::uint8_t>(noise[i] % 95 + 32);
    for (codingflags flags : {c1, m1}) {
      bytes stream = compressed(block, flags);
      // "01" "00" (Normal framing) or "01000" (Stream), then the sub-model bits "11".
      const std::uint32_t header = flags.streammode ? 0b0100011 : 0b010011;
      const int headerbits = flags.streammode ? 7 : 6;
      // Keeps only the first byte's top headerbits bits, e.g. 8 − 6 = 2 low bits shifted off in
      // Normal framing.
      ASSERT_EQ(stream[0] >> (8 - headerbits), header) << flagsname(flags) << " seed " << seed;
      decoded back = decompressed(stream, flags, 64);
      EXPECT_EQ(back.result, status::ok) << flagsname(flags) << " seed " << seed;
      EXPECT_TRUE(back.data == block) << flagsname(flags) << " seed " << seed;
    }
  }
}

// 120 blocks of 64 bytes whose kind rotates with block index plus seed: digit values, numeric
// characters, bytes 32 to 127, then three kinds of raw noise; a tail of seed × 7 mod 64 bytes (7
// for seed 1, 21 for seed 3) leaves a part block.
bytes mixedalphabets(std::uint32_t seed) {
  const std::string numeric = "0123456789e+-*/%()[]{} \n\f\r";
  bytes data;
  bytes noise = randombytes(64 * 120, seed);
  for (std::size_t i = 0; i < noise.size(); ++i) {
    // Half the blocks random, so that the default path codes blocks too.
    std::uint32_t kind = (i / 64 + seed) % 6;
    std::uint8_t v = noise[i];
    data.push_back(kind == 0   ? v % 10
                   : kind == 1 ? static_cast<std::uint8_t>(numeric[v % numeric.size()])
                   : kind == 2 ? static_cast<std::uint8_t>(v % 96 + 32)
                               : v);
  }
  bytes tail = randombytes(seed * 7 % 64, seed);
  data.insert(data.end(), tail.begin(), tail.end());
  return data;
}

TEST_F(AlphabetModel, RoundTripsThroughTheDrivers) {
  for (std::uint32_t seed : {1u, 2u}) expectcodedroundtrips(mixedalphabets(seed), &codedblockcounts::alphabetmodel, 20);
  EXPECT_EQ(recorder.messages(codingpoint::blockcheck), 0);
}

TEST_F(AlphabetModel, CodeLengthIsTheCostOnEverySampleBlock) {
  EXPECT_GT(codeeverysampleblock(&kavrelproductmethods::alphabetmodel, [](const std::uint8_t*, std::uint32_t) {}),
            2000u);
}

TEST_F(AlphabetModel, DamagedStreamsStopCleanly) {
  // No alphabet 3 exists; the block is refused before any byte is written.
  decoded unknown = decompressed(testbits().put("01000 11 11").put(0, 32).pack(), m1, 64);
  EXPECT_EQ(unknown.result, status::corruptdata);
  EXPECT_TRUE(unknown.data.empty());
  bytes data = mixedalphabets(3);
  for (codingflags flags : {c1, m1}) {
    bytes stream = compressed(data, flags);
    // A third of the stream, and all but its last byte: each must be reported as corrupt without
    // producing more bytes than the original.
    for (std::size_t cut : {stream.size() / 3, stream.size() - 1}) {
      bytes shorter(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
      decoded back = decompressed(shorter, flags, static_cast<std::uint32_t>(data.size()));
      EXPECT_EQ(back.result, status::corruptdata) << flagsname(flags) << " cut " << cut;
      EXPECT_LE(back.data.size(), data.size());
    }
    // About 18 evenly spread bytes each get two bits flipped by 0x24; a flip may still decode, so
    // only the output's size is bounded.
    for (std::size_t at = 0; at < stream.size(); at += stream.size() / 17 + 1) {
      bytes flipped = stream;
      flipped[at] ^= 0x24;
      decoded back = decompressed(flipped, flags, static_cast<std::uint32_t>(data.size()));
      EXPECT_LE(back.data.size(), data.size()) << flagsname(flags) << " flip at " << at;
    }
  }
}

}  // namespace
