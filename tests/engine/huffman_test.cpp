// The Huffman code of the window's byte counts: known answers worked out by
// hand, the fast build against a plain model of the merge-by-scanning build
// on crafted count sets and against a heap build on the count sets of real
// windows, and the decoder's tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "codertesting.h"
#include "engine/huffman.h"
#include "engine/slidingwindow.h"
#include "support/generateddata.h"

namespace {

using counts = std::vector<std::uint32_t>;

struct builtcode {
  huffmanentry table[256];
  huffmantree tree;
};

builtcode build(const counts& c) {
  builtcode code{};
  buildhuffman(c.data(), code.table, &code.tree);
  return code;
}

// The build as plainly described: every merge scans all nodes made so far,
// skips merged ones (count 0) and keeps the later node on equal counts; then
// a walk from the root gives the codes.
namespace model {
struct node {
  int left, right;
  std::uint64_t count;
  int byte;
};

void assign(const std::vector<node>& nodes, int at, huffmanentry* table, std::uint32_t code, std::uint32_t length) {
  const node& n = nodes[static_cast<std::size_t>(at)];
  if (n.byte >= 0) {
    table[n.byte].code = code;
    table[n.byte].codelength = length;
    return;
  }
  assign(nodes, n.left, table, code * 2, length + 1);
  assign(nodes, n.right, table, code * 2 + 1, length + 1);
}

void build(const counts& c, huffmanentry* table) {
  for (std::uint32_t v = 0; v < 256; ++v) table[v] = {v, c[v], 0, 0};
  std::vector<node> nodes;
  for (int v = 0; v < 256; ++v)
    if (c[static_cast<std::size_t>(v)] != 0) nodes.push_back({-1, -1, c[static_cast<std::size_t>(v)], v});
  std::size_t leaves = nodes.size();
  for (std::size_t merge = 1; merge < leaves; ++merge) {
    int smallest = -1, second = -1;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      std::uint64_t n = nodes[i].count;
      if (n == 0) continue;
      if (smallest < 0 || n <= nodes[static_cast<std::size_t>(smallest)].count) {
        second = smallest;
        smallest = static_cast<int>(i);
      } else if (second < 0 || n <= nodes[static_cast<std::size_t>(second)].count) {
        second = static_cast<int>(i);
      }
    }
    std::uint64_t sum = nodes[static_cast<std::size_t>(smallest)].count + nodes[static_cast<std::size_t>(second)].count;
    nodes[static_cast<std::size_t>(smallest)].count = 0;
    nodes[static_cast<std::size_t>(second)].count = 0;
    nodes.push_back({smallest, second, sum, -1});
  }
  if (!nodes.empty()) assign(nodes, static_cast<int>(nodes.size()) - 1, table, 0, 0);
}

// The same merges from a min-heap on (count, later node first): n log n, so
// that many thousands of count sets can be checked.
void heapbuild(const counts& c, huffmanentry* table) {
  for (std::uint32_t v = 0; v < 256; ++v) table[v] = {v, c[v], 0, 0};
  std::vector<node> nodes;
  using key = std::pair<std::uint64_t, int>;  // count, minus the node's index
  std::vector<key> heap;
  for (int v = 0; v < 256; ++v) {
    if (c[static_cast<std::size_t>(v)] == 0) continue;
    heap.emplace_back(c[static_cast<std::size_t>(v)], -static_cast<int>(nodes.size()));
    nodes.push_back({-1, -1, c[static_cast<std::size_t>(v)], v});
  }
  std::make_heap(heap.begin(), heap.end(), std::greater<>());
  while (heap.size() > 1) {
    std::pop_heap(heap.begin(), heap.end(), std::greater<>());
    key smallest = heap.back();
    heap.pop_back();
    std::pop_heap(heap.begin(), heap.end(), std::greater<>());
    key second = heap.back();
    heap.pop_back();
    heap.emplace_back(smallest.first + second.first, -static_cast<int>(nodes.size()));
    std::push_heap(heap.begin(), heap.end(), std::greater<>());
    nodes.push_back({-smallest.second, -second.second, smallest.first + second.first, -1});
  }
  if (!nodes.empty()) assign(nodes, static_cast<int>(nodes.size()) - 1, table, 0, 0);
}
}  // namespace model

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

// The same table as the model's, and (unless told not to) a tree that walks
// every code of it back to its byte in exactly its length.
::testing::AssertionResult sameasmodel(const counts& c, void (*reference)(const counts&, huffmanentry*),
                                       bool walktree = true) {
  builtcode fast = build(c);
  huffmanentry plain[256];
  reference(c, plain);
  for (std::uint32_t v = 0; v < 256; ++v) {
    const huffmanentry &f = fast.table[v], &p = plain[v];
    if (f.value != v || f.count != p.count || f.code != p.code || f.codelength != p.codelength)
      return ::testing::AssertionFailure() << "byte " << v << ": code " << f.code << "/" << f.codelength
                                           << ", model " << p.code << "/" << p.codelength;
  }
  for (std::uint32_t v = 0; walktree && v < 256; ++v) {
    if (c[v] == 0 || plain[v].codelength > 32) continue;
    std::uint32_t taken = 0, length = plain[v].codelength;
    std::uint8_t byte = huffmandecode(fast.tree, [&] { return (plain[v].code >> (length - ++taken)) & 1; });
    if (byte != v || taken != length)
      return ::testing::AssertionFailure() << "the tree walks the code of byte " << v << " to " << int{byte};
  }
  return ::testing::AssertionSuccess();
}

TEST(Huffman, ThreeLeavesByHand) {
  // a, b of count 1 and c of count 2: b is the later of the two smallest and
  // goes left; then c (2) and the new node (2) tie and the new node goes left.
  counts c(256, 0);
  c['a'] = 1;
  c['b'] = 1;
  c['c'] = 2;
  builtcode code = build(c);
  EXPECT_EQ(code.table[std::uint8_t{'b'}].code, 0b00u);
  EXPECT_EQ(code.table[std::uint8_t{'b'}].codelength, 2u);
  EXPECT_EQ(code.table[std::uint8_t{'a'}].code, 0b01u);
  EXPECT_EQ(code.table[std::uint8_t{'a'}].codelength, 2u);
  EXPECT_EQ(code.table[std::uint8_t{'c'}].code, 0b1u);
  EXPECT_EQ(code.table[std::uint8_t{'c'}].codelength, 1u);
  EXPECT_EQ(code.table[std::uint8_t{'d'}].codelength, 0u);
  EXPECT_EQ(code.table[std::uint8_t{'d'}].count, 0u);
  EXPECT_EQ(code.table[std::uint8_t{'c'}].count, 2u);
}

TEST(Huffman, EqualCountsGiveEightBitCodesInTieOrder) {
  // Each level pairs the two last nodes, the later on the left: the code of
  // byte b is b with bits 0, 2, 4 and 6 inverted.
  builtcode code = build(counts(256, 1));
  for (std::uint32_t v = 0; v < 256; ++v) {
    EXPECT_EQ(code.table[v].codelength, 8u);
    EXPECT_EQ(code.table[v].code, v ^ 0x55u) << "byte " << v;
  }
}

TEST(Huffman, FastBuildMatchesTheScanningBuild) {
  std::vector<counts> cases;
  cases.emplace_back(256, 1);
  cases.emplace_back(256, 7);
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    // Narrow ranges give many ties, wide ones deep trees; some counts 0.
    bytes noise = randombytes(1024, seed);
    counts c(256);
    const std::uint32_t ranges[] = {2, 3, 20, 1000, 65536, 1u << 24};
    std::uint32_t range = ranges[seed % 6];
    for (std::uint32_t v = 0; v < 256; ++v) {
      std::uint32_t r = noise[4 * v] | noise[4 * v + 1] << 8 | noise[4 * v + 2] << 16 | noise[4 * v + 3] << 24;
      c[v] = r % range + (seed % 5 == 0 ? 0 : 1);
    }
    cases.push_back(c);
  }
  // Powers of two and Fibonacci numbers give the deepest trees, the latter
  // with codes longer than 32 bits.
  counts powers(256, 0), fibonacci(256, 0), reversed(256, 0);
  for (std::uint32_t v = 0; v < 30; ++v) powers[v] = 1u << v;
  fibonacci[0] = fibonacci[1] = 1;
  for (std::uint32_t v = 2; v < 47; ++v) fibonacci[v] = fibonacci[v - 1] + fibonacci[v - 2];
  for (std::uint32_t v = 0; v < 47; ++v) reversed[255 - v] = fibonacci[v];
  cases.insert(cases.end(), {powers, fibonacci, reversed});
  // A window of one value: one huge count among 255 ones, as a spreadsheet's
  // runs of zeros leave it; and pairs of equal leaves whose sums tie.
  counts onebig(256, 1), pairs(256, 0), two(256, 0), zerofirst(256, 0);
  onebig[0] = 16384 - 255 + 1;
  for (std::uint32_t v = 0; v < 256; v += 2) pairs[v] = pairs[v + 1] = 1u << (v % 12);
  two[3] = two[200] = 5;
  zerofirst[0] = 3;
  zerofirst[255] = 1;
  zerofirst[128] = 1;
  cases.insert(cases.end(), {onebig, pairs, two, zerofirst});

  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_TRUE(sameasmodel(cases[i], model::build)) << "case " << i;
}

bytes readcorpusfile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The counts every rebuild of a file's coding sees: a window of W over the
// file, taken at block 1 and every fourth block, as both coders keep it.
void forwindowcounts(const bytes& data, std::uint32_t w, const std::function<void(const counts&)>& check) {
  counts c(256, 1);
  std::vector<std::uint8_t> window(w + 64, 0);
  for (std::uint32_t block = 1; std::size_t{block} * 64 <= data.size(); ++block) {
    if (block == 1 || block % 4 == 0) check(c);
    std::copy_n(data.begin() + (block - 1) * 64, 64, window.begin() + w);
    countwindowblock(c.data(), window.data(), w, block);
    std::copy(window.begin() + 64, window.end(), window.begin());
  }
}

TEST(Huffman, FastBuildMatchesTheHeapBuildOnEveryWindowOfManyFiles) {
  std::vector<bytes> files;
  for (const generated::namedfile& file : generated::samplefiles()) files.push_back(file.content);
  const std::filesystem::path corpus = KAVREL_CORPUS_DIR;
  if (std::filesystem::is_directory(corpus))
    for (const char* name : {"kennedy.xls", "ptt5", "alice29.txt", "sum"}) {
      files.push_back(readcorpusfile(corpus / name));
      files.back().resize(std::min<std::size_t>(files.back().size(), 262144));
    }
  std::size_t checked = 0;
  for (const bytes& data : files) {
    for (std::uint32_t w : {1000u, 16384u, 65536u}) {
      forwindowcounts(data, w, [&](const counts& c) {
        ++checked;
        // The tree is walked for one count set in 16, which covers it well.
        EXPECT_TRUE(sameasmodel(c, model::heapbuild, checked % 16 == 0)) << "window " << w << ", count set " << checked;
      });
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(checked, 5000u);
}

TEST(Huffman, FewerThanTwoLeaves) {
  builtcode empty = build(counts(256, 0));
  EXPECT_EQ(empty.tree.root, -1);
  for (const huffmanentry& entry : empty.table) EXPECT_EQ(entry.codelength, 0u);
  EXPECT_EQ(huffmandecode(empty.tree, [] {
              ADD_FAILURE() << "an empty tree reads no bit";
              return 0u;
            }),
            0);

  counts c(256, 0);
  c[77] = 9;
  builtcode lone = build(c);
  EXPECT_EQ(lone.table[77].codelength, 0u);
  EXPECT_EQ(huffmandecode(lone.tree, [] {
              ADD_FAILURE() << "a lone leaf reads no bit";
              return 0u;
            }),
            77);
}

class HuffmanCoders : public codertest {};

TEST_F(HuffmanCoders, DecoderRebuildsTheCompressorsCode) {
  huffmanencoderstate coder;
  huffmandecoderstate decoder;
  // Seed 6 twice: the second rebuild from the same counts keeps the tree.
  for (std::uint32_t seed : {5u, 6u, 6u, 7u}) {
    bytes noise = randombytes(256, seed);
    std::uint32_t counts[256];
    for (std::uint32_t v = 0; v < 256; ++v) counts[v] = noise[v] % 16 + 1u;
    coder.build(counts);
    decoder.rebuild(counts);
    for (std::uint32_t v = 0; v < 256; ++v) {
      EXPECT_EQ(decoder.huffmantable[v].code, coder.huffmantable[v].code);
      EXPECT_EQ(decoder.huffmantable[v].codelength, coder.huffmantable[v].codelength);
    }
    // The tree in hand walks every code back to its byte.
    for (std::uint32_t v = 0; v < 256; ++v) {
      codebitsource source{coder.huffmantable[v].code, coder.huffmantable[v].codelength};
      EXPECT_EQ(huffmandecode(decoder.treenodes, source), v);
      EXPECT_EQ(source.taken, source.length);
    }
  }
}

}  // namespace
