// Small shared pieces of the block coder: the bit-cost table of mixed-radix
// numbers, bit fields inside a word, the count code of runs and matches, the
// pair-table lookup of the match finder and the starting form of the Huffman
// table. Bit cursors over byte buffers are in bitcursor.h.
#pragma once

#include <array>
#include <cstdint>

// Entry (n, k) is ceil(n * log2 k): the bits that a number of n digits, each
// below k, takes in binary. Rows n = 4..64, columns k = 3..29, row-major.
inline constexpr std::uint32_t costdigitsfirst = 4, costdigitslast = 64;
inline constexpr std::uint32_t costradixfirst = 3, costradixlast = 29;
inline constexpr std::uint32_t costcolumns = costradixlast - costradixfirst + 1;
inline constexpr std::uint32_t costrows = costdigitslast - costdigitsfirst + 1;

namespace bitcostdetail {
// The smallest b with 2^b >= k^n, found on the exact integer power: a
// floating-point ceiling of n * log2 k may round 2n, 3n or 4n up.
constexpr std::array<std::uint32_t, costrows * costcolumns> buildtable() {
  std::array<std::uint32_t, costrows * costcolumns> table{};
  for (std::uint32_t k = costradixfirst; k <= costradixlast; ++k) {
    // 29^64 < 2^311, so 10 limbs of 32 bits hold every power.
    std::uint32_t limbs[10] = {1};
    for (std::uint32_t n = 1; n <= costdigitslast; ++n) {
      std::uint64_t carry = 0;
      for (std::uint32_t& limb : limbs) {
        std::uint64_t product = std::uint64_t{limb} * k + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32;
      }
      if (n < costdigitsfirst) continue;
      // Bit length of k^n - 1. k^n is never a power of two unless k is, and
      // then k^n - 1 is all ones below the top bit of k^n.
      std::uint32_t minusone[10];
      std::uint64_t borrow = 1;
      for (int i = 0; i < 10; ++i) {
        std::uint64_t value = std::uint64_t{limbs[i]} - borrow;
        minusone[i] = static_cast<std::uint32_t>(value);
        borrow = (value >> 63) & 1;
      }
      std::uint32_t bits = 0;
      for (int i = 9; i >= 0; --i) {
        if (minusone[i] == 0) continue;
        std::uint32_t top = 0;
        for (std::uint32_t value = minusone[i]; value != 0; value >>= 1) ++top;
        bits = static_cast<std::uint32_t>(i) * 32 + top;
        break;
      }
      table[(n - costdigitsfirst) * costcolumns + (k - costradixfirst)] = bits;
    }
  }
  return table;
}
}  // namespace bitcostdetail

inline constexpr std::array<std::uint32_t, costrows * costcolumns> bitcosttable =
    bitcostdetail::buildtable();

// Bits of an n-digit number in radix k; callers keep n in 4..64 and k in 3..29.
constexpr std::uint32_t bitcost(std::uint32_t n, std::uint32_t k) {
  return bitcosttable[(n - costdigitsfirst) * costcolumns + (k - costradixfirst)];
}

static_assert(bitcosttable.size() == 1647);
static_assert(bitcost(4, 3) == 7 && bitcost(4, 4) == 8 && bitcost(4, 29) == 20);
static_assert(bitcost(64, 3) == 102 && bitcost(64, 16) == 256 && bitcost(64, 29) == 311);

// The n bits of word whose highest is bit p (1 <= n <= p + 1 <= 32).
constexpr std::uint32_t extractbits(std::uint32_t word, std::uint32_t p, std::uint32_t n) {
  std::uint32_t mask = n >= 32 ? ~0u : (1u << n) - 1;
  return (word >> (p - n + 1)) & mask;
}

// word with the n bits whose highest is bit p replaced by the low n bits of value.
constexpr std::uint32_t insertbits(std::uint32_t word, std::uint32_t p, std::uint32_t n,
                                   std::uint32_t value) {
  std::uint32_t mask = n >= 32 ? ~0u : (1u << n) - 1;
  std::uint32_t shift = p - n + 1;
  return (word & ~(mask << shift)) | ((value & mask) << shift);
}

// The number of runs (runs model) or matches (matches model) in a block,
// 0..19: "0", "10", "110" + 1 bit for 2..3, "111" + 4 bits for 4..19. The
// code is `length` bits, right-aligned in `bits`.
struct countcode {
  std::uint32_t bits;
  std::uint32_t length;
};

constexpr countcode encodecount(std::uint32_t count) {
  if (count == 0) return {0b0, 1};
  if (count == 1) return {0b10, 2};
  if (count <= 3) return {0b1100 | (count - 2), 4};
  return {0b1110000 | (count - 4), 7};
}

// Reads a count with getbits(n), most significant bit first.
template <class bitsource>
std::uint32_t decodecount(bitsource&& getbits) {
  if (!getbits(1)) return 0;
  if (!getbits(1)) return 1;
  if (!getbits(1)) return 2 + getbits(1);
  return 4 + getbits(4);
}

static_assert(encodecount(0).length == 1 && encodecount(1).length == 2 && encodecount(3).length == 4);
static_assert(encodecount(16).bits == 0b1111100 && encodecount(16).length == 7);

// The last occurrence of one byte pair: position 0..63 of its first byte in
// its block, and that block's number; all bits set when never seen. Both
// halves stand side by side, as every lookup needs both.
struct pairentry {
  std::uint32_t pairpos;
  std::uint32_t pairblock;
};

// A never-seen pair in the pair tables (pairpos >= 64) and the link value for
// "no earlier occurrence" are both W + 128: beyond any window position.
constexpr std::uint32_t nopairposition(std::uint32_t window) { return window + 128; }

// Where the last occurrence of the pair (first, second) begins in a window
// whose current block stands at W .. W + 63; W + 128 when never seen. The
// arithmetic is unsigned 32-bit, as the match finder compares it. Inline:
// the match finder asks it three times for every block position.
inline std::uint32_t pairdistance(std::uint8_t first, std::uint8_t second, std::uint32_t blocknumber,
                                  const pairentry* pairs, std::uint32_t window) {
  const pairentry& last = pairs[std::uint32_t{first} * 256 + second];
  if (last.pairpos >= 64) return nopairposition(window);
  return window + (last.pairblock - blocknumber) * 64 + last.pairpos;
}

// One row of the Huffman table: byte value, its count, its code (right-aligned)
// and the code's length in bits.
struct huffmanentry {
  std::uint32_t value;
  std::uint32_t count;
  std::uint32_t code;
  std::uint32_t codelength;
};

// Entry v := (v, counts[v], 0, 0), the table before the code is built.
void initsymbolcounts(huffmanentry* table, const std::uint32_t* counts);
