// The text coder's match tree against a plain model of the same procedure
// (separate child arrays, strings compared a byte at a time): on inputs that
// make the tree deep and one-sided as well as on ordinary ones, every
// insertion reports the same match and leaves the same tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/textmatchtree.h"
#include "support/generateddata.h"

namespace {

using bytes = std::vector<std::uint8_t>;

constexpr int ringsize = textmatchtree::ringsize, lookahead = textmatchtree::lookahead;
constexpr int none = textmatchtree::none;
constexpr int ringbytes = ringsize + lookahead - 1 + textmatchtree::slack;

// The tree as plainly described.
class plaintree {
 public:
  explicit plaintree(const unsigned char* ring) : ring_(ring) {
    parent_.fill(none);
    left_.fill(none);
    right_.fill(none);
  }

  void link(int r) {
    const unsigned char* key = ring_ + r;
    int p = ringsize + 1 + key[0];
    int sign = 1;
    left_[r] = right_[r] = none;
    matchlength = 0;
    for (;;) {
      std::array<int, ringsize + 1 + 256>& side = sign >= 0 ? right_ : left_;
      if (side[p] == none) {
        side[p] = r;
        parent_[r] = p;
        return;
      }
      p = side[p];
      int i = 1;
      while (i < lookahead && key[i] == ring_[p + i]) ++i;
      if (i < lookahead) sign = key[i] > ring_[p + i] ? 1 : -1;
      int distance = (r - p) & (ringsize - 1);
      if (i >= 3) {
        if (i > matchlength) {
          matchlength = i;
          matchposition = distance;
          if (i >= lookahead) break;
        } else if (i == matchlength && distance < matchposition) {
          matchposition = distance;
        }
      }
    }
    left_[r] = left_[p];
    right_[r] = right_[p];
    parent_[left_[p]] = r;
    parent_[right_[p]] = r;
    replace(p, r);
  }

  void unlink(int p) {
    if (parent_[p] == none) return;
    int q;
    if (right_[p] == none) {
      q = left_[p];
    } else if (left_[p] == none) {
      q = right_[p];
    } else {
      q = left_[p];
      if (right_[q] != none) {
        while (right_[q] != none) q = right_[q];
        right_[parent_[q]] = left_[q];
        parent_[left_[q]] = parent_[q];
        left_[q] = left_[p];
        parent_[left_[p]] = q;
      }
      right_[q] = right_[p];
      parent_[right_[p]] = q;
    }
    replace(p, q);
  }

  int parent(int p) const { return parent_[p]; }
  int left(int p) const { return left_[p]; }
  int right(int p) const { return right_[p]; }

  int matchlength = 0, matchposition = 0;

 private:
  void replace(int p, int q) {
    int up = parent_[p];
    parent_[q] = up;
    if (right_[up] == p)
      right_[up] = q;
    else
      left_[up] = q;
    parent_[p] = none;
  }

  const unsigned char* ring_;
  std::array<int, ringsize + 1> parent_;
  std::array<int, ringsize + 1 + 256> left_, right_;
};

// Drives both trees as the encoder does: the ring starts as spaces and
// zeros, the 60 positions before the first and the first are inserted, then
// for every further input byte the oldest position leaves, the byte enters
// the ring and the next position is inserted. Compares every insertion's
// match and, every `shapeevery` insertions and at the end, the whole tree,
// and checks that the chains kept in order beside the fast tree are its
// chains; `mostindexed` takes the most chains indexed at those checks.
::testing::AssertionResult sametrees(const bytes& input, int shapeevery = 4096, int* mostindexed = nullptr) {
  std::vector<unsigned char> ring(ringbytes, 0);
  std::fill(ring.begin(), ring.begin() + (ringsize - lookahead), ' ');
  auto fast = std::make_unique<textmatchtree>(ring.data());
  auto plain = std::make_unique<plaintree>(ring.data());
  fast->clear();
  int r = ringsize - lookahead, s = 0;
  std::size_t next = 0;
  for (; next < input.size() && next < static_cast<std::size_t>(lookahead); ++next) ring[static_cast<std::size_t>(r) + next] = input[next];

  std::size_t links = 0;
  auto link = [&](int position) -> ::testing::AssertionResult {
    fast->link(position);
    plain->link(position);
    ++links;
    if (fast->matchlength != plain->matchlength || (plain->matchlength > 0 && fast->matchposition != plain->matchposition))
      return ::testing::AssertionFailure() << "insertion " << links << " at " << position << ": match "
                                           << fast->matchlength << "/" << fast->matchposition << ", plain "
                                           << plain->matchlength << "/" << plain->matchposition;
    if (links % static_cast<std::size_t>(shapeevery) == 0 || next == input.size()) {
      for (int p = 0; p <= ringsize; ++p)
        if (fast->parent(p) != plain->parent(p) || (p < ringsize && (fast->left(p) != plain->left(p) || fast->right(p) != plain->right(p))))
          return ::testing::AssertionFailure() << "after insertion " << links << ", node " << p << " differs";
      if (!fast->indexesholdtheirchains())
        return ::testing::AssertionFailure() << "after insertion " << links << ", an index does not hold its chain";
      if (mostindexed != nullptr) *mostindexed = std::max(*mostindexed, fast->indexedchains());
    }
    return ::testing::AssertionSuccess();
  };

  for (int i = lookahead; i >= 1; --i)
    if (auto result = link(r - i); !result) return result;
  if (auto result = link(r); !result) return result;
  for (; next < input.size(); ++next) {
    fast->unlink(s);
    plain->unlink(s);
    ring[static_cast<std::size_t>(s)] = input[next];
    if (s < lookahead - 1) ring[static_cast<std::size_t>(s + ringsize)] = input[next];
    s = (s + 1) & (ringsize - 1);
    r = (r + 1) & (ringsize - 1);
    if (auto result = link(r); !result) return result;
  }
  return ::testing::AssertionSuccess();
}

bytes periodicbytes(std::size_t size, std::size_t period, std::uint32_t seed) {
  bytes pattern = generated::random(period, seed), out;
  while (out.size() < size) out.insert(out.end(), pattern.begin(), pattern.end());
  out.resize(size);
  return out;
}

TEST(TextMatchTree, FindsTheMatchesAndKeepsTheShapeOfThePlainTree) {
  struct input {
    std::string name;
    bytes content;
  };
  std::vector<input> inputs = {
      {"empty", {}},
      {"two bytes", {'a', 'b'}},
      {"zeros", bytes(20000, 0)},
      {"spaces", bytes(9000, ' ')},
      {"ascending", [] {
         bytes b(70000);
         for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i);
         return b;
       }()},
      {"long spreadsheet", generated::spreadsheet(120000, 1)},
  };
  // Prose, markup, tables, executable code, runs, a spreadsheet and the others.
  for (generated::namedfile& file : generated::samplefiles()) inputs.push_back({file.name, std::move(file.content)});
  for (std::size_t period : {1u, 2u, 3u, 7u, 59u, 60u, 61u, 4095u, 4096u, 4097u})
    inputs.push_back({"period " + std::to_string(period), periodicbytes(30000, period, static_cast<std::uint32_t>(period))});
  for (const input& in : inputs) EXPECT_TRUE(sametrees(in.content)) << in.name;
}

// Rows of a few big-endian counters with strides of their own, started
// again now and then from anywhere: long chains that grow, lose nodes from
// the middle, are cut and joined to others.
bytes restartingcounters(std::size_t size, std::uint32_t seed) {
  std::mt19937 generator(seed);
  bytes out;
  const unsigned fields = 1 + generator() % 4, width = 1 + generator() % 3;
  unsigned stride[4];
  for (unsigned& step : stride) step = 1 + generator() % 300;
  for (unsigned row = 0; out.size() < size; ++row) {
    if (generator() % 50 == 0) row = generator() % 1000;
    for (unsigned field = 0; field < fields; ++field)
      for (unsigned k = 0; k < width; ++k)
        out.push_back(static_cast<std::uint8_t>((row * stride[field]) >> (8 * (width - 1 - k))));
  }
  return out;
}

// Records 'A', six digits, 'Z', with the digits counting up one place after
// another, each place between two records of the place before: every
// place's records make a chain in the left subtree of the one before, so
// that late insertions go down six indexed chains in one walk.
bytes nestedcounters() {
  bytes out;
  for (int place = 0; place < 6; ++place)
    for (int digit = place == 0 ? 0 : 1; digit < 40; ++digit) {
      out.push_back('A');
      for (int k = 0; k < 6; ++k) out.push_back(static_cast<std::uint8_t>(k < place ? 38 : k == place ? digit : 0));
      out.push_back('Z');
    }
  return out;
}

// Repetitive data whose trees grow the long chains that the fast tree
// indexes: every insertion meets the plain tree's nodes, and the indexes
// follow their chains through every change, checked often.
TEST(TextMatchTree, KeepsIndexesOfLongChainsThatMeetThePlainTreesNodes) {
  struct input {
    std::string name;
    bytes content;
  };
  std::vector<input> inputs = {{"spreadsheet", generated::spreadsheet(150000, 2)},
                               {"binary mix", generated::binarymix(60000, 0)},
                               {"nested counters", nestedcounters()}};
  for (std::uint32_t seed : {1u, 3u, 40u, 54u})
    inputs.push_back({"restarting counters " + std::to_string(seed), restartingcounters(40000, seed)});
  bytes mixed;
  for (std::uint32_t k = 0; mixed.size() < 150000; ++k) {
    bytes part = k % 2 ? generated::spreadsheet(3000 + 997 * (k % 7), k) : generated::prose(1000 + 731 * (k % 5), k);
    mixed.insert(mixed.end(), part.begin(), part.end());
  }
  inputs.push_back({"spreadsheet and prose", std::move(mixed)});
  bytes counters;
  for (std::uint32_t i = 0; counters.size() < 100000; ++i)
    for (std::uint8_t byte : {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), std::uint8_t{0}, std::uint8_t{7}})
      counters.push_back(byte);
  inputs.push_back({"16-bit counters", std::move(counters)});
  for (const input& in : inputs) {
    int mostindexed = 0;
    EXPECT_TRUE(sametrees(in.content, 251, &mostindexed)) << in.name;
    EXPECT_GT(mostindexed, 0) << in.name;
  }
}

TEST(TextMatchTree, FindsTheMatchesAndKeepsTheShapeOfThePlainTreeOnTheCorpus) {
  const std::filesystem::path corpus = KAVREL_CORPUS_DIR;
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  for (const char* name : {"kennedy.xls", "ptt5", "alice29.txt"}) {
    std::ifstream file(corpus / name, std::ios::binary);
    bytes content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    content.resize(std::min<std::size_t>(content.size(), 300000));
    EXPECT_TRUE(sametrees(content, 65536)) << name;
  }
}

}  // namespace
