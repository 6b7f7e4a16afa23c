// The code of a match distance: short fixed classes for near distances and
// classes whose width follows the window size beyond 1088 bytes. The
// compressor and the decompressor derive the same code from the same window
// size and block number.
#pragma once

#include <cstdint>

// A code of `length` bits, right-aligned in `bits`, most significant first.
struct distancecode {
  std::uint32_t bits;
  std::uint32_t length;
};

// The raw form's width, and the widest distance it holds.
inline constexpr std::uint32_t rawdistancebits = 15;
inline constexpr std::uint32_t rawdistancelimit = (1u << rawdistancebits) - 1;
// The fixed classes after their 2 class bits: 1..64 in 6 bits, 65..1088 in 10.
inline constexpr std::uint32_t neardistancebits = 6;
inline constexpr std::uint32_t middistancebits = 10;

// w = max(8, ceil(log2 W)).
constexpr std::uint32_t distancewidth(std::uint32_t window) {
  std::uint32_t width = 8;
  while (width < 32 && (std::uint64_t{1} << width) < window) ++width;
  return width;
}

// Windows above 32768 bytes code the distances of blocks 1..512 as 15 plain
// bits: their width (16) exceeds the cap of those blocks (15).
constexpr bool rawdistances(std::uint32_t window, std::uint32_t blocknumber) {
  return distancewidth(window) > (blocknumber <= 512 ? 15u : 16u);
}

// The code of distance d >= 1. The caller keeps d below the window (or at
// most 63 for the near matches of a small window), and at most
// rawdistancelimit where rawdistances holds.
distancecode encodedistance(std::uint32_t distance, std::uint32_t window, std::uint32_t blocknumber);

// Reads a distance with getbits(n) (n <= 32 bits, most significant first).
// Every value that the bits give is returned as it stands: 0 comes only from
// a raw field of zeros, which the compressor never writes.
template <class bitsource>
std::uint32_t decodedistance(bitsource&& getbits, std::uint32_t window, std::uint32_t blocknumber) {
  std::uint32_t width = distancewidth(window);
  std::uint32_t quarter = window / 4;
  if (rawdistances(window, blocknumber)) return getbits(rawdistancebits);
  switch (getbits(2)) {
    case 0: return 1 + getbits(neardistancebits);
    case 1: return 65 + getbits(middistancebits);
    case 2: return 1089 + getbits(width - 2);
    default:
      if (getbits(1) == 0) return quarter + 1089 + getbits(width - 2);
      return 2 * quarter + 1089 + getbits(width - 1);
  }
}
