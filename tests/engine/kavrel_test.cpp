// Known answers for the compressor's framing, built bit by bit on the test
// side: raw runs and their headers, afterffcode, tails and padding, Stream
// raw blocks, block headers around coded blocks, the key and the window.
#include <gtest/gtest.h>

#include <numeric>

#include "codertesting.h"
#include "engine/textcoder.h"
#include "testmethods.h"

namespace {

// Fixture for the framing tests; its recorder, inherited from codertest, collects the host calls
// that several tests below read back.
class CompressorFraming : public codertest {};

// Takes the data by value, so the caller's bytes stay as they are; the result is what a keyed
// stream should hold when the plain one is known, e.g. flag 0x01 with key 0x5A gives 0x5B.
bytes xored(bytes data, std::uint8_t key) {
  for (std::uint8_t& byte : data) byte ^= key;
  return data;
}

// Joins the parts in the order given; an empty list gives empty bytes.
bytes concat(std::initializer_list<bytes> parts) {
  bytes all;
  for (const bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// One full 64-byte block of a single value, which the tests below see coded as method bits
// followed by that byte.
bytes constantblock(std::uint8_t value) { return bytes(64, value); }

// With any block-coding flag set, empty input writes nothing at all, so there is no flag byte for
// the key to change either.
TEST_F(CompressorFraming, EmptyInputGivesAnEmptyStreamInBlockCoding) {
  for (codingflags flags : {c1, m1, c1m1, d1m1}) {
    EXPECT_TRUE(compressed({}, flags).empty()) << flagsname(flags);
    EXPECT_TRUE(compressed({}, flags, {.protect = true, .key = 0x77}).empty()) << flagsname(flags);
  }
}

// Without flags even empty input gets a leading flag byte: 1 unkeyed, and 1 ^ 0x5A = 0x5B keyed,
// so the flag byte itself is XORed.
TEST_F(CompressorFraming, EmptyInputWithoutFlagsIsTextCoded) {
  bytes stream = compressed({}, noflags);
  ASSERT_FALSE(stream.empty());
  EXPECT_EQ(stream[0], 1);
  stream = compressed({}, noflags, {.protect = true, .key = 0x5A});
  ASSERT_FALSE(stream.empty());
  EXPECT_EQ(stream[0], 0x5B);
}

// The text coder's own output is the reference: with d1 the stream equals it exactly, keyed or
// not, so the key never touches text-coded bytes, while noflags only puts the keyed flag 1 ^ 0x44
// = 0x45 in front.
TEST_F(CompressorFraming, TextModeHandsTheWholeFileToTheTextCoderUnkeyed) {
  bytes text(5000, 0);
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>("kavrel text "[i % 12]);
  bytes textcoded = textencoded(text, recorder);

  constexpr codingflags d1{true, false, false};
  EXPECT_EQ(compressed(text, d1), textcoded);
  EXPECT_EQ(compressed(text, d1, {.protect = true, .key = 0x44}), textcoded);
  bytes flagged = compressed(text, noflags, {.protect = true, .key = 0x44});
  ASSERT_FALSE(flagged.empty());
  EXPECT_EQ(flagged[0], 0x45);
  EXPECT_EQ(bytes(flagged.begin() + 1, flagged.end()), textcoded);
}

// Sizes 1, 2, 31 and 63 all stay below one 64-byte block, and such inputs come out byte for byte,
// changed only by the key's XOR.
TEST_F(CompressorFraming, ShortInputsArePlainBytes) {
  for (codingflags flags : {c1, m1, c1m1}) {
    for (std::size_t size : {1u, 2u, 31u, 63u}) {
      bytes data = randombytes(size, static_cast<std::uint32_t>(size));
      EXPECT_EQ(compressed(data, flags), data) << flagsname(flags) << size;
      EXPECT_EQ(compressed(data, flags, {.protect = true, .key = 0xC3}), xored(data, 0xC3))
          << flagsname(flags) << size;
    }
  }
}

// Header "11" followed by the block's 512 bits; the keyed form is the same bits packed with the
// key.
TEST_F(CompressorFraming, OneUncodedBlockWithoutProbabilityIsARunOfOne) {
  bytes data = randombytes(64, 1, 0xFF);
  bytes expected = testbits().put("11").putbytes(data).pack();
  // 2 + 512 = 514 bits, which round up to 65 bytes.
  ASSERT_EQ(expected.size(), 65u);
  EXPECT_EQ(compressed(data, c1), expected);
  EXPECT_EQ(compressed(data, c1, {.protect = true, .key = 0x3C}), testbits().put("11").putbytes(data).pack(0x3C));
}

// In Stream framing a raw block whose first bit is 1 is written unchanged with no header, while a
// first bit of 0 gets one 0 bit in front, which shifts every byte by a bit and costs one more
// byte.
TEST_F(CompressorFraming, StreamRawBlockKeepsOrPrefixesItsFirstBit) {
  bytes high = randombytes(64, 2);
  high[0] = 0x80;
  EXPECT_EQ(compressed(high, m1), high);
  EXPECT_EQ(compressed(high, c1m1), high);

  bytes low = high;
  low[0] = 0x7F;
  bytes expected = testbits().put("0").putbytes(low).pack();
  // 1 + 512 = 513 bits round up to 65 bytes.
  ASSERT_EQ(expected.size(), 65u);
  EXPECT_EQ(compressed(low, m1), expected);

  // 64 + 36 = 100 bytes: the short tail follows the block's bits with no header of its own.
  bytes withtail = concat({low, randombytes(36, 3)});
  EXPECT_EQ(compressed(withtail, m1), testbits().put("0").putbytes(withtail).pack());
}

// g - 1 blocks with no method: the run closes at the end, g counting the empty
// last read.
struct runcase {
  // Number of full raw blocks in the input.
  std::uint32_t blocks;
  // Expected header bits, grouped by spaces into their fields.
  const char* header;
};

// Reading the table: 6..29 blocks write "00" and blocks - 6 in five bits (29 gives 10111 = 23);
// class 11001 adds six bits for 64..127, 11010 nine bits for 128..639, 11011 twelve bits for
// 640..4735, and 11100 a 32-bit field beyond that.
const runcase runcases[] = {
    {1, "11"},
    {2, "10 00"},
    {5, "10 11"},
    {6, "00 00000"},
    {29, "00 10111"},
    {30, "00 11000 1"},
    {31, "00 11000 00"},
    {32, "00 11000 01 00000"},
    {63, "00 11000 01 11111"},
    {64, "00 11001 000000"},
    {127, "00 11001 111111"},
    {128, "00 11010 000000000"},
    {639, "00 11010 111111111"},
    {640, "00 11011 000000000000"},
    {4735, "00 11011 111111111111"},
    {4736, "00 11100 11111111111111111111111111111111"},
    {4737, "00 11100 00000000000000000000000000000000"},
};

// nomethods leaves every block uncoded, so the whole input is a single run; decoding it back
// checks that each header class is read as the same size it was written with.
TEST_F(CompressorFraming, RunHeaderAtEveryClassBoundary) {
  for (const runcase& run : runcases) {
    bytes data = randombytes(std::size_t{run.blocks} * 64, run.blocks, 0xFF);
    bytes expected = testbits().put(run.header).putbytes(data).pack();
    bytes stream = compressed(data, c1, {}, nullptr, &testmethods::nomethods);
    EXPECT_EQ(stream, expected) << run.blocks << " blocks";
    decoded back = decompressed(stream, c1, static_cast<std::uint32_t>(data.size()));
    EXPECT_EQ(back.result, status::ok) << run.blocks;
    EXPECT_TRUE(back.data == data) << run.blocks;
  }
}

// Two full blocks and a 10-byte tail take the same header as two full blocks alone, "10 00", and
// the tail bytes follow the run's bytes unchanged.
TEST_F(CompressorFraming, RunWithATailCountsTheShortBlock) {
  bytes data = randombytes(64 * 2 + 10, 4, 0xFF);
  EXPECT_EQ(compressed(data, c1), testbits().put("10 00").putbytes(data).pack());
}

// The codes seen here: a byte after 0xFF of 0..31 takes 7 bits as its value, 32..191 takes 8 bits
// as value + 32 (191 gives 223), and 192..255 takes 9 bits as value + 256 (192 gives 448, 0xFF
// gives 511).
TEST_F(CompressorFraming, BytesAfterFFTakeSevenEightOrNineBits) {
  // Each pair: a byte after 0xFF and its code.
  bytes block = {0xFF, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 31, 0xFF, 32, 0xFF, 191, 0xFF, 192, 0xFF, 0};
  // The filler is not 0xFF, so from byte 15 on every byte takes a plain 8 bits.
  block.resize(64, 0x55);
  testbits expected;
  expected.put("11");
  expected.put(0xFF, 8).put("0010000");                        // 0x10: 7 bits
  expected.put(0xFF, 8);                                       // after 0x10: 8 bits
  expected.put("111 111111").put("111 111111");                // 0xFF 0xFF: 9 bits each
  expected.put("111 111111").put("0011111");                   // ... then 31
  expected.put(0xFF, 8).put("01000000");                       // 32: 8 bits of 64
  expected.put(0xFF, 8).put("11011111");                       // 191: 223
  expected.put(0xFF, 8).put("111 000000");                     // 192: 448
  expected.put(0xFF, 8).put("0000000");                        // 0
  for (std::size_t i = 15; i < 64; ++i) expected.put(block[i], 8);
  EXPECT_EQ(compressed(block, c1, {}, nullptr, &testmethods::nomethods), expected.pack());
}

TEST_F(CompressorFraming, BlockAfterARunCarriesOnlyItsMethodBits) {
  bytes first = randombytes(64, 5, 0xFF);
  bytes data = concat({first, constantblock(0x41)});
  // After the run's bytes the constant block writes only "00" and "11" before its byte, without
  // the "01" that a block after a coded block carries.
  bytes expected = testbits().put("11").putbytes(first).put("00").put("11").put(0x41, 8).pack();
  EXPECT_EQ(compressed(data, c1, {}, nullptr, &testmethods::compressors), expected);
}

TEST_F(CompressorFraming, BlockAfterACodedBlockCarriesTheFullHeader) {
  // The 2-byte tail after the two coded blocks is written as plain bytes, with no header.
  bytes data = concat({constantblock(0x41), constantblock(0x42), bytes{7, 8}});
  bytes expected =
      testbits().put("01 00 11").put(0x41, 8).put("01 00 11").put(0x42, 8).putbytes({7, 8}).pack();
  EXPECT_EQ(compressed(data, c1, {}, nullptr, &testmethods::compressors), expected);
}

TEST_F(CompressorFraming, RunAfterFFThatEndedACodedBlockStartsWithEightBits) {
  bytes second = randombytes(64, 6, 0xFF);
  second[0] = 0x10;
  bytes data = concat({constantblock(0xFF), second});
  // The coded block ends on byte 0xFF, yet the run after it writes its first byte 0x10 in a full 8
  // bits rather than the 7-bit after-0xFF code.
  bytes expected = testbits().put("01 00 11").put(0xFF, 8).put("11").putbytes(second).pack();
  EXPECT_EQ(compressed(data, c1, {}, nullptr, &testmethods::compressors), expected);
}

TEST_F(CompressorFraming, BlockMethodsAreTriedOnlyWhileFewerThanSixBlocksPend) {
  bytes low = randombytes(64, 7);
  low[0] = 3;
  bytes pending5 = randombytes(5 * 64, 8, 0xFF);
  // Each pending block's first byte gets its top bit set, so none of them starts with the five 0
  // bits that the sixth block's code leaves out.
  for (std::size_t i = 0; i < pending5.size(); i += 64) pending5[i] |= 0x80;
  // Five pending: the grid slot codes the sixth block, after only its method bits.
  testbits coded;
  coded.put("10 11").putbytes(pending5).put("11");
  // Only bits 5..511 of the sixth block are written, 507 bits; low[0] = 3 keeps its first five
  // bits 0.
  for (std::uint32_t i = 5; i < 512; ++i) coded.put((low[i / 8] >> (7 - i % 8)) & 1, 1);
  EXPECT_EQ(compressed(concat({pending5, low}), c1, {}, nullptr, &testmethods::compressors), coded.pack());

  // Six pending: only modelled is tried, so the block joins the run.
  bytes pending6 = concat({pending5, randombytes(64, 9, 0xFF)});
  pending6[5 * 64] |= 0x80;
  bytes data = concat({pending6, low});
  // Seven blocks in one run: one more than the six of "00 00000".
  bytes expected = testbits().put("00 00001").putbytes(data).pack();
  EXPECT_EQ(compressed(data, c1, {}, nullptr, &testmethods::compressors), expected);
}

TEST_F(CompressorFraming, StreamHeadersOfCodedBlocks) {
  bytes low = randombytes(64, 10);
  low[0] = 2;
  testbits expected;
  // In Stream framing the constant block has header "01000" before its method bits "11", and the
  // block that drops its first five bits (low[0] = 2) has "0111"; both differ from the Normal
  // framing headers above.
  expected.put("01000 11").put(0x99, 8).put("0111");
  for (std::uint32_t i = 5; i < 512; ++i) expected.put((low[i / 8] >> (7 - i % 8)) & 1, 1);
  bytes data = concat({constantblock(0x99), low});
  EXPECT_EQ(compressed(data, m1, {}, nullptr, &testmethods::compressors), expected.pack());
}

TEST_F(CompressorFraming, ProtectionXorsTheTextflagAndEveryBlockByte) {
  bytes binary = randombytes(5000, 11);
  bytes plain = compressed(binary, noflags);
  // A flag byte of 0 means block coding was chosen, so every later byte is block output for the
  // key to change.
  ASSERT_EQ(plain[0], 0) << "random bytes are not text-like";
  bytes keyed = compressed(binary, noflags, {.protect = true, .key = 0xA7});
  EXPECT_EQ(keyed, xored(plain, 0xA7));

  bytes text(64, 'a');
  // 64 bytes of 'a' are text-like: flag 1 ^ 0xA7 = 0xA6.
  EXPECT_EQ(compressed(text, noflags, {.protect = true, .key = 0xA7})[0], 0xA6);

  bytes mixed = concat({constantblock(9), randombytes(100, 12)});
  bytes plainmixed = compressed(mixed, c1, {}, nullptr, &testmethods::compressors);
  EXPECT_EQ(compressed(mixed, c1, {.protect = true, .key = 0x1F}, nullptr, &testmethods::compressors),
            xored(plainmixed, 0x1F));
}

TEST_F(CompressorFraming, ThreePercentOfRareBytesIsNotText) {
  // 24 values once and 232 values three or four times: 24 of 800 bytes is
  // 3 % in single precision, one more common byte makes it text-like.
  bytes data;
  for (int v = 0; v < 24; ++v) data.push_back(static_cast<std::uint8_t>(v));
  // Values 24..103 four times each and 104..255 three times: 80 * 4 + 152 * 3 = 776, plus the 24
  // single bytes, makes 800.
  for (int v = 24; v < 256; ++v) data.insert(data.end(), v < 24 + 80 ? 4 : 3, static_cast<std::uint8_t>(v));
  ASSERT_EQ(data.size(), 800u);
  EXPECT_EQ(compressed(data, noflags)[0], 0);
  // With 801 bytes the 24 rare ones fall just under 3 %, and the data becomes text-like.
  data.push_back(200);
  EXPECT_EQ(compressed(data, noflags)[0], 1);
}

TEST_F(CompressorFraming, ReadingStopsAtPacksize) {
  bytes data = randombytes(100, 13, 0xFF);
  bytes kept(data.begin(), data.begin() + 70);
  // Of 100 bytes only 70 are read: one full block and a 6-byte tail, under the same "11" header as
  // a single block.
  EXPECT_EQ(compressed(data, c1, {.size = 70}), testbits().put("11").putbytes(kept).pack());
}

TEST_F(CompressorFraming, WindowBelowSixtyFourIsRefusedBeforeWriting) {
  kavrel compressor;
  bytes data(10, 1), written;
  memorysource input(data);
  memorysink output(written);
  packvalues values{.packsize = 10, .packwindow = 63};
  // The window is refused at init, before compress has written anything.
  EXPECT_EQ(compressor.init(input, output, noflags, values, recorder), status::smallwindow);
  // Block coding with c1 uses no window, so 63 is accepted there.
  EXPECT_EQ(compressor.init(input, output, c1, values, recorder), status::ok);  // no window used
  EXPECT_EQ(compressor.compress(), status::ok);
  values.packwindow = 64;
  EXPECT_EQ(compressor.init(input, output, noflags, values, recorder), status::ok);
  // Only the c1 compress wrote output; the later init succeeded without writing, so the 10
  // short-input bytes are the whole output.
  EXPECT_EQ(written, data);
}

// windowcounts after b full blocks: 1 + the input bytes among the last W of
// the zero fill followed by the blocks.
std::vector<std::uint32_t> expectedcounts(const bytes& data, std::uint32_t window) {
  // Only whole blocks are counted; with window 100 and 128 full bytes, from = 28, so bytes 28..127
  // each add one to a count that starts at 1.
  std::size_t full = data.size() / 64 * 64;
  std::vector<std::uint32_t> counts(256, 1);
  std::size_t from = full > window ? full - window : 0;
  for (std::size_t i = from; i < full; ++i) ++counts[data[i]];
  return counts;
}

// Bytes the pre-scan finds binary: every value about equally often.
bytes binarybytes(std::size_t size, std::uint32_t seed) {
  bytes data = randombytes(size, seed);
  // i / 2 cast to a byte runs through 0..255 every 512 bytes, so the even positions hold each
  // value equally often.
  for (std::size_t i = 0; i < size; i += 2) data[i] = static_cast<std::uint8_t>(i / 2);
  return data;
}

// The product methods with a runs slot that codes nothing.
class productnoruns : public kavrelproductmethods {
 public:
  // Never codes, in either mode, so runs are never chosen.
  std::uint32_t runsmodel(methodmode, const currentblock&, runcontinuation&, codebits&) override {
    return notapplicable;
  }
};
// ... and a matches slot that codes nothing but sees the counts of every block.
using countrecorder = testmethods::withcountwatch<productnoruns>;

// The counts the decompressor holds as an alphabet block starts, with that
// block's number.
class countreader : public dekavrelproductmethods {
 public:
  status alphabetmodel(bitinput& in, blockrestorer& out) override {
    // The counts are copied before the base model reads the block, and the number is stored one
    // higher so it can be compared with countsseen[block - 1].
    seen.emplace_back(out.blocknumber() + 1, std::vector<std::uint32_t>(out.windowcounts(), out.windowcounts() + 256));
    return dekavrelproductmethods::alphabetmodel(in, out);
  }
  // Pairs of block number and the 256 window counts seen as that block began.
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> seen;
};

TEST_F(CompressorFraming, WindowCountsHoldTheHistoryAtEveryBlock) {
  for (std::uint32_t window : {64u, 100u, 16384u}) {
    // 300 blocks of binary bytes, then one that the alphabet model codes, so
    // that both sides are seen holding the counts of all 300.
    bytes data = binarybytes(64 * 300, window);
    // Block 301, a single repeated byte; the 17-byte tail after it is not a full block.
    data.resize(data.size() + 64, 0x55);
    bytes tail = randombytes(17, window);
    data.insert(data.end(), tail.begin(), tail.end());
    countrecorder compressors;
    bytes stream = compressed(data, noflags, {.window = window}, nullptr, &compressors);
    ASSERT_EQ(stream[0], 0);
    // 300 binary blocks and the constant block, one set of counts each; the tail adds none.
    ASSERT_EQ(compressors.countsseen.size(), 301u);
    for (std::size_t b = 1; b <= 301; ++b) {
      // Counts seen for block b must reflect exactly the 64 * (b - 1) bytes before it.
      bytes before(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(64 * (b - 1)));
      ASSERT_EQ(compressors.countsseen[b - 1], expectedcounts(before, window)) << "window " << window << " block " << b;
    }

    countreader decompressors;
    decoded back = decompressed(stream, noflags, static_cast<std::uint32_t>(data.size()), {.window = window},
                                nullptr, &decompressors);
    EXPECT_EQ(back.result, status::ok);
    EXPECT_TRUE(back.data == data);
    ASSERT_FALSE(decompressors.seen.empty());
    // The last block that the alphabet model decoded is the constant block, number 301.
    EXPECT_EQ(decompressors.seen.back().first, 301u) << "window " << window;
    for (const auto& [block, counts] : decompressors.seen)
      EXPECT_EQ(counts, compressors.countsseen[block - 1]) << "window " << window << " block " << block;
  }
}

TEST_F(CompressorFraming, SecondBlockUncountsOnlyBytesThatCameFromTheInput) {
  // W = 100: after block 2 the bytes of block 1 at window[36..63] leave; the
  // 36 zero-fill bytes in front of them are never taken out.
  bytes data = binarybytes(1024, 3);
  countrecorder compressors;
  compressed(data, noflags, {.window = 100}, nullptr, &compressors);
  ASSERT_GE(compressors.countsseen.size(), 4u);
  // Counts as block 3 starts, after 128 input bytes.
  std::vector<std::uint32_t> third = compressors.countsseen[2];
  std::vector<std::uint32_t> expected(256, 1);
  for (std::size_t i = 28; i < 128; ++i) ++expected[data[i]];  // the last 100 input bytes
  EXPECT_EQ(third, expected);
  // Each value starts at 1 and exactly 100 input bytes are counted, 356 in all.
  EXPECT_EQ(std::accumulate(third.begin(), third.end(), 0u), 256u + 100u);
}

// The constant slot, whose code has one bit more than its cost.
class longercode : public testmethods::constantset {
 public:
  // Its cost says 10 bits but the code it writes is 11 bits: "11", the byte, and a trailing 1.
  std::uint32_t alphabetmodel(methodmode mode, const currentblock& block, codebits& out) override {
    if (!testmethods::isconstant(block)) return notapplicable;
    if (mode == methodmode::cost) return 10;
    out.put(0b11, 2);
    out.put(block.block[0], 8);
    out.put(1, 1);
    return 11;
  }
};

TEST_F(CompressorFraming, CodeLongerThanItsCostIsReportedAndKept) {
  longercode wrong;
  bytes stream = compressed(constantblock(0x20), c1, {}, nullptr, &wrong);
  // The extra bit stays in the stream even though it exceeds the cost.
  EXPECT_EQ(stream, testbits().put("01 00 11").put(0x20, 8).put("1").pack());
  ASSERT_EQ(recorder.messages(codingpoint::blockcheck), 1);
  const recordedcall* message = nullptr;
  // Keeps the last "message" call recorded.
  for (const recordedcall& call : recorder.calls)
    if (call.operation == "message") message = &call;
  ASSERT_EQ(message->numbers.size(), 7u + 64u);
  // 10 and 11 are the reported cost and the written code length.
  EXPECT_EQ(std::vector<std::int64_t>(message->numbers.begin(), message->numbers.begin() + 7),
            (std::vector<std::int64_t>{1, 0, 10, 11, 2, 0, 0}));
  // The 64 numbers after the first seven begin with the block's byte 0x20.
  EXPECT_EQ(message->numbers[7], 0x20);
  // After reporting, the last call the host receives is waitkey.
  EXPECT_EQ(recorder.calls.back().operation, "waitkey");
}

// Stream framing takes `fivebitradix` on the method's own test of the
// block's bits, as Normal framing does.
TEST_F(CompressorFraming, FiveBitRadixTestOfStreamFraming) {
  currentblock block;
  radixencoder radix;
  std::fill(std::begin(block.block), std::end(block.block), std::uint8_t{0});
  // An all-zero block is accepted.
  EXPECT_EQ(radix.fivebitcost(block), takenlimit);
  block.block[0] = 0b00111100;  // bits 2..5: the first group's top four bits
  EXPECT_EQ(radix.fivebitcost(block), notapplicable);
  block.block[0] = 0b00111000;  // 1110 x: fits
  EXPECT_EQ(radix.fivebitcost(block), takenlimit);
  // Group 8 starts at bit 42: four ones are fine, five are not.
  block.block[5] = 0b00111100;  // bits 42..45 set, bit 46 clear
  EXPECT_EQ(radix.fivebitcost(block), takenlimit);
  block.block[5] = 0b00111110;
  EXPECT_EQ(radix.fivebitcost(block), notapplicable);

  // A block that only fivebitradix codes, in Stream framing: "0101" and its 507 bits.
  class fivebitonly : public testmethods::nomethodset {
   public:
    // Only this slot is passed on to the product methods; every other slot keeps nomethodset's
    // behaviour.
    std::uint32_t fivebitradix(methodmode mode, const currentblock& block, codebits& out) override {
      return product.fivebitradix(mode, block, out);
    }
    kavrelproductmethods product;
  } methods;
  bytes zeros(64, 0);
  // 64 zero bytes become "0101" followed by 507 zero bits, 511 bits in all.
  EXPECT_EQ(compressed(zeros, m1, {}, nullptr, &methods), testbits().put("0101").put(std::string(507, '0')).pack());
  bytes five(64, 0);
  five[0] = 0b00111100;
  // Five ones in the first group cannot be coded, so the block goes out raw, with a 0 in front
  // because its first bit is 0.
  EXPECT_EQ(compressed(five, m1, {}, nullptr, &methods), testbits().put("0").putbytes(five).pack());
}

TEST_F(CompressorFraming, ProgressShowsEachPercentOnceAndStepsWithoutASize) {
  recorder.recordprogress = true;
  compressed(randombytes(1000, 14, 0xFF), c1);
  std::vector<std::uint64_t> percents;
  bool started = false;
  for (const recordedcall& call : recorder.calls) {
    if (call.point == codingpoint::compressstart) started = true;
    if (call.point != codingpoint::compressbyte) continue;
    // With a size known, every report carries the total of 1000.
    EXPECT_EQ(call.total, 1000u);
    percents.push_back(call.done);
  }
  EXPECT_TRUE(started);
  std::vector<std::uint64_t> each;  // the first count of each new percentage
  // Mirrors the percentage in double arithmetic and keeps only the first count at which it rises.
  for (std::uint64_t done = 1, last = 0; done <= 1000; ++done) {
    auto percent = static_cast<std::uint64_t>(static_cast<double>(done) / 1000.0 * 100.0);
    if (percent > last) each.push_back(done);
    last = std::max(last, percent);
  }
  EXPECT_EQ(percents, each);

  recorder.calls.clear();
  // With size 0 there is no total: reports come every 8192 bytes, at 8192 and 16384 of the 20000.
  compressed(randombytes(20000, 15, 0xFF), c1, {.size = 0});
  std::vector<std::uint64_t> dones, rawruns;
  for (const recordedcall& call : recorder.calls) {
    if (call.point == codingpoint::compressbyte) dones.push_back(call.done);
    if (call.point == codingpoint::rawrunbyte) rawruns.push_back(call.done);
  }
  EXPECT_EQ(dones, (std::vector<std::uint64_t>{8192, 16384}));
  ASSERT_FALSE(rawruns.empty());
  // Raw-run progress also steps in multiples of 8192.
  for (std::uint64_t done : rawruns) EXPECT_EQ(done % 8192, 0u);
}

TEST_F(CompressorFraming, ProgressCountsTheTextflagByteAsWritten) {
  recorder.recordprogress = true;
  bytes data = randombytes(20000, 16);
  // Random bytes with no methods are block coded, with flag byte 0.
  bytes stream = compressed(data, noflags, {.size = 0}, nullptr, &testmethods::nomethods);
  ASSERT_EQ(stream[0], 0);
  std::vector<std::uint32_t> written;
  for (const recordedcall& call : recorder.calls)
    if (call.point == codingpoint::compressbyte) written.push_back(call.extra);
  // Every block is deferred until the end, so only the textflag byte is out.
  EXPECT_EQ(written, (std::vector<std::uint32_t>{1, 1}));
}

}  // namespace
