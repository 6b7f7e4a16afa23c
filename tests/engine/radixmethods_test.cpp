// The radix methods: which blocks they take, their codes against answers
// worked out by hand and against the digit-by-digit model of the big number,
// hand-made streams for the decoders (good and damaged), and round trips
// through both drivers in every block framing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codertesting.h"
#include "decimalmodel.h"
#include "engine/decimalnumber.h"
#include "support/corpus.h"
#include "testmethods.h"

namespace {

using cellrow = std::vector<std::uint32_t>;  // 512 block bits, bit 7 of byte 0 first

// Packs the 512 cells into 64 bytes, most significant bit first: cell i lands in byte i/8 at bit 7
// - i%8, so setting cell 9 gives byte 1 the value 0x40. Each cell must be 0 or 1, because a larger
// value would be shifted into the neighbouring bits of the same byte.
bytes blockof(const cellrow& cells) {
  bytes block(64, 0);
  for (std::uint32_t i = 0; i < 512; ++i) block[i / 8] |= static_cast<std::uint8_t>(cells[i] << (7 - i % 8));
  return block;
}

// Writes the low width bits of value into cells start to start+width-1, highest bit first. For
// example, width 5 with value 3 at start 2 gives cells 2 to 6 the bits 0,0,0,1,1. Any bits of
// value above width are dropped.
void putgroup(cellrow& cells, std::uint32_t start, std::uint32_t width, std::uint32_t value) {
  for (std::uint32_t i = 0; i < width; ++i) cells[start + i] = (value >> (width - 1 - i)) & 1;
}

// Groups of 5 bits from bit 2 on, after the two leading bits.
cellrow fivecells(std::uint32_t leading, const std::vector<std::uint32_t>& groups) {
  // Two leading bits plus 102 groups of 5 bits make exactly 512 cells. A groups vector longer than
  // 102 would write past the end of cells.
  cellrow cells(512, 0);
  putgroup(cells, 0, 2, leading);
  for (std::uint32_t g = 0; g < groups.size(); ++g) putgroup(cells, 2 + 5 * g, 5, groups[g]);
  return cells;
}

// Groups of 10 bits from bit 0 on, then the two last bits.
cellrow tencells(const std::vector<std::uint32_t>& groups, std::uint32_t trailing) {
  // 51 groups of 10 bits fill cells 0 to 509, leaving cells 510 and 511 for the two trailing bits.
  cellrow cells(512, 0);
  for (std::uint32_t g = 0; g < groups.size(); ++g) putgroup(cells, 10 * g, 10, groups[g]);
  putgroup(cells, 510, 2, trailing);
  return cells;
}

// Five-bit groups all 0 but the ones given as {group, value}.
cellrow fivecellswith(std::uint32_t leading,
                      std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> set) {
  // 102 is the number of five-bit groups that fit after the two leading bits, so every group index
  // in set must be below 102.
  std::vector<std::uint32_t> groups(102, 0);
  for (const auto& [group, value] : set) groups[group] = value;
  return fivecells(leading, groups);
}

// The five-bit method takes a group only when it lies below this radix. The cases in
// WhichBlocksEachMethodTakes show this: group 0 takes 29 but not 30, and group 8 takes 30 but not
// 31.
std::uint32_t fiveradix(std::uint32_t group) { return group < 8 ? 30 : 31; }

// Expands each hex digit (0-9 and lowercase a-f only) into four bits, highest first, then keeps
// the last n bits. For example, "1f" with n 5 gives "00011111" and then "11111". n may not exceed
// four times the number of digits.
std::string hexbits(const std::string& hex, std::uint32_t n) {
  std::string bits;
  for (char c : hex) {
    const int v = c <= '9' ? c - '0' : c - 'a' + 10;
    for (int b = 3; b >= 0; --b) bits += static_cast<char>('0' + ((v >> b) & 1));
  }
  return bits.substr(bits.size() - n);
}

// Gives two binary characters, high bit first; the value 2 gives "10".
std::string twobits(std::uint32_t value) {
  return {static_cast<char>('0' + (value >> 1 & 1)), static_cast<char>('0' + (value & 1))};
}

// Holds the method's cost, the length its code function reports, and the code bits as '0'/'1'
// characters. length and bits stay 0 and empty when the block is refused.
struct codedblock {
  std::uint32_t cost = 0, length = 0;
  std::string bits;
};

// Asks the chosen method for its cost first and only codes the block when that cost does not
// exceed takenlimit. A refused block therefore returns with just its cost set.
codedblock coderadix(const bytes& bytes, bool tenbit) {
  currentblock block;
  std::copy(bytes.begin(), bytes.end(), block.block);
  radixencoder coder;
  codedblock result;
  result.cost = tenbit ? coder.tenbitcost(block) : coder.fivebitcost(block);
  if (result.cost > takenlimit) return result;
  codebits code;
  result.length = tenbit ? coder.tenbitcode(block, code) : coder.fivebitcode(block, code);
  // Reads the code bit by bit in stream order, so the result can be compared directly with the
  // expected strings.
  for (std::uint32_t i = 0; i < code.length(); ++i) result.bits += static_cast<char>('0' + code.bit(i));
  return result;
}

// What the code must be, by the digit-by-digit model: the two carried bits,
// then the 505 low binary digits of the Horner number.
std::string modelcode(const std::string& carried, std::uint32_t first,
                      const std::vector<std::pair<std::uint32_t, std::uint32_t>>& radixdigits) {
  // Runs Horner's scheme: the first group is the starting value, and each step multiplies by the
  // radix and adds the digit. The model's binary digits 7 to 511 are then appended to the two
  // carried bits, which gives a 507-character code.
  auto model = std::make_unique<decimalmodel::number>();
  model->setvalue(decimalmodel::operanda, first);
  for (const auto& [radix, digit] : radixdigits) model->hornerstep(radix, digit);
  model->operandtoresult();
  model->decimaltobinary();
  std::string bits = carried;
  for (std::uint32_t i = 7; i < 512; ++i) bits += static_cast<char>('0' + model->binarydigits[i]);
  return bits;
}

class RadixMethods : public codertest {};

// A cost of 507 means the method takes the block and 513 means it refuses it. Ten-bit groups are
// filled with 34, and the cases show the accepted range is 34 to 989: 33 and 990 are both refused.
TEST_F(RadixMethods, WhichBlocksEachMethodTakes) {
  auto fivewith = [](std::uint32_t group, std::uint32_t value) {
    return blockof(fivecellswith(0, {{group, value}}));
  };
  auto tenwith = [](std::uint32_t group, std::uint32_t value) {
    std::vector<std::uint32_t> groups(51, 34);
    groups[group] = value;
    return blockof(tencells(groups, 0));
  };
  const struct {
    const char* what;
    bytes block;
    std::uint32_t five, ten;
  } cases[] = {
      {"all zero", bytes(64, 0), 507, 513},
      {"all ones", bytes(64, 0xFF), 513, 513},
      {"group 0 is 29", fivewith(0, 29), 507, 513},
      {"group 0 is 30", fivewith(0, 30), 513, 513},
      {"group 7 is 31", fivewith(7, 31), 513, 513},
      {"group 8 is 30", fivewith(8, 30), 507, 513},
      {"group 8 is 31", fivewith(8, 31), 513, 513},
      {"group 101 is 31", fivewith(101, 31), 513, 513},
      {"ten-bit groups all 34", tenwith(0, 34), 507, 507},
      {"a ten-bit group 33", tenwith(50, 33), 507, 513},
      {"a ten-bit group 989", tenwith(25, 989), 507, 507},
      {"a ten-bit group 990", tenwith(0, 990), 507, 513},
      {"ten-bit groups all 989, last bits 11", blockof(tencells(std::vector<std::uint32_t>(51, 989), 3)), 507,
       507},
  };
  // Each block is costed by both methods, because a block can qualify for one, both or neither.
  for (const auto& c : cases) {
    EXPECT_EQ(coderadix(c.block, false).cost, c.five) << c.what;
    EXPECT_EQ(coderadix(c.block, true).cost, c.ten) << c.what;
  }
}

// Each expected code is the two carried bits followed by the number in 505 bits. For example,
// groups 100 and 101 holding 1 and 2 make the number 1 x 31 + 2 = 33, which is 100001. The groups
// vector is the all-zero base copied by the largest-number case.
TEST_F(RadixMethods, CodesKnownAnswers) {
  std::vector<std::uint32_t> groups(102, 0);
  const struct {
    const char* what;
    bytes block;
    bool tenbit;
    std::string code;
  } cases[] = {
      {"zero block", bytes(64, 0), false, std::string(507, '0')},
      {"leading bits 10, group 101 is 1", blockof(fivecellswith(2, {{101, 1}})), false,
       "10" + std::string(504, '0') + "1"},
      {"groups 100 and 101 are 1 and 2: 33", blockof(fivecellswith(1, {{100, 1}, {101, 2}})), false,
       "01" + std::string(499, '0') + "100001"},
      {"group 7 is 1: 31^94", blockof(fivecellswith(0, {{7, 1}})), false,
       "00" + hexbits("000000000033c8e025ff3fea9e04b5c37dcbfdc539d016b2ada716cf106daa70f060768528c013b4fa66bf"
                      "851bf8dfae"
                      "a65ac5b5c46527cb363c19328464041",
                      505)},
      {"every group at its largest: 30^8 x 31^94 - 1",
       blockof(fivecells(3,
                         [&] {
                           // Puts every group at its radix minus one (29 for the first eight, 30
                           // for the rest), which gives the largest number the five-bit method can
                           // hold.
                           auto g = groups;
                           std::fill(g.begin(), g.begin() + 8, 29);
                           std::fill(g.begin() + 8, g.end(), 30);
                           return g;
                         }())),
       false,
       "11" + hexbits("1ee6a2c52449566ef0ce644b4367f0503aa78e6a1c6d57e6ad6d97e5c4b3ec69794608388b45628f37116b"
                      "fcf76be8"
                      "89cd92ca0643dfbdce6dfed1d8fbbc0ff",
                      505)},
      {"ten-bit groups all 989, last bits 11: 956^51 - 1",
       blockof(tencells(std::vector<std::uint32_t>(51, 989), 3)), true,
       "11" + hexbits("1ec93dd78dc1154e0f27e1a18c04858b2860fe55a8fbc0130560076994658befaaf1aa2f27aa35cf2e1f00"
                      "25bf34d6"
                      "55e4133bfffffffffffffffffffffffff",
                      505)},
      {"ten-bit group 0 is 35, the rest 34, last bits 01: 956^50",
       blockof(tencells(
           [] {
             // Group 0 is 35, one above the smallest value 34, so the leading digit is 1. With
             // every other digit 0, the number is 956^50.
             std::vector<std::uint32_t> g(51, 34);
             g[0] = 35;
             return g;
           }(),
           1)),
       true,
       "01" + hexbits("00083e753f13c005b4804f3b5951691c434170bc12a75c0cdf9a9c648762a6707397d150eb6c18281dc5a7"
                      "e6551647"
                      "fd697a210000000000000000000000000",
                      505)},
  };
  // Every accepted block costs 507 bits and its code is 507 bits long, whichever method codes it.
  for (const auto& c : cases) {
    const codedblock coded = coderadix(c.block, c.tenbit);
    EXPECT_EQ(coded.cost, 507u) << c.what;
    EXPECT_EQ(coded.length, 507u) << c.what;
    EXPECT_EQ(coded.bits, c.code) << c.what;
  }
}

// Groups are drawn inside their ranges so that every block qualifies. Group 0 becomes the model's
// starting value and groups 1 onward become the Horner steps.
TEST_F(RadixMethods, CodesMatchTheDigitModelOnRandomBlocks) {
  std::mt19937 random(121);
  for (int trial = 0; trial < 16; ++trial) {
    const std::uint32_t leading = random() % 4;
    std::vector<std::uint32_t> groups(102);
    for (std::uint32_t g = 0; g < 102; ++g) groups[g] = random() % fiveradix(g);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> steps;
    for (std::uint32_t g = 1; g < 102; ++g) steps.emplace_back(fiveradix(g), groups[g]);
    const codedblock coded = coderadix(blockof(fivecells(leading, groups)), false);
    // The cost must equal the emitted length before the code bits are compared; this is asserted,
    // so a mismatch stops the test.
    ASSERT_EQ(coded.length, coded.cost);
    EXPECT_EQ(coded.bits, modelcode(twobits(leading), groups[0], steps)) << "five-bit trial " << trial;
  }
  for (int trial = 0; trial < 16; ++trial) {
    const std::uint32_t trailing = random() % 4;
    std::vector<std::uint32_t> groups(51);
    // Draws ten-bit groups from 34 to 989. Their digits are the group values minus 34, which is
    // why the steps subtract 34.
    for (std::uint32_t& g : groups) g = 34 + random() % 956;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> steps;
    for (std::uint32_t g = 1; g < 51; ++g) steps.emplace_back(956, groups[g] - 34);
    const codedblock coded = coderadix(blockof(tencells(groups, trailing)), true);
    ASSERT_EQ(coded.length, coded.cost);
    EXPECT_EQ(coded.bits, modelcode(twobits(trailing), groups[0] - 34, steps)) << "ten-bit trial " << trial;
  }
}

// Normal framing without a window ("-c1"): the block header "01", the
// method bits, then the code; 64 bytes restore exactly one block.
TEST_F(RadixMethods, DecodesHandMadeStreams) {
  // 505 bits holding the number 1.
  const std::string top = std::string(504, '0') + "1";
  // "0101" is the "01" header followed by the five-bit method bits "01"; "0110" carries the
  // ten-bit method bits "10". The ten-bit zero number restores groups of 34, because digit 0 maps
  // to the smallest group value.
  const struct {
    const char* what;
    std::string bits;
    bytes block;
  } cases[] = {
      {"five-bit zero block", "0101" + std::string(507, '0'), bytes(64, 0)},
      {"five-bit, group 101 is 1",
       "0101"
       "10" +
           top,
       blockof(fivecellswith(2, {{101, 1}}))},
      {"ten-bit 956^51 - 1",
       "0110"
       "11" +
           hexbits("1ec93dd78dc1154e0f27e1a18c04858b2860fe55a8fbc0130560076994658befaaf1a"
                   "a2f27aa35cf2e1f0025bf34d655e4133bfffffffffffffffffffffffff",
                   505),
       blockof(tencells(std::vector<std::uint32_t>(51, 989), 3))},
      {"ten-bit zero number",
       "0110"
       "00" +
           std::string(505, '0'),
       blockof(tencells(std::vector<std::uint32_t>(51, 34), 0))},
  };
  for (const auto& c : cases) {
    // An expected size of 64 makes the decoder stop after exactly one block.
    const decoded back = decompressed(testbits().put(c.bits).pack(), c1, 64);
    EXPECT_EQ(back.result, status::ok) << c.what;
    EXPECT_EQ(back.data, c.block) << c.what;
  }
}

// 505 bits hold numbers the encoders never write: their first group would
// leave its range (30 and more for five-bit groups, 956 and more for ten-bit).
TEST_F(RadixMethods, RefusesNumbersNoBlockCodesTo) {
  // This is one more than the all-largest five-bit number from CodesKnownAnswers: its hex ends in
  // ...bc100 where that one ends in ...bc0ff.
  const std::string fivelimit = hexbits(
      "1ee6a2c52449566ef0ce644b4367f0503aa78e6a1c6d57e6ad6d97e5c4b3ec69794608388b45628f37116bfcf76be889cd92ca"
      "0643dfbd"
      "ce6dfed1d8fbbc100",
      505);  // 30^8 x 31^94
  // One more than 956^51 - 1, the largest ten-bit number.
  const std::string tenlimit = hexbits(
      "1ec93dd78dc1154e0f27e1a18c04858b2860fe55a8fbc0130560076994658befaaf1aa2f27aa35cf2e1f0025bf34d655e4133c"
      "000000000"
      "0000000000000000",
      505);  // 956^51
  const struct {
    const char* what;
    std::string bits;
  } cases[] = {
      {"five-bit 30^8 x 31^94",
       "0101"
       "00" +
           fivelimit},
      {"five-bit all ones", "0101" + std::string(507, '1')},
      {"ten-bit 956^51",
       "0110"
       "00" +
           tenlimit},
      {"ten-bit all ones", "0110" + std::string(507, '1')},
  };
  for (const auto& c : cases) {
    // Clears the calls recorded by the previous case, so each case starts empty.
    recorder.calls.clear();
    const decoded back = decompressed(testbits().put(c.bits).pack(), c1, 64);
    // A refused number must give corruptdata with no bytes written at all.
    EXPECT_EQ(back.result, status::corruptdata) << c.what;
    EXPECT_TRUE(back.data.empty()) << c.what;
  }
}

// Only the radix methods code: every block either takes one of them or
// leaves as raw bytes, so the streams show their codes plainly.
class radixonlyset : public testmethods::nomethodset {
 public:
  // Both overrides forward to the product methods, so these two radix methods are the only ones
  // this set adds to nomethodset.
  std::uint32_t fivebitradix(methodmode mode, const currentblock& block, codebits& out) override {
    return product.fivebitradix(mode, block, out);
  }
  std::uint32_t tenbitradix(methodmode mode, const currentblock& block, codebits& out) override {
    return product.tenbitradix(mode, block, out);
  }

  kavrelproductmethods product;
};
// Shared instance that expectroundtrip uses as its default method set.
radixonlyset radixonly;

// The four framings: normal, "-c1", "-m1" and both together.
const codingflags blockflags[] = {noflags, c1, m1, c1m1};
// One unprotected setting and one protected setting with key 0x5A, so that each framing is checked
// both ways.
const packsettings keys[] = {{}, {.protect = true, .key = 0x5A}};

// Draws every group within its five-bit radix, so the block always qualifies for the five-bit
// method.
bytes randomfiveblock(std::mt19937& random) {
  std::vector<std::uint32_t> groups(102);
  for (std::uint32_t g = 0; g < 102; ++g) groups[g] = random() % fiveradix(g);
  return blockof(fivecells(random() % 4, groups));
}

bytes randomtenblock(std::mt19937& random) {
  std::vector<std::uint32_t> groups(51);
  for (std::uint32_t& g : groups) g = 34 + random() % 956;
  return blockof(tencells(groups, random() % 4));
}

// Compresses the data while recording, requires no blockcheck messages, then decompresses with the
// same flags and settings and the original size. It checks both the status and the exact bytes,
// and labels each failure with the flags and the protection setting.
void expectroundtrip(const bytes& data, codingflags flags, packsettings settings, const std::string& what,
                     recordingcodinghost& recorder, kavrelmethods* compressors = &radixonly) {
  recorder.calls.clear();
  const bytes stream = compressed(data, flags, settings, nullptr, compressors, &recorder);
  EXPECT_EQ(recorder.messages(codingpoint::blockcheck), 0) << what << " " << flagsname(flags);
  const decoded back = decompressed(stream, flags, static_cast<std::uint32_t>(data.size()), settings);
  EXPECT_EQ(back.result, status::ok) << what << " " << flagsname(flags) << " key " << settings.protect;
  EXPECT_TRUE(back.data == data) << what << " " << flagsname(flags) << " key " << settings.protect;
}

// Every third block is plain random bytes, so blocks that no method takes sit between radix
// blocks. A 17-byte tail ends the data on a partial block.
TEST_F(RadixMethods, BlocksOfBothMethodsRoundTripInEveryFraming) {
  std::mt19937 random(5);
  bytes data;
  for (int i = 0; i < 24; ++i) {
    const bytes block = i % 3 == 2   ? randombytes(64, i, 0)
                        : i % 3 == 1 ? randomtenblock(random)
                                     : randomfiveblock(random);
    data.insert(data.end(), block.begin(), block.end());
  }
  const bytes tail = randombytes(17, 3);
  data.insert(data.end(), tail.begin(), tail.end());
  for (codingflags flags : blockflags)
    for (const packsettings& settings : keys)
      expectroundtrip(data, flags, settings, "mixed blocks", recorder);
}

// With no other method, a run of qualifying blocks costs exactly the header
// and 507 bits each: "-c1" puts "01", the method bits and the code per block.
TEST_F(RadixMethods, EveryQualifyingBlockIsTaken) {
  // Each block costs 2 header bits + 2 method bits + 507 code bits = 511 bits. Eight blocks give
  // 4088 bits, which rounds up to 511 bytes.
  std::mt19937 random(7);
  for (bool tenbit : {false, true}) {
    bytes data;
    for (int i = 0; i < 8; ++i) {
      const bytes block = tenbit ? randomtenblock(random) : randomfiveblock(random);
      data.insert(data.end(), block.begin(), block.end());
    }
    // Ten-bit blocks may qualify for five-bit groups too, which then win.
    const bytes stream = compressed(data, c1, {}, nullptr, &radixonly);
    EXPECT_EQ(stream.size(), (8 * 511 + 7) / 8u) << tenbit;
    const decoded back = decompressed(stream, c1, static_cast<std::uint32_t>(data.size()));
    EXPECT_EQ(back.result, status::ok);
    EXPECT_TRUE(back.data == data);
  }
}

// A run continuation consumes the bytes after its block while the block is
// costed. When the runs model is too dear to be taken, a radix method may
// not code the block alone: the continued bytes would be lost.
TEST_F(RadixMethods, ContinuedBlockNeverGoesToARadixMethod) {
  // Wraps the radix-only set with a constant-run method whose cost is raised by the global
  // padding.
  testmethods::withconstantrun<radixonlyset> methods;
  testmethods::constantrunpadding = 468;  // 510 bits: above the limit, below not applicable
  const bytes run(64 + 20, 0x61);
  // The ten-bit cost of the run's first block must equal takenlimit exactly, so the case sits at
  // that limit.
  ASSERT_EQ(coderadix(bytes(run.begin(), run.begin() + 64), true).cost, takenlimit);
  // The data is 64 varied bytes, then an 84-byte run of 0x61 that reaches 20 bytes past a block
  // boundary, then 100 varied bytes.
  bytes data = randombytes(64, 3, 0x61);
  data.insert(data.end(), run.begin(), run.end());
  const bytes after = randombytes(100, 4, 0x61);
  data.insert(data.end(), after.begin(), after.end());
  // Decoding uses testmethods::decompressors so that a run method chosen by the encoder can be
  // read back.
  for (codingflags flags : {c1, m1, c1m1}) {
    recorder.calls.clear();
    const bytes stream = compressed(data, flags, {}, nullptr, &methods);
    const decoded back = decompressed(stream, flags, static_cast<std::uint32_t>(data.size()), {}, nullptr,
                                      &testmethods::decompressors);
    EXPECT_EQ(back.result, status::ok) << flagsname(flags);
    EXPECT_TRUE(back.data == data) << flagsname(flags);
  }
  // Resets the global padding so that later tests cost runs normally.
  testmethods::constantrunpadding = 0;
}

// Sums the "-c1" stream sizes with only the radix methods and with no methods at all, over the
// same truncated files, to compare them.
TEST_F(RadixMethods, RealisticFilesRoundTripInEveryFraming) {
  std::size_t radixbytes = 0, rawbytes = 0;
  for (generated::namedfile& file : realisticfiles()) {
    bytes& data = file.content;
    if (data.size() > 16384) data.resize(16384);  // enough blocks of every kind, fast under the sanitizers
    for (codingflags flags : blockflags)
      for (const packsettings& settings : keys) expectroundtrip(data, flags, settings, file.name, recorder);
    radixbytes += compressed(data, c1, {}, nullptr, &radixonly).size();
    rawbytes += compressed(data, c1, {}, nullptr, &testmethods::nomethods).size();
  }
  // Text is mostly seven-bit: many of its blocks take five-bit groups.
  EXPECT_LT(radixbytes, rawbytes);
}

// Damaged radix streams end with a result, never a fault, and never more
// bytes than the entry holds.
TEST_F(RadixMethods, DamagedStreamsNeverOverrun) {
  // Twelve blocks alternate between five-bit and ten-bit, so both decoders meet the damage.
  std::mt19937 random(11);
  bytes data;
  for (int i = 0; i < 12; ++i) {
    const bytes block = i % 2 ? randomtenblock(random) : randomfiveblock(random);
    data.insert(data.end(), block.begin(), block.end());
  }
  for (codingflags flags : {c1, m1}) {
    const bytes stream = compressed(data, flags, {}, nullptr, &radixonly);
    for (int trial = 0; trial < 40; ++trial) {
      bytes damaged = stream;
      // Even trials cut the stream to a random shorter length, possibly zero bytes. Odd trials
      // flip three random bits, and the same bit can be hit twice.
      if (trial % 2 == 0) {
        damaged.resize(random() % damaged.size());
      } else {
        for (int flips = 0; flips < 3; ++flips) damaged[random() % damaged.size()] ^= 1 << (random() % 8);
      }
      const decoded back = decompressed(damaged, flags, static_cast<std::uint32_t>(data.size()));
      // Whatever the damage, output never exceeds the expected size.
      EXPECT_LE(back.data.size(), data.size());
      // Other results may leave partial output; an ok result must deliver the full length.
      if (back.result == status::ok) {
        EXPECT_EQ(back.data.size(), data.size());
      }
    }
  }
}

}  // namespace
