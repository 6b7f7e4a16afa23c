// The matches model and its match finder: the finder against a step-by-step
// search on the same window, known matches and codes worked by hand, the
// decoder on hand-made blocks (overlapping and forward-noted sources, both
// literal forms) and on damaged ones, and round trips whose every coded
// block is checked against its cost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codertesting.h"
#include "support/corpus.h"
#include "engine/distancecodes.h"
#include "engine/huffman.h"
#include "testmethods.h"

namespace {

// ---- A spy in the matches slot: records what the finder left for every
// block and the code of every coded block, and checks the finder against
// the step-by-step search below.

struct blockrecord {
  std::uint32_t block = 0;
  std::uint32_t flag[64] = {}, distance[64] = {}, length[64] = {};
  std::uint32_t cost = 0;
  std::vector<std::uint32_t> code;  // bits of mode 1, when coded
};

struct spystate {
  std::vector<blockrecord> blocks;
  std::uint32_t disagreements = 0;
  std::string firstdisagreement;
  std::uint32_t coded = 0;
};
spystate spy;

// The match finder as its rules read, one candidate at a time.
void stepbystepmatches(const windowview& view, std::uint32_t blocknumber, std::uint32_t* flag,
                       std::uint32_t* distance, std::uint32_t* length) {
  const std::uint32_t w = view.windowsize;
  const std::uint8_t* window = view.window;
  const std::uint32_t* links = view.links;
  const pairentry* pairs = view.pairs;
  const std::uint8_t* b = window + w;
  auto matchlength = [&](std::uint32_t q, std::uint32_t i) {
    std::uint32_t m = 0;
    while (m < 64 - i && window[q + m] == b[i + m]) ++m;
    return m;
  };
  // Raw 15-bit distances cannot hold 32768 or more.
  const bool raw = rawdistances(w, blocknumber);
  for (std::uint32_t i = 0; i < 64; ++i) flag[i] = distance[i] = length[i] = 0;
  for (std::uint32_t i = 0; i <= 60; ++i)
    for (std::int64_t j = std::int64_t{w} + i - 3; j >= std::int64_t{w} - 3; --j)
      if (window[j] == b[i] && window[j + 1] == b[i + 1]) {
        std::uint32_t found = matchlength(static_cast<std::uint32_t>(j), i);
        if (found >= 4 && found > length[i]) {
          flag[i] = 1;
          length[i] = found;
          distance[i] = static_cast<std::uint32_t>(w + i - j);
        }
      }
  auto position = [&](std::uint8_t x, std::uint8_t y) { return pairdistance(x, y, blocknumber, pairs, w); };
  std::uint32_t i = 0;
  while (i <= 60) {
    std::uint32_t step = 1;
    if (position(b[i], b[i + 1]) < w && position(b[i + 1], b[i + 2]) < w && position(b[i + 2], b[i + 3]) < w &&
        blocknumber - pairs[b[i] * 256 + b[i + 1]].pairblock <= w / 64) {
      std::uint32_t q = position(b[i], b[i + 1]);
      for (;;) {
        if (window[q] == b[i]) {
          std::uint32_t found = matchlength(q, i);
          std::uint32_t d = w + i - q;
          if (found >= 4 && found > length[i] && d < w && !(raw && d > rawdistancelimit)) {
            flag[i] = 1;
            length[i] = found;
            distance[i] = d;
          }
        }
        if (links[q] >= w) break;
        std::int64_t next = std::int64_t{q} - links[q];
        if (next < 0 || next > w) break;
        q = static_cast<std::uint32_t>(next);
      }
      if (i > 0 && length[i] + 1 == length[i - 1]) step = length[i];
    }
    i += step;
  }
}

// The product matches model of `product`, watched.
std::uint32_t spymatches(kavrelproductmethods& product, methodmode mode, const currentblock& block,
                         const windowview& window, codebits& out) {
  if (mode == methodmode::cost) {
    const std::uint32_t cost = product.kavrelproductmethods::matchesmodel(mode, block, window, out);
    const matchesencoder& found = product.matches;
    blockrecord record;
    record.block = block.blocknumber;
    std::copy(found.matchflag, found.matchflag + 64, record.flag);
    std::copy(found.matchdistance, found.matchdistance + 64, record.distance);
    std::copy(found.matchlength, found.matchlength + 64, record.length);
    std::uint32_t flag[64], distance[64], length[64];
    stepbystepmatches(window, block.blocknumber, flag, distance, length);
    for (std::uint32_t i = 0; i < 64; ++i)
      if (flag[i] != record.flag[i] || distance[i] != record.distance[i] || length[i] != record.length[i]) {
        if (spy.disagreements++ == 0)
          spy.firstdisagreement = "block " + std::to_string(record.block) + " position " + std::to_string(i) +
                                  ": found " + std::to_string(record.distance[i]) + "/" +
                                  std::to_string(record.length[i]) + ", expected " + std::to_string(distance[i]) +
                                  "/" + std::to_string(length[i]);
        break;
      }
    record.cost = cost;
    spy.blocks.push_back(record);
    return cost;
  }
  const std::uint32_t start = out.length();
  std::uint32_t length = product.kavrelproductmethods::matchesmodel(mode, block, window, out);
  ++spy.coded;
  blockrecord& record = spy.blocks.back();
  for (std::uint32_t i = 0; i < length; ++i) record.code.push_back(out.bit(start + i));
  return length;
}

class spyset : public kavrelproductmethods {
 public:
  std::uint32_t matchesmodel(methodmode mode, const currentblock& block, const windowview& window,
                             codebits& out) override {
    return spymatches(*this, mode, block, window, out);
  }
};
spyset spymethods;

// Only the matches model codes: its blocks are then certain to be decoded.
class matchesonlyset : public testmethods::nomethodset {
 public:
  std::uint32_t matchesmodel(methodmode mode, const currentblock& block, const windowview& window,
                             codebits& out) override {
    return spymatches(product, mode, block, window, out);
  }

  kavrelproductmethods product;
};
matchesonlyset matchesonly;

class MatchesModel : public codertest {
 protected:
  void SetUp() override {
    codertest::SetUp();
    spy = {};
  }
  const blockrecord& blockat(std::uint32_t number) {
    for (const blockrecord& record : spy.blocks)
      if (record.block == number) return record;
    ADD_FAILURE() << "block " << number << " was not costed";
    static blockrecord none;
    return none;
  }
  // Compresses with the spy, decompresses, and checks the data, the costs
  // against the codes, and the finder against the step-by-step search.
  bytes roundtrip(const bytes& data, packsettings settings = {}, kavrelmethods* methods = &spymethods,
                  const std::string& what = "") {
    bytes stream = compressed(data, noflags, settings, nullptr, methods);
    EXPECT_EQ(stream.at(0), settings.protect ? settings.key : 0) << what << ": text-like data";
    decoded back = decompressed(stream, noflags, static_cast<std::uint32_t>(data.size()), settings);
    EXPECT_EQ(back.result, status::ok) << what;
    EXPECT_TRUE(back.data == data) << what;
    EXPECT_EQ(recorder.messages(codingpoint::blockcheck), 0) << what;
    EXPECT_EQ(spy.disagreements, 0u) << what << ": " << spy.firstdisagreement;
    return stream;
  }
};

bytes concat(std::initializer_list<bytes> parts) {
  bytes all;
  for (const bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Binary data that repeats itself: random pieces and copies of earlier
// stretches, near and far, some overlapping their own target, with a
// changed byte now and then. Its byte counts stay spread, so the pre-scan
// does not take it for text.
bytes repetitive(std::size_t size, std::uint32_t seed, std::uint32_t reach) {
  bytes data = randombytes(2048, seed);
  std::uint32_t state = seed * 747796405u + 2891336453u;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  while (data.size() < size) {
    std::uint32_t kind = next() % 8;
    if (kind < 2) {
      bytes piece = randombytes(1 + next() % 40, next());
      data.insert(data.end(), piece.begin(), piece.end());
    } else {
      std::uint32_t distance = kind < 5 ? 1 + next() % 70 : 1 + next() % std::min<std::uint32_t>(reach, data.size());
      distance = std::min<std::uint32_t>(distance, static_cast<std::uint32_t>(data.size()));
      std::uint32_t length = 2 + next() % 80;
      for (std::uint32_t k = 0; k < length; ++k) data.push_back(data[data.size() - distance]);
      if (next() % 4 == 0) data.back() ^= static_cast<std::uint8_t>(1 + next() % 255);
    }
  }
  data.resize(size);
  return data;
}

std::string codetext(const std::vector<std::uint32_t>& bits, std::size_t from, std::size_t count) {
  std::string text;
  for (std::size_t i = from; i < from + count && i < bits.size(); ++i) text += bits[i] ? '1' : '0';
  return text;
}

std::string bitstring(std::uint32_t value, std::uint32_t width) {
  std::string text;
  for (std::uint32_t i = width; i-- > 0;) text += ((value >> i) & 1) ? '1' : '0';
  return text;
}

// ---- The finder

TEST_F(MatchesModel, FinderAgreesWithTheStepByStepSearch) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{64, 200}, {100, 300}, {1000, 5000}, {16384, 20000}};
  for (auto [window, reach] : cases) {
    spy = {};
    recorder.calls.clear();
    roundtrip(repetitive(60000, window, reach), {.window = window}, &spymethods, "window " + std::to_string(window));
    EXPECT_GT(spy.coded, 100u) << window;
  }
}

// Long chains of one pair whose sources mostly fail after a few bytes: a
// table of small numbers, and runs of zeros between single bytes, behind
// random bytes that keep the pre-scan from calling them text.
TEST_F(MatchesModel, FinderAgreesOnLongPairChains) {
  bytes numbers, zeros;
  bytes noise = randombytes(8000, 71);
  for (std::size_t k = 0; k < 2000; ++k) {
    numbers.insert(numbers.end(), {noise[2 * k], static_cast<std::uint8_t>(noise[2 * k + 1] & 3), 0, 0});
    zeros.insert(zeros.end(), {0, 0, 0, 0, noise[4000 + k]});
  }
  for (std::uint32_t window : {1024u, 4096u}) {
    spy = {};
    roundtrip(concat({randombytes(16384, 72), numbers, zeros}), {.window = window}, &spymethods,
              "window " + std::to_string(window));
  }
}

TEST_F(MatchesModel, ABlockThatRepeatsThePreviousOneIsOneWholeBlockMatch) {
  bytes first = randombytes(64, 7, 0);
  bytes data = concat({first, first, randombytes(8192, 8)});
  bytes stream = roundtrip(data);
  const blockrecord& second = blockat(2);
  EXPECT_EQ(second.flag[0], 1u);
  EXPECT_EQ(second.distance[0], 64u);
  EXPECT_EQ(second.length[0], 64u);
  // Selector, Huffman form, one match at position 0, distance 64, length 64.
  ASSERT_EQ(second.cost, 28u);
  ASSERT_FALSE(second.code.empty());
  EXPECT_EQ(codetext(second.code, 0, 28), "10" "00" "10" "000000" "00" + bitstring(63, 6) + "11" + bitstring(57, 6));
}

TEST_F(MatchesModel, AFileThatStartsWithZerosMatchesTheZeroFill) {
  for (std::uint32_t zeros : {4u, 10u, 64u}) {
    spy = {};
    bytes data = concat({bytes(zeros, 0), randombytes(8192, zeros, 0)});
    roundtrip(data, {}, &spymethods, std::to_string(zeros) + " zeros");
    const blockrecord& first = blockat(1);
    EXPECT_EQ(first.flag[0], 1u) << zeros;
    EXPECT_EQ(first.distance[0], 3u) << zeros;
    EXPECT_EQ(first.length[0], zeros) << zeros;
  }
}

TEST_F(MatchesModel, MatchesStayInsideTheBlockAndNeverStartLate) {
  bytes data = repetitive(30000, 5, 5000);
  roundtrip(data, {.window = 8192});
  for (const blockrecord& record : spy.blocks)
    for (std::uint32_t i = 0; i < 64; ++i) {
      if (!record.flag[i]) continue;
      EXPECT_LE(i, 60u);
      EXPECT_GE(record.length[i], 4u);
      EXPECT_LE(i + record.length[i], 64u);
      // The near search starts at 3 bytes back; the chain search can only
      // come closer at position 0, from the previous block's last pair.
      EXPECT_GE(record.distance[i], i == 0 ? 2u : 3u);
    }
}

// Sixteen 4-byte groups seen in the history, then a block of them in another
// order: sixteen matches of length 4, the count code "111" + 12.
TEST_F(MatchesModel, SixteenMatchesOfFourBytes) {
  bytes groups = randombytes(64, 31, 0);
  bytes history;
  for (std::uint32_t g = 0; g < 16; ++g) {
    history.insert(history.end(), groups.begin() + 4 * g, groups.begin() + 4 * g + 4);
    history.insert(history.end(), 4, 0);  // no group runs on into the next one
  }
  bytes block;
  for (std::uint32_t g = 0; g < 16; ++g) {
    std::uint32_t from = (g * 7) % 16;
    block.insert(block.end(), groups.begin() + 4 * from, groups.begin() + 4 * from + 4);
  }
  bytes data = concat({randombytes(8192, 32, 0), history, block, randombytes(640, 33, 0)});
  roundtrip(data, {}, &matchesonly);
  const blockrecord& coded = blockat(8192 / 64 + 2 + 1);
  ASSERT_FALSE(coded.code.empty());
  EXPECT_EQ(codetext(coded.code, 0, 11), "10" "00" "111" "1100");
}

// With a window above 32768 bytes, blocks up to 512 code 15-bit distances:
// block 512 would otherwise match 32768 bytes back into the zero fill.
TEST_F(MatchesModel, EarlyBlocksOfALargeWindowStayWithinFifteenBitDistances) {
  bytes data = concat({randombytes(511 * 64, 41, 0), bytes(128, 0), randombytes(640, 42, 0)});
  roundtrip(data, {.window = 65536}, &matchesonly);
  const blockrecord& block512 = blockat(512);
  EXPECT_EQ(block512.flag[0], 1u);
  EXPECT_EQ(block512.distance[0], 32767u);
  EXPECT_EQ(block512.length[0], 63u);
  EXPECT_FALSE(block512.code.empty());
  for (const blockrecord& record : spy.blocks)
    for (std::uint32_t i = 0; i < 64; ++i)
      if (record.flag[i] && record.block <= 512) {
        EXPECT_LE(record.distance[i], rawdistancelimit);
      }
}

TEST_F(MatchesModel, LargeWindowsAcrossTheChangeOfDistanceCode) {
  for (std::uint32_t window : {32768u, 40000u, 65536u}) {
    spy = {};
    recorder.calls.clear();
    roundtrip(repetitive(80000, window, 60000), {.window = window, .protect = true, .key = 0xA7}, &spymethods,
              "window " + std::to_string(window));
    EXPECT_GT(spy.coded, 100u);
  }
}

// ---- The cost

TEST_F(MatchesModel, CostPicksTheCheaperLiteralFormHuffmanOnATie) {
  matchesencoder coder;
  currentblock block;
  block.blocknumber = 1;
  windowview window;
  window.windowsize = 16384;
  for (std::uint32_t v = 0; v < 256; ++v) coder.huffman.huffmantable[v] = {v, 1, v, 8};
  for (std::uint32_t i = 0; i < 64; ++i) block.block[i] = static_cast<std::uint8_t>(i);
  // One match of 60 at position 4: 4 literals either way, 8 bits each.
  coder.matchflag[4] = 1;
  coder.matchdistance[4] = 100;
  coder.matchlength[4] = 60;
  const std::uint32_t header = 2 + 2, match = 12 + 6 + 8;
  EXPECT_EQ(coder.cost(block, window), header + match + 32 + 2);
  EXPECT_EQ(coder.usehuffman, 0u);
  coder.huffman.huffmantable[2].codelength = 9;
  EXPECT_EQ(coder.cost(block, window), header + match + 32 + 2);
  EXPECT_EQ(coder.usehuffman, 3u);
  codebits code;
  EXPECT_EQ(coder.code(block, window, code), header + match + 32 + 2);
  EXPECT_EQ(code.length(), header + match + 32 + 2);

  // No match: Huffman literals of 9 bits pass 513, 8-bit literals cost 515 too.
  std::fill(std::begin(coder.matchflag), std::end(coder.matchflag), 0u);
  for (std::uint32_t v = 0; v < 256; ++v) coder.huffman.huffmantable[v].codelength = 9;
  EXPECT_EQ(coder.cost(block, window), 515u);
  EXPECT_EQ(coder.usehuffman, 1u);
}

TEST_F(MatchesModel, OnlyNormalFramingCostsMatches) {
  bytes data = repetitive(20000, 3, 3000);
  for (codingflags flags : {c1, m1, c1m1}) {
    spy = {};
    bytes stream = compressed(data, flags, {}, nullptr, &spymethods);
    EXPECT_TRUE(spy.blocks.empty()) << flagsname(flags);
    EXPECT_TRUE(decompressed(stream, flags, static_cast<std::uint32_t>(data.size())).data == data);
  }
}

// ---- The decoder on hand-made blocks

struct handmatch {
  std::uint32_t position, distance, length;
};

// Block 1 of a file, coded by the matches model with 8-bit literals; the
// expected bytes are the matches replayed in order of position.
testbits matchesblock(const std::vector<handmatch>& matches, const bytes& literals, std::uint32_t form = 0b10) {
  testbits bits;
  bits.put(0, 8);          // textflag: block coding
  bits.put("01" "00" "10");  // coded block, modelled, matches model
  bits.put(form, 2);
  std::uint32_t m = static_cast<std::uint32_t>(matches.size());
  if (m == 0)
    bits.put("0");
  else if (m == 1)
    bits.put("10");
  else if (m <= 3)
    bits.put("110").put(m - 2, 1);
  else
    bits.put("111").put(m - 4, 4);
  for (const handmatch& match : matches) {
    bits.put(match.position, 6);
    distancecode code = encodedistance(match.distance, 16384, 1);
    bits.put(code.bits, static_cast<int>(code.length));
    if (match.length == 4)
      bits.put("0");
    else if (match.length <= 6)
      bits.put("10").put(match.length - 5, 1);
    else
      bits.put("11").put(match.length - 7, 6);
  }
  bits.putbytes(literals);
  return bits;
}

TEST_F(MatchesModel, DecoderResolvesOverlappingAndForwardSources) {
  // Position 10 copies 20 bytes from 10 back: its source is literals 0..9 and
  // its own first half. Position 40 copies from 3 back, 10 bytes, starting on
  // literals 37..39. Both are decoded before the literals they rest on.
  std::vector<handmatch> matches = {{10, 10, 20}, {40, 3, 10}};
  bytes literals = randombytes(10 + 10 + 14, 51);
  bytes expected(64);
  std::uint32_t next = 0;
  for (std::uint32_t k = 0; k < 64; ++k) {
    if (k >= 10 && k < 30)
      expected[k] = expected[k - 10];
    else if (k >= 40 && k < 50)
      expected[k] = expected[k - 3];
    else
      expected[k] = literals[next++];
  }
  decoded back = decompressed(matchesblock(matches, literals).pack(), noflags, 64);
  EXPECT_EQ(back.result, status::ok);
  EXPECT_TRUE(back.data == expected);
}

TEST_F(MatchesModel, DecoderCopiesTheZeroFillInFrontOfTheFile) {
  bytes literals = randombytes(54, 52);
  decoded back = decompressed(matchesblock({{0, 3, 10}}, literals).pack(), noflags, 64);
  EXPECT_EQ(back.result, status::ok);
  EXPECT_TRUE(back.data == concat({bytes(10, 0), literals}));
}

TEST_F(MatchesModel, DecoderReadsHuffmanLiterals) {
  // Block 1 uses the code of the starting counts, all 1.
  std::uint32_t counts[256];
  std::fill(std::begin(counts), std::end(counts), 1u);
  huffmanentry table[256];
  buildhuffman(counts, table);
  bytes literals = randombytes(60, 53);
  testbits bits = matchesblock({{20, 5, 4}}, {}, 0b00);
  for (std::uint8_t v : literals) bits.put(table[v].code, static_cast<int>(table[v].codelength));
  bytes expected = literals;
  expected.insert(expected.begin() + 20, {literals[15], literals[16], literals[17], literals[18]});
  decoded back = decompressed(bits.pack(), noflags, 64);
  EXPECT_EQ(back.result, status::ok);
  EXPECT_TRUE(back.data == expected);
}

TEST_F(MatchesModel, DecoderRefusesBlocksTheCompressorNeverWrites) {
  struct damaged {
    const char* what;
    testbits bits;
  };
  const damaged cases[] = {
      {"literal form 01", matchesblock({}, bytes(64, 1), 0b01)},
      {"literal form 11", matchesblock({}, bytes(64, 1), 0b11)},
      {"source before the window", matchesblock({{0, 16385, 4}}, bytes(60, 1))},
      {"match past the block", matchesblock({{60, 3, 5}}, bytes(60, 1))},
      {"overlapping matches past the block", matchesblock({{0, 3, 64}, {40, 3, 30}}, {})},
  };
  for (const damaged& c : cases) {
    recorder.calls.clear();
    decoded back = decompressed(c.bits.pack(), noflags, 64);
    EXPECT_EQ(back.result, status::corruptdata) << c.what;
    EXPECT_TRUE(back.data.empty()) << c.what;
  }
  // A raw distance of 0, possible only in blocks 1..512 of a window above 32768.
  testbits raw;
  raw.put(0, 8).put("01" "00" "10" "10" "10").put(0, 6).put(0, 15).put("0").putbytes(bytes(60, 1));
  EXPECT_EQ(decompressed(raw.pack(), noflags, 64, {.window = 65536}).result, status::corruptdata);
}

TEST_F(MatchesModel, DamagedStreamsNeverRestoreMoreThanTheSize) {
  bytes data = concat({randombytes(8192, 60), repetitive(8000, 61, 2000)});
  bytes stream = compressed(data, noflags, {}, nullptr, &matchesonly);
  ASSERT_EQ(stream.at(0), 0) << "text-like data";
  ASSERT_GT(spy.coded, 20u);
  std::uint32_t state = 99;
  for (int trial = 0; trial < 200; ++trial) {
    bytes damaged = stream;
    state = state * 1103515245 + 12345;
    std::size_t at = 1 + (state >> 8) % (damaged.size() - 1);
    if (trial % 4 == 0)
      damaged.resize(at);
    else
      damaged[at] ^= static_cast<std::uint8_t>(1u << (state >> 4) % 8);
    decoded back = decompressed(damaged, noflags, static_cast<std::uint32_t>(data.size()));
    EXPECT_LE(back.data.size(), data.size());
  }
}

// ---- Round trips

// Text reads as text to the pre-scan; XORing every 512-byte stretch with
// its own byte spreads the counts and keeps the repeats within it.
bytes whitened(bytes data) {
  for (std::size_t i = 0; i < data.size(); ++i) data[i] ^= static_cast<std::uint8_t>((i / 512) * 151 + 7);
  return data;
}

// Larger files through the product methods alone, where the matches model
// competes with all the others: generated ones, and the corpus's when it is
// there.
TEST_F(MatchesModel, ProductRoundTripsOnLargerWhitenedFiles) {
  std::vector<generated::namedfile> files = {{"prose", generated::prose(262144, 41)},
                                             {"executable", generated::executable(262144, 42)}};
  for (const char* name : {"asyoulik.txt", "kennedy.xls", "ptt5"})
    if (corpuspresent()) files.push_back({name, corpusfile(name)});
  for (const generated::namedfile& file : files) {
    bytes data = whitened(file.content);
    ASSERT_FALSE(data.empty()) << file.name;
    data.resize(std::min<std::size_t>(data.size(), 262144));
    recorder.calls.clear();
    roundtrip(data, {.window = 65536, .protect = true, .key = 0x5E}, nullptr, file.name);
  }
}

TEST_F(MatchesModel, RoundTripsOnWhitenedFiles) {
  std::vector<generated::namedfile> files = {{"markup", generated::markup(24603, 43)},
                                             {"executable", generated::executable(38240, 44)},
                                             {"prose", generated::prose(152089, 45)}};
  for (const char* name : {"cp.html", "sum", "alice29.txt"})
    if (corpuspresent()) files.push_back({name, corpusfile(name)});
  for (const generated::namedfile& file : files) {
    bytes data = whitened(file.content);
    ASSERT_FALSE(data.empty()) << file.name;
    for (const packsettings& settings : {packsettings{}, packsettings{.window = 1024, .protect = true, .key = 0x3C}}) {
      spy = {};
      recorder.calls.clear();
      roundtrip(data, settings, &spymethods, file.name);
    }
  }
}

}  // namespace
