// Run continuations: a runs model that codes bytes past its block, with a
// test method in the runs-model slot. The driver must count them, keep them
// out of the window, give them back when another sub-model wins, and never
// drop them.
#include <gtest/gtest.h>

#include "codertesting.h"
#include "testmethods.h"

namespace {

class RunContinuation : public codertest {
 protected:
  void TearDown() override { testmethods::constantrunpadding = 0; }
};

bytes concat(std::initializer_list<bytes> parts) {
  bytes all;
  for (const bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

void expectroundtrip(const bytes& data, codingflags flags, kavrelmethods& methods, packsettings settings = {}) {
  bytes stream = compressed(data, flags, settings, nullptr, &methods);
  decoded back = decompressed(stream, flags, static_cast<std::uint32_t>(data.size()), settings, nullptr,
                              &testmethods::decompressors);
  EXPECT_EQ(back.result, status::ok) << flagsname(flags);
  EXPECT_TRUE(back.data == data) << flagsname(flags);
}

TEST_F(RunContinuation, ContinuationToTheEndLeavesNoTail) {
  bytes data(64 + 50, 0x61);
  bytes stream = compressed(data, c1, {}, nullptr, &testmethods::runcompressors);
  EXPECT_EQ(stream, testbits().put("01 00 01").put(0x61, 8).put(50, 32).pack());
  expectroundtrip(data, c1, testmethods::runcompressors);
  // The continued bytes count toward the packed size: when it ends the file
  // before the input does, nothing after them is read.
  bytes longer = concat({data, bytes{0x62, 0x63}});
  EXPECT_EQ(compressed(longer, c1, {.size = 114}, nullptr, &testmethods::runcompressors), stream);
}

TEST_F(RunContinuation, NextBlockStartsAfterTheContinuation) {
  bytes after = randombytes(64 + 5, 1, 0x61);
  bytes data = concat({bytes(64 + 7, 0x61), after});
  bytes stream = compressed(data, c1, {}, nullptr, &testmethods::runcompressors);
  EXPECT_EQ(stream, testbits().put("01 00 01").put(0x61, 8).put(7, 32).put("11").putbytes(after).pack());
  expectroundtrip(data, c1, testmethods::runcompressors);
}

TEST_F(RunContinuation, ShorterThanFourIsNoContinuation) {
  bytes data = concat({bytes(64 + 3, 0x61), bytes{0x62}});
  bytes stream = compressed(data, c1, {}, nullptr, &testmethods::runcompressors);
  EXPECT_EQ(stream, testbits().put("01 00 01").put(0x61, 8).put(0, 32).putbytes({0x61, 0x61, 0x61, 0x62}).pack());
}

TEST_F(RunContinuation, CheaperSubModelGivesTheBytesBack) {
  // The constant slot (10 bits) beats the run slot (42): the 10 continued
  // bytes are read again as the start of the next block.
  bytes after = randombytes(54, 2, 0x61);
  bytes data = concat({bytes(64 + 10, 0x61), after});
  bytes stream = compressed(data, c1, {}, nullptr, &testmethods::runandconstantcompressors);
  EXPECT_EQ(stream, testbits()
                        .put("01 00 11")
                        .put(0x61, 8)
                        .put("11")
                        .putbytes(bytes(10, 0x61))
                        .putbytes(after)
                        .pack());
  expectroundtrip(data, c1, testmethods::runandconstantcompressors);
}

TEST_F(RunContinuation, SixtyFourContinuedBytesKeepTheRunsModel) {
  bytes data = concat({bytes(64 + 64, 0x61), bytes{1, 2}});
  bytes stream = compressed(data, c1, {}, nullptr, &testmethods::runandconstantcompressors);
  EXPECT_EQ(stream, testbits().put("01 00 01").put(0x61, 8).put(64, 32).putbytes({1, 2}).pack());
  expectroundtrip(data, c1, testmethods::runandconstantcompressors);
}

TEST_F(RunContinuation, CostAboveTheLimitStillCodesTheContinuedBlock) {
  // Too dear to be chosen, but dearer than no other sub-model (which cost
  // 513), or continued for 64 bytes or more: the continued bytes are gone
  // from the input, so the block must go with them, in Stream framing too.
  struct dearcase {
    std::uint32_t padding, continued;
  };
  for (dearcase dear : {dearcase{468, 20}, dearcase{480, 70}}) {
    testmethods::constantrunpadding = dear.padding;
    bytes data = concat({randombytes(64, 3, 0x61), bytes(64 + dear.continued, 0x61), randombytes(100, 4, 0x61)});
    for (codingflags flags : {c1, m1, c1m1}) expectroundtrip(data, flags, testmethods::runcompressors);

    bytes stream = compressed(bytes(64 + dear.continued, 0x61), m1, {}, nullptr, &testmethods::runcompressors);
    testbits expected;
    expected.put("01000 01").put(0x61, 8).put(dear.continued, 32);
    for (std::uint32_t i = 0; i < dear.padding; ++i) expected.put("0");
    EXPECT_EQ(stream, expected.pack()) << dear.padding;
  }
}

TEST_F(RunContinuation, DearerThanNotApplicableGivesTheBytesBack) {
  testmethods::constantrunpadding = 480;  // 522 bits: the 513 of the others wins
  bytes data = concat({bytes(64 + 20, 0x61), bytes{5}});
  bytes stream = compressed(data, c1, {}, nullptr, &testmethods::runcompressors);
  EXPECT_EQ(stream, testbits().put("11").putbytes(data).pack());
  expectroundtrip(data, c1, testmethods::runcompressors);
}

// The counts the decompressor holds as the constant-run slot restores a block.
class runcountreader : public testmethods::decoderset {
 public:
  status runsmodel(std::uint32_t submodel, bitinput& in, blockrestorer& out) override {
    seen.emplace_back(out.blocknumber() + 1, std::vector<std::uint32_t>(out.windowcounts(), out.windowcounts() + 256));
    return testmethods::decoderset::runsmodel(submodel, in, out);
  }
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> seen;
};

TEST_F(RunContinuation, ContinuedBytesStayOutOfTheWindowOnBothSides) {
  bytes binary = randombytes(64 * 20, 5);
  for (std::size_t i = 0; i < binary.size(); i += 2) binary[i] = static_cast<std::uint8_t>(i / 2);
  // After the history, a constant block that the constant-run slot codes
  // (without a continuation), where both sides are seen holding the counts.
  bytes data = concat({binary, bytes(64 + 30, 0x55), binary, bytes(64, 0x66), bytes{9, 8, 7}});
  for (std::uint32_t window : {64u, 100u, 16384u}) {
    testmethods::withcountwatch<testmethods::withconstantrun<testmethods::nomethodset>> compressors;
    bytes stream = compressed(data, noflags, {.window = window}, nullptr, &compressors);
    ASSERT_EQ(stream[0], 0);
    runcountreader decompressors;
    decoded back = decompressed(stream, noflags, static_cast<std::uint32_t>(data.size()), {.window = window},
                                nullptr, &decompressors);
    EXPECT_EQ(back.result, status::ok);
    EXPECT_TRUE(back.data == data);
    // 1 + the last W bytes of full blocks, the 30 continued bytes left out.
    bytes blocks = concat({binary, bytes(64, 0x55), binary});
    std::vector<std::uint32_t> expected(256, 1);
    for (std::size_t i = blocks.size() - std::min<std::size_t>(window, blocks.size()); i < blocks.size(); ++i)
      ++expected[blocks[i]];
    ASSERT_EQ(compressors.countsseen.size(), 42u);
    EXPECT_EQ(compressors.countsseen.back(), expected) << window;
    ASSERT_EQ(decompressors.seen.size(), 2u);
    EXPECT_EQ(decompressors.seen.back().first, 42u);
    EXPECT_EQ(decompressors.seen.back().second, expected) << window;
  }
}

TEST_F(RunContinuation, ContinuationPastTheSizeIsDamage) {
  bytes stream = testbits().put("01 00 01").put(0x61, 8).put(1000, 32).pack();
  decoded back = decompressed(stream, c1, 100, {}, nullptr, &testmethods::decompressors);
  EXPECT_EQ(back.result, status::corruptdata);
  EXPECT_EQ(back.data.size(), 100u);
}

}  // namespace
