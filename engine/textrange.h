// The text coder's 17-bit range arithmetic, shared by its encoder and
// decoder: narrowing the range by a model's counts without dividing by the
// model's total on the way from one symbol to the next, and renormalising
// in one step what the bit-by-bit procedure does in up to 17.
#pragma once

#include <bit>
#include <cstdint>

namespace textrange {

inline constexpr std::uint32_t quarter = 32768;
inline constexpr std::uint32_t half = 2 * quarter;
inline constexpr std::uint32_t top = 4 * quarter;  // the range starts as 0..top

// Division by a total below 2^15 through its reciprocal: floor(x * m /
// 2^64) with m = ceil(2^64 / d) is floor(x / d) for every x below 2^32, as
// the error x * (m * d - 2^64) / (d * 2^64) stays below x / 2^64 * d / d <
// 2^-32 while the fractional part of x / d, when not 0, is at least 1 / d >
// 2^-15. The symbol model's total changes with every symbol but is known
// before the symbol is, so computing m keeps the division off the path from
// one symbol to the next; the product is one multiply whose high half is
// the quotient.
struct reciprocal {
  explicit constexpr reciprocal(std::uint32_t d) : multiplier(~std::uint64_t{0} / d + 1) {}
  constexpr std::uint32_t divide(std::uint32_t x) const {
    return static_cast<std::uint32_t>((static_cast<unsigned __int128>(x) * multiplier) >> 64);
  }
  std::uint64_t multiplier;
};

// Renormalising doubles the range (low inclusive, high exclusive) until it
// straddles the middle without lying inside the middle half, as one
// doubling at a time would: first one doubling for each leading bit that low
// and high - 1 share (a decided bit: the range lay below or above the
// middle), then one for each following position where low has a 1 and high
// - 1 a 0 (the range lay inside the middle half: the bit is not decided
// yet, and the next decided bit is followed by its opposite). A middle-half
// doubling leaves the range straddling the middle, so no decided bit
// follows one. Both runs come from counting leading bits, without a branch:
// the shared bits are marked as ones above the middle-half positions, and
// all doublings are the leading ones less the first position that differs.
// Together they never exceed 17, as the range is at least 1.
struct renormalisation {
  int decided;                // leading bits low and high - 1 share
  int doublings;              // decided ones and middle-half ones after them
  std::uint32_t decidedbits;  // those leading bits of low, the first highest
  std::uint32_t low, high;    // the range after them
};

constexpr renormalisation renormalise(std::uint32_t low, std::uint32_t high) {
  const std::uint32_t last = high - 1;
  // The 17 bits at the top of a word; a mark below them stops the count of
  // shared bits at 17 when low and last are equal.
  const std::uint32_t alignedlow = low << 15, alignedlast = last << 15;
  const int decided = std::countl_zero((alignedlow ^ alignedlast) | 1u << 14);
  const std::uint32_t shared = ~(~0u >> (decided + 1));
  const int doublings = std::countl_one((alignedlow & ~alignedlast) | shared) - 1;
  // After the doublings low lies below the middle and high - 1 above it
  // (or on the first bit of it when low and high - 1 were equal).
  return {decided, doublings, low >> (17 - decided), low << doublings & (half - 1),
          (half | ((last << doublings | ((1u << doublings) - 1)) & (half - 1))) + 1};
}

}  // namespace textrange
