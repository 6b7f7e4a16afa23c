// The grid probe's sequences, worked out once, its cost, code and decoder.
#include "engine/gridprobe.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

constexpr std::uint32_t sequences = 4;
constexpr std::uint32_t excludedcells = 1216;
constexpr std::uint32_t sequencebits = 2;
// The 64 places form a number below the product of the row radices, at most
// 237^64 < 2^505 with 1216 cells ruled out.
constexpr std::uint32_t placebits = 505;
constexpr std::uint32_t gridprobebits = sequencebits + placebits;

// The cells a sequence rules out do not depend on the block, so each
// sequence's first 1216 distinct cells are worked out once: one bit per
// cell, row i in words 4i .. 4i + 3, column c at bit c % 64 of word c / 64.
struct probecells {
  std::array<std::uint64_t, gridbytes / 64> excluded;
  std::array<std::uint32_t, blockbytes> rowradix;
  std::uint32_t probes;  // probes taken to reach 1216 distinct cells
};

constexpr std::uint32_t probecell(std::uint32_t k, std::uint32_t x) {
  constexpr std::uint32_t factors[sequences] = {727, 423, static_cast<std::uint32_t>(-5495), 423};
  return (factors[k] * x + (k == 3 ? 3 : 0)) % gridbytes;
}

constexpr probecells runsequence(std::uint32_t k) {
  probecells cells{};
  std::uint32_t x = 1, c = 0, excluded = 0;
  while (excluded < excludedcells) {
    ++c;
    std::uint32_t cell = probecell(k, x);
    std::uint64_t& word = cells.excluded[cell / 64];
    std::uint64_t bit = std::uint64_t{1} << (cell % 64);
    if (!(word & bit)) {
      word |= bit;
      ++excluded;
    }
    x = cell + c;
  }
  cells.probes = c;
  for (std::uint32_t row = 0; row < 64; ++row) {
    std::uint32_t count = 0;
    for (std::uint32_t w = 0; w < 4; ++w) count += static_cast<std::uint32_t>(std::popcount(cells.excluded[4 * row + w]));
    cells.rowradix[row] = 256 - count;
  }
  return cells;
}

constexpr std::array<probecells, sequences> probetables = {
    runsequence(0), runsequence(1), runsequence(2), runsequence(3)};

static_assert(probetables[0].probes == 1242 && probetables[1].probes == 1242 &&
              probetables[2].probes == 1244 && probetables[3].probes == 1240);
// No row loses more than 30 of its 256 values, so every row keeps open cells
// for the decoder to find.
static_assert([] {
  for (const probecells& cells : probetables)
    for (std::uint32_t radix : cells.rowradix)
      if (radix < 226) return false;
  return true;
}());
// The first probe of sequence 0 is cell 727 (row 2, column 215), of sequence 1 cell 423.
static_assert((probetables[0].excluded[(2 * 256 + 215) / 64] >> (215 % 64)) & 1);
static_assert((probetables[1].excluded[(1 * 256 + 167) / 64] >> (167 % 64)) & 1);

constexpr bool isexcluded(const probecells& cells, std::uint32_t row, std::uint32_t column) {
  return (cells.excluded[4 * row + column / 64] >> (column % 64)) & 1;
}

// Open cells of the row left of column.
std::uint32_t openbefore(const probecells& cells, std::uint32_t row, std::uint32_t column) {
  std::uint32_t excluded = 0;
  for (std::uint32_t w = 0; w < column / 64; ++w)
    excluded += static_cast<std::uint32_t>(std::popcount(cells.excluded[4 * row + w]));
  if (column % 64 != 0) {
    std::uint64_t below = (std::uint64_t{1} << (column % 64)) - 1;
    excluded += static_cast<std::uint32_t>(std::popcount(cells.excluded[4 * row + column / 64] & below));
  }
  return column - excluded;
}

// The column of the row's open cell with `place` open cells before it;
// place must be below the row's radix.
std::uint32_t opencolumn(const probecells& cells, std::uint32_t row, std::uint32_t place) {
  for (std::uint32_t w = 0;; ++w) {
    std::uint64_t open = ~cells.excluded[4 * row + w];
    std::uint32_t count = static_cast<std::uint32_t>(std::popcount(open));
    if (place < count) {
      for (std::uint32_t i = 0; i < place; ++i) open &= open - 1;
      return 64 * w + static_cast<std::uint32_t>(std::countr_zero(open));
    }
    place -= count;
  }
}

}  // namespace

std::uint32_t gridprobeencoder::cost(const currentblock& block) {
  probesequence = nosequence;
  for (std::uint32_t k = 0; k < sequences; ++k) {
    bool avoided = true;
    for (std::uint32_t i = 0; i < blockbytes && avoided; ++i) avoided = !isexcluded(probetables[k], i, block.block[i]);
    if (avoided) {
      probesequence = k;
      std::copy(probetables[k].rowradix.begin(), probetables[k].rowradix.end(), rowradix);
      return gridprobebits;
    }
  }
  return notapplicable;
}

std::uint32_t gridprobeencoder::code(const currentblock& block, codebits& out) {
  if (probesequence >= sequences) return notapplicable;
  const probecells& cells = probetables[probesequence];
  for (std::uint32_t i = 0; i < blockbytes; ++i) rowrank[i] = openbefore(cells, i, block.block[i]);
  number.setoperanda(rowrank[0]);
  number.hornersteps(rowradix + 1, rowrank + 1, blockbytes - 1);
  out.put(probesequence, sequencebits);
  number.putnumberbits(out, placebits);
  return gridprobebits;
}

status gridprobedecoder::decode(bitinput& in, blockrestorer& out) {
  out.startblock();
  const probecells& cells = probetables[in.get(sequencebits)];
  const std::array<std::uint32_t, blockbytes>& rowradix = cells.rowradix;
  std::uint32_t rowrank[blockbytes];
  number.getnumberbits([&in](std::uint32_t n) { return in.get(n); }, placebits);
  number.takedigits(rowradix.data() + 1, rowrank + 1, blockbytes - 1);
  rowrank[0] = number.operandavalue();
  // The encoder's number is below the product of the radices; a larger one
  // leaves a first place past its row.
  if (rowrank[0] >= rowradix[0]) return status::corruptdata;
  std::uint8_t restored[blockbytes];
  for (std::uint32_t i = 0; i < blockbytes; ++i)
    restored[i] = static_cast<std::uint8_t>(opencolumn(cells, i, rowrank[i]));
  out.restoreblock(restored, decodername::gridprobe);
  out.finishblock();
  return status::ok;
}
