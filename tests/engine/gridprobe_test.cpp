// The grid probe against a plain model that runs the probe sequences over a
// grid of cells and forms the number of places with its own big integer;
// blocks that each sequence can code, through both drivers; damaged numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "codedblocks.h"
#include "codertesting.h"

namespace {

class GridProbe : public codertest {};

constexpr std::uint32_t cellsperblock = 16384;

// The plain procedure: clear the grid, mark the points, walk sequence k,
// marking open cells excluded until 1216 are, failing on a point.
struct gridmodel {
  std::vector<std::uint8_t> grid = std::vector<std::uint8_t>(cellsperblock);  // 0 open, 1 point, 2 excluded
  std::uint32_t radix[64] = {};
  bool taken = false;

  gridmodel(const bytes& block, std::uint32_t k) {
    for (std::uint32_t i = 0; i < 64; ++i) radix[i] = 256;
    for (std::uint32_t i = 0; i < block.size(); ++i) grid[i * 256 + block[i]] = 1;
    std::uint32_t x = 1, c = 0, excluded = 0;
    for (;;) {
      ++c;
      std::uint32_t product = k == 0 ? 727 * x : k == 1 ? 423 * x : k == 2 ? static_cast<std::uint32_t>(-5495) * x : 423 * x + 3;
      std::uint32_t cell = product % cellsperblock;
      if (grid[cell] == 1) return;
      if (grid[cell] == 0) {
        grid[cell] = 2;
        --radix[cell / 256];
        ++excluded;
      }
      if (excluded == 1216) break;
      x = cell + c;
    }
    taken = true;
  }
};

// The 507 bits the model codes for a block, empty when no sequence avoids it.
std::vector<int> modelcode(const bytes& block) {
  for (std::uint32_t k = 0; k < 4; ++k) {
    gridmodel model(block, k);
    if (!model.taken) continue;
    // N by Horner in 32-bit limbs, least significant first.
    std::vector<std::uint64_t> limbs(17, 0);
    for (std::uint32_t i = 0; i < 64; ++i) {
      std::uint32_t rank = 0;
      for (std::uint32_t column = 0; column < block[i]; ++column) rank += model.grid[i * 256 + column] == 0;
      std::uint64_t carry = rank;
      for (std::uint64_t& limb : limbs) {
        std::uint64_t value = limb * (i == 0 ? 0 : model.radix[i]) + carry;
        limb = value & 0xFFFFFFFF;
        carry = value >> 32;
      }
      EXPECT_EQ(carry, 0u);
    }
    std::vector<int> bits = {static_cast<int>(k >> 1), static_cast<int>(k & 1)};
    for (int b = 504; b >= 0; --b) bits.push_back(static_cast<int>((limbs[static_cast<std::size_t>(b / 32)] >> (b % 32)) & 1));
    EXPECT_EQ(limbs[15] >> 25, 0u) << "the number passed 505 bits";
    return bits;
  }
  return {};
}

// A block whose every point avoids sequence k, and whose first points hit
// every lower sequence where a column allows it.
bytes blockfor(std::uint32_t k, std::uint32_t seed) {
  std::vector<gridmodel> empty;
  for (std::uint32_t j = 0; j <= k; ++j) empty.emplace_back(bytes{}, j);
  bytes noise = randombytes(64 * 8, seed);
  bytes block(64);
  for (std::uint32_t i = 0; i < 64; ++i) {
    std::uint32_t column = noise[i];
    while (empty[k].grid[i * 256 + column] == 2) column = (column + 1) % 256;
    block[i] = static_cast<std::uint8_t>(column);
    if (i < k) {
      for (std::uint32_t c = 0; c < 256; ++c)
        if (empty[k].grid[i * 256 + c] == 0 && empty[i].grid[i * 256 + c] == 2) block[i] = static_cast<std::uint8_t>(c);
    }
  }
  return block;
}

struct probed {
  std::uint32_t cost, sequence;
  std::vector<int> bits;
};

probed probe(const bytes& bytes) {
  currentblock block;
  std::copy(bytes.begin(), bytes.end(), block.block);
  gridprobeencoder coder;
  probed result{coder.cost(block), coder.probesequence, {}};
  if (result.cost != notapplicable) {
    codebits code;
    EXPECT_EQ(coder.code(block, code), result.cost);
    EXPECT_EQ(code.length(), result.cost);
    for (std::uint32_t i = 0; i < code.length(); ++i) result.bits.push_back(static_cast<int>(code.bit(i)));
  }
  return result;
}

TEST_F(GridProbe, FirstProbesOfSequencesZeroAndOne) {
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    bytes block = blockfor(seed % 2 + 2, seed);
    block[2] = 215;  // cell 727, the first of sequence 0
    probed zero = probe(block);
    EXPECT_NE(zero.sequence, 0u);
    block[1] = 167;  // cell 423, the first of sequence 1
    probed both = probe(block);
    EXPECT_GE(both.sequence, 2u);
    EXPECT_EQ(both.sequence, gridmodel(block, 2).taken ? 2u : gridmodel(block, 3).taken ? 3u : 5u);
  }
}

TEST_F(GridProbe, CostAndCodeMatchThePlainModel) {
  std::uint32_t taken[6] = {};
  std::vector<bytes> blocks;
  for (std::uint32_t seed = 1; seed <= 60; ++seed) blocks.push_back(blockfor(seed % 4, seed));
  for (std::uint32_t seed = 1; seed <= 200; ++seed) blocks.push_back(randombytes(64, seed + 1000));
  blocks.push_back(bytes(64, 0));
  blocks.push_back(bytes(64, 255));
  for (const bytes& block : blocks) {
    probed result = probe(block);
    std::vector<int> expected = modelcode(block);
    ++taken[result.sequence];
    if (expected.empty()) {
      EXPECT_EQ(result.cost, notapplicable);
      EXPECT_EQ(result.sequence, 5u);
    } else {
      EXPECT_EQ(result.cost, 507u);
      EXPECT_EQ(result.bits, expected);
    }
  }
  for (std::uint32_t k = 0; k < 4; ++k) EXPECT_GT(taken[k], 0u) << "no block took sequence " << k;
  EXPECT_GT(taken[5], 100u);
}

TEST_F(GridProbe, PlacesFitInFiveHundredFiveBits) {
  for (std::uint32_t k = 0; k < 4; ++k) {
    gridmodel model(bytes{}, k);
    double bits = 0;
    for (std::uint32_t radix : model.radix) bits += std::log2(radix);
    EXPECT_LT(bits, 505.0) << k;
  }
}

TEST_F(GridProbe, RoundTripsThroughTheDrivers) {
  bytes data;
  for (std::uint32_t seed = 1; seed <= 80; ++seed) {
    bytes block = seed % 3 == 0 ? randombytes(64, seed) : blockfor(seed % 4, seed);
    data.insert(data.end(), block.begin(), block.end());
  }
  data.resize(data.size() + 17, 0x80);
  expectcodedroundtrips(data, &codedblockcounts::gridprobe, 10);
  EXPECT_EQ(recorder.messages(codingpoint::blockcheck), 0);
}

TEST_F(GridProbe, SampleBlocksCostAsThePlainModelSays) {
  std::uint32_t blocks = 0;
  auto checkcost = [&](const std::uint8_t* block, std::uint32_t cost) {
    // The model is slow: every 16th block is checked against it.
    if (++blocks % 16 != 0) return;
    bytes copy(block, block + 64);
    bool usable = false;
    for (std::uint32_t k = 0; k < 4 && !usable; ++k) usable = gridmodel(copy, k).taken;
    EXPECT_EQ(cost, usable ? 507u : notapplicable);
  };
  EXPECT_GT(codeeverysampleblock(&kavrelproductmethods::gridprobe, checkcost), 0u);
}

TEST_F(GridProbe, NumberPastTheRadicesIsDamage) {
  for (std::uint32_t k = 0; k < 4; ++k) {
    testbits stream;
    stream.put("0111").put(k, 2).put(std::string(505, '1'));
    decoded back = decompressed(stream.pack(), m1, 64);
    EXPECT_EQ(back.result, status::corruptdata) << k;
    EXPECT_TRUE(back.data.empty());
  }
  // Flipped bits in coded blocks never write past the size.
  bytes data;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    bytes block = blockfor(seed % 4, seed);
    data.insert(data.end(), block.begin(), block.end());
  }
  bytes stream = compressed(data, m1);
  for (std::size_t at = 0; at < stream.size(); at += 7) {
    bytes flipped = stream;
    flipped[at] ^= 0x81;
    EXPECT_LE(decompressed(flipped, m1, static_cast<std::uint32_t>(data.size())).data.size(), data.size());
  }
}

}  // namespace
