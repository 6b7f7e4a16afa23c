// The Huffman code of the window's byte counts: known answers worked out by
// hand, the fast build against a plain model of the merge-by-scanning build,
// and the decoder's parse and walk.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "codertesting.h"
#include "engine/bitcursor.h"
#include "engine/huffman.h"

namespace {

struct builtcode {
  huffmanentry table[256];
  std::uint8_t treebits[huffmantreebytes];
  std::uint32_t length;
};

builtcode build(const std::uint32_t* counts) {
  builtcode code{};
  code.length = buildhuffman(code.treebits, counts, code.table);
  return code;
}

std::uint32_t treebit(const std::uint8_t* bits, std::uint32_t index) {
  return (bits[index / 8] >> (7 - index % 8)) & 1;
}

// The build as plainly described: every merge scans all nodes made so far,
// skips merged ones (count 0) and keeps the later node on equal counts; then
// a preorder walk writes the tree and the codes.
namespace model {
struct node {
  int left, right;
  std::int32_t count;
  int byte;
};

void serialize(const std::vector<node>& nodes, int at, huffmanentry* table, bitcursor& cursor,
               std::uint32_t code, std::uint32_t length) {
  const node& n = nodes[static_cast<std::size_t>(at)];
  if (n.byte >= 0) {
    writecursorbits(cursor, 1, 1);
    writecursorbits(cursor, static_cast<std::uint32_t>(n.byte), 8);
    table[n.byte].code = code;
    table[n.byte].codelength = length;
    return;
  }
  writecursorbits(cursor, 0, 1);
  serialize(nodes, n.left, table, cursor, code * 2, length + 1);
  serialize(nodes, n.right, table, cursor, code * 2 + 1, length + 1);
}

builtcode build(const std::uint32_t* counts) {
  builtcode code{};
  for (std::uint32_t v = 0; v < 256; ++v) code.table[v] = {v, counts[v], 0, 0};
  std::vector<node> nodes;
  for (int v = 0; v < 256; ++v)
    if (counts[v] != 0) nodes.push_back({-1, -1, static_cast<std::int32_t>(counts[v]), v});
  std::size_t leaves = nodes.size();
  for (std::size_t merge = 1; merge < leaves; ++merge) {
    int smallest = -1, second = -1;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      std::int32_t c = nodes[i].count;
      if (c == 0) continue;
      if (smallest < 0 || c <= nodes[static_cast<std::size_t>(smallest)].count) {
        second = smallest;
        smallest = static_cast<int>(i);
      } else if (second < 0 || c <= nodes[static_cast<std::size_t>(second)].count) {
        second = static_cast<int>(i);
      }
    }
    std::int32_t sum = nodes[static_cast<std::size_t>(smallest)].count +
                       nodes[static_cast<std::size_t>(second)].count;
    nodes[static_cast<std::size_t>(smallest)].count = 0;
    nodes[static_cast<std::size_t>(second)].count = 0;
    nodes.push_back({smallest, second, sum, -1});
  }
  bitcursor cursor;
  startcursor(cursor, code.treebits);
  if (!nodes.empty()) serialize(nodes, static_cast<int>(nodes.size()) - 1, code.table, cursor, 0, 0);
  code.length = static_cast<std::uint32_t>(cursor.byte - code.treebits) * 8 + cursor.index;
  return code;
}
}  // namespace model

void expectsamecode(const builtcode& fast, const builtcode& plain) {
  ASSERT_EQ(fast.length, plain.length);
  for (std::uint32_t v = 0; v < 256; ++v) {
    EXPECT_EQ(fast.table[v].value, v);
    EXPECT_EQ(fast.table[v].count, plain.table[v].count);
    EXPECT_EQ(fast.table[v].code, plain.table[v].code) << "byte " << v;
    EXPECT_EQ(fast.table[v].codelength, plain.table[v].codelength) << "byte " << v;
  }
  for (std::uint32_t i = 0; i < fast.length; ++i)
    ASSERT_EQ(treebit(fast.treebits, i), treebit(plain.treebits, i)) << "tree bit " << i;
}

// A bit source over a right-aligned code, most significant first, that
// counts the bits taken.
struct codebitsource {
  std::uint32_t code, length, taken = 0;
  std::uint32_t operator()() {
    EXPECT_LT(taken, length);
    ++taken;
    return (code >> (length - taken)) & 1;
  }
};

TEST(Huffman, ThreeLeavesByHand) {
  // a, b of count 1 and c of count 2: b is the later of the two smallest and
  // goes left; then c (2) and the new node (2) tie and the new node goes left.
  std::uint32_t counts[256] = {};
  counts[std::uint8_t{'a'}] = 1;
  counts[std::uint8_t{'b'}] = 1;
  counts[std::uint8_t{'c'}] = 2;
  builtcode code = build(counts);
  testbits expected;
  expected.put("0 0 1").put('b', 8).put("1").put('a', 8).put("1").put('c', 8);
  bytes packed = expected.pack();
  ASSERT_EQ(code.length, 29u);
  for (std::uint32_t i = 0; i < 29; ++i) EXPECT_EQ(treebit(code.treebits, i), treebit(packed.data(), i));
  EXPECT_EQ(code.table[std::uint8_t{'b'}].code, 0b00u);
  EXPECT_EQ(code.table[std::uint8_t{'b'}].codelength, 2u);
  EXPECT_EQ(code.table[std::uint8_t{'a'}].code, 0b01u);
  EXPECT_EQ(code.table[std::uint8_t{'a'}].codelength, 2u);
  EXPECT_EQ(code.table[std::uint8_t{'c'}].code, 0b1u);
  EXPECT_EQ(code.table[std::uint8_t{'c'}].codelength, 1u);
  EXPECT_EQ(code.table[std::uint8_t{'d'}].codelength, 0u);
}

TEST(Huffman, EqualCountsGiveEightBitCodesInTieOrder) {
  // Each level pairs the two last nodes, the later on the left: the code of
  // byte b is b with bits 0, 2, 4 and 6 inverted.
  std::uint32_t counts[256];
  std::fill(std::begin(counts), std::end(counts), 1u);
  builtcode code = build(counts);
  EXPECT_EQ(code.length, huffmanfulltreebits);
  for (std::uint32_t v = 0; v < 256; ++v) {
    EXPECT_EQ(code.table[v].codelength, 8u);
    EXPECT_EQ(code.table[v].code, v ^ 0x55u) << "byte " << v;
  }
  // Eight inner nodes down the left edge, then the leaf of byte 0x55.
  for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(treebit(code.treebits, i), 0u);
  EXPECT_EQ(treebit(code.treebits, 8), 1u);
  std::uint32_t first = 0;
  for (std::uint32_t i = 9; i < 17; ++i) first = first << 1 | treebit(code.treebits, i);
  EXPECT_EQ(first, 0x55u);
}

TEST(Huffman, FastBuildMatchesTheScanningBuild) {
  std::vector<std::vector<std::uint32_t>> cases;
  cases.emplace_back(256, 1);
  cases.emplace_back(256, 7);
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    // Narrow ranges give many ties, wide ones deep trees; some counts 0.
    bytes noise = randombytes(1024, seed);
    std::vector<std::uint32_t> counts(256);
    std::uint32_t range = seed % 4 == 0 ? 3 : seed % 4 == 1 ? 20 : seed % 4 == 2 ? 1000 : 65536;
    for (std::uint32_t v = 0; v < 256; ++v) {
      std::uint32_t r = noise[4 * v] | noise[4 * v + 1] << 8 | noise[4 * v + 2] << 16;
      counts[v] = r % range + (seed % 5 == 0 ? 0 : 1);
    }
    cases.push_back(counts);
  }
  // The counts of a window over real data, as the compressor holds them.
  bytes sample = randombytes(16384, 99);
  for (std::size_t i = 0; i < sample.size(); ++i) sample[i] = static_cast<std::uint8_t>(sample[i] % 37 + 'A');
  std::vector<std::uint32_t> windowlike(256, 1);
  for (std::uint8_t b : sample) ++windowlike[b];
  cases.push_back(windowlike);
  // Powers of two give the deepest tree that 32-bit codes allow.
  std::vector<std::uint32_t> skewed(256, 0);
  for (std::uint32_t v = 0; v < 30; ++v) skewed[v] = 1u << v;
  cases.push_back(skewed);
  std::vector<std::uint32_t> two(256, 0);
  two[3] = 5;
  two[200] = 5;
  cases.push_back(two);

  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    expectsamecode(build(cases[i].data()), model::build(cases[i].data()));
  }
}

TEST(Huffman, FewerThanTwoLeaves) {
  std::uint32_t counts[256] = {};
  builtcode empty = build(counts);
  EXPECT_EQ(empty.length, 0u);
  huffmantree tree;
  EXPECT_TRUE(parsetree(empty.treebits, sizeof empty.treebits, empty.length, tree));
  EXPECT_EQ(tree.nodecount, 0u);
  EXPECT_EQ(huffmandecode(tree, [] {
              ADD_FAILURE() << "an empty tree reads no bit";
              return 0u;
            }),
            0);

  counts[77] = 9;
  builtcode lone = build(counts);
  EXPECT_EQ(lone.length, 9u);
  EXPECT_EQ(lone.table[77].codelength, 0u);
  ASSERT_TRUE(parsetree(lone.treebits, sizeof lone.treebits, lone.length, tree));
  EXPECT_EQ(huffmandecode(tree, [] {
              ADD_FAILURE() << "a lone leaf reads no bit";
              return 0u;
            }),
            77);
}

TEST(Huffman, ParsedTreeDecodesEveryCode) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    bytes noise = randombytes(256, seed);
    std::uint32_t counts[256];
    for (std::uint32_t v = 0; v < 256; ++v) counts[v] = seed == 3 && v % 3 == 0 ? 0 : noise[v] + 1u;
    builtcode code = build(counts);
    huffmantree tree;
    ASSERT_TRUE(parsetree(code.treebits, sizeof code.treebits, code.length, tree));
    for (std::uint32_t v = 0; v < 256; ++v) {
      if (counts[v] == 0) continue;
      codebitsource source{code.table[v].code, code.table[v].codelength};
      EXPECT_EQ(huffmandecode(tree, source), v);
      EXPECT_EQ(source.taken, code.table[v].codelength);
    }
  }
}

TEST(Huffman, ParseRefusesBitsThatAreNoWholeTree) {
  std::uint32_t counts[256];
  std::fill(std::begin(counts), std::end(counts), 1u);
  builtcode code = build(counts);
  huffmantree tree;
  // Cut short anywhere, the parse stops at the end of what it may read.
  for (std::uint32_t length : {1u, 9u, 100u, 2558u}) {
    EXPECT_FALSE(parsetree(code.treebits, sizeof code.treebits, length, tree)) << length;
    EXPECT_EQ(tree.nodecount, 0u);
  }
  // Zero bits are inner nodes without end; the node limit stops them inside
  // a buffer of exactly the bytes they take.
  std::vector<std::uint8_t> zeros(64, 0);
  EXPECT_FALSE(parsetree(zeros.data(), 64, 64 * 8, tree));
  std::vector<std::uint8_t> tiny(1, 0xff);
  EXPECT_FALSE(parsetree(tiny.data(), 1, 2559, tree));
}

class HuffmanCoders : public codertest {};

TEST_F(HuffmanCoders, DecoderRebuildsTheCompressorsCode) {
  kavrel coder;
  coder.huffman.treebits.reset(new std::uint8_t[512]());
  dekavrel decoder;
  decoder.huffman.treebits.reset(new std::uint8_t[1024]());
  // Seed 6 twice: the second rebuild from the same counts keeps the tree.
  for (std::uint32_t seed : {5u, 6u, 6u, 7u}) {
    bytes noise = randombytes(256, seed);
    for (std::uint32_t v = 0; v < 256; ++v) coder.windowcounts[v] = decoder.huffmancounts[v] = noise[v] % 16 + 1u;
    coder.buildhuffman();
    decoder.rebuildhuffman();
    for (std::uint32_t v = 0; v < 256; ++v) {
      EXPECT_EQ(decoder.huffman.huffmantable[v].code, coder.huffman.huffmantable[v].code);
      EXPECT_EQ(decoder.huffman.huffmantable[v].codelength, coder.huffman.huffmantable[v].codelength);
    }
    EXPECT_EQ(std::memcmp(decoder.huffman.treebits.get(), coder.huffman.treebits.get(), 320), 0);
    // The tree in hand walks every code back to its byte.
    for (std::uint32_t v = 0; v < 256; ++v) {
      codebitsource source{coder.huffman.huffmantable[v].code, coder.huffman.huffmantable[v].codelength};
      EXPECT_EQ(huffmandecode(decoder.huffman.treenodes, source), v);
    }
  }
}

}  // namespace
