// The alphabet pyramid and the pruned byte: a byte of a known alphabet coded
// with only the bits that the alphabet leaves open. The alphabet model
// chooses the alphabet; both sides share these steps.
#pragma once

#include <array>
#include <cstdint>

// Eight levels of one flag a byte. Level 256 (entries 0..255) holds 1 for
// each member value; level L = 128, 64, ..., 2 holds one flag per group of
// 256 / L consecutive values, 1 when the group holds no member. Level L
// starts at entry 512 - 2L.
inline constexpr std::uint32_t pyramidsize = 510;
using pyramidflags = std::array<std::uint8_t, pyramidsize>;

constexpr std::uint32_t pyramidlevel(std::uint32_t level) { return 512 - 2 * level; }

constexpr pyramidflags makepyramid(const std::array<bool, 256>& members) {
  pyramidflags pyramid{};
  for (std::uint32_t v = 0; v < 256; ++v) pyramid[v] = members[v] ? 1 : 0;
  for (std::uint32_t level = 128; level >= 2; level /= 2) {
    std::uint32_t size = 256 / level;
    for (std::uint32_t g = 0; g < level; ++g) {
      bool empty = true;
      for (std::uint32_t v = g * size; v < g * size + size; ++v) empty = empty && !members[v];
      pyramid[pyramidlevel(level) + g] = empty ? 1 : 0;
    }
  }
  return pyramid;
}

// The group of 2^k values (k = 1..7) with index g holds no member.
constexpr bool groupempty(const std::uint8_t* pyramid, std::uint32_t k, std::uint32_t g) {
  return pyramid[pyramidlevel(256 >> k) + g] != 0;
}

struct prunedcode {
  std::uint32_t bits;    // right-aligned, the highest written bit of the byte first
  std::uint32_t length;  // 0..8
};

// Bit k of b is written when the values that agree with b above bit k and
// differ in bit k hold a member; the others are forced by the alphabet.
// b must be a member.
constexpr prunedcode prunebyte(const std::uint8_t* pyramid, std::uint8_t b) {
  prunedcode code{0, 0};
  for (std::uint32_t k = 7; k >= 1; --k) {
    if (!groupempty(pyramid, k, (std::uint32_t{b} >> k) ^ 1)) {
      code.bits = code.bits << 1 | ((b >> k) & 1);
      ++code.length;
    }
  }
  if (pyramid[b ^ 1u] != 0) {
    code.bits = code.bits << 1 | (b & 1u);
    ++code.length;
  }
  return code;
}

// The decoder's side: takes a bit from nextbit() only where both choices
// hold a member. Over a non-empty alphabet the result is always a member.
template <class bitsource>
constexpr std::uint8_t unprunebyte(const std::uint8_t* pyramid, bitsource&& nextbit) {
  std::uint32_t v = 0;
  for (std::uint32_t k = 7; k >= 1; --k) {
    std::uint32_t zero = v >> k;  // the group with bit k still 0
    std::uint32_t bit;
    if (groupempty(pyramid, k, zero))
      bit = 1;
    else if (groupempty(pyramid, k, zero | 1))
      bit = 0;
    else
      bit = nextbit() & 1;
    v |= bit << k;
  }
  if (pyramid[v] != 0 && pyramid[v + 1] != 0)
    v |= nextbit() & 1;
  else if (pyramid[v] == 0)
    v |= 1;
  return static_cast<std::uint8_t>(v);
}

// An alphabet's pruned byte as tables: each member's code, and for the next
// 8 bits of a stream the byte whose code they begin with and its length, as
// unprunebyte reads them (no code is longer than 8 bits).
struct prunedtable {
  std::array<prunedcode, 256> codes{};     // members only
  std::array<std::uint16_t, 256> bytes{};  // byte | length << 8
};

constexpr prunedtable makeprunedtable(const pyramidflags& pyramid) {
  prunedtable table;
  for (std::uint32_t v = 0; v < 256; ++v)
    if (pyramid[v] != 0) table.codes[v] = prunebyte(pyramid.data(), static_cast<std::uint8_t>(v));
  for (std::uint32_t ahead = 0; ahead < 256; ++ahead) {
    std::uint32_t taken = 0;
    std::uint8_t byte = unprunebyte(pyramid.data(), [&] { return (ahead >> (7 - taken++)) & 1; });
    table.bytes[ahead] = static_cast<std::uint16_t>(byte | taken << 8);
  }
  return table;
}
