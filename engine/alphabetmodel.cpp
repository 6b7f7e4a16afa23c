// The alphabet model: a block whose bytes all belong to one of three fixed
// alphabets, each byte coded with only the bits its alphabet leaves open
// (the pruned byte, in gridprobe.cpp).
#include <algorithm>
#include <array>
#include <initializer_list>

#include "engine/dekavrel.h"
#include "engine/kavrel.h"

namespace {

constexpr std::array<bool, 256> membersof(std::initializer_list<std::uint32_t> values,
                                          std::uint32_t first = 1, std::uint32_t last = 0) {
  std::array<bool, 256> members{};
  for (std::uint32_t v : values) members[v] = true;
  for (std::uint32_t v = first; v <= last; ++v) members[v] = true;
  return members;
}

constexpr std::uint32_t digits = 0, numeric = 1, text = 2;

constexpr std::array<std::array<bool, 256>, 3> alphabetmembers = {
    membersof({}, 0, 9),
    membersof({42, 43, 45, 47, 101, 255, 0, 10, 12, 13, 32, 37, 40, 41, 91, 93, 123, 125}, 48, 57),
    membersof({10, 12, 13}, 32, 127),
};

constexpr std::array<pyramidflags, 3> alphabetpyramids = {
    makepyramid(alphabetmembers[digits]),
    makepyramid(alphabetmembers[numeric]),
    makepyramid(alphabetmembers[text]),
};

// What a byte value rules out; a block that rules out all three fits no
// alphabet.
constexpr std::uint8_t outsidetext = 1, tenormore = 2, outsidenumeric = 4;
constexpr std::uint8_t fitsnone = outsidetext | tenormore | outsidenumeric;

constexpr std::array<std::uint8_t, 256> refusals = [] {
  std::array<std::uint8_t, 256> table{};
  for (std::uint32_t v = 0; v < 256; ++v)
    table[v] = static_cast<std::uint8_t>((alphabetmembers[text][v] ? 0 : outsidetext) |
                                         (v >= 10 ? tenormore : 0) |
                                         (alphabetmembers[numeric][v] ? 0 : outsidenumeric));
  return table;
}();

// The pruned length of every member of every alphabet, so that costing a
// block is 64 lookups.
constexpr std::array<std::array<std::uint8_t, 256>, 3> prunedlengths = [] {
  std::array<std::array<std::uint8_t, 256>, 3> table{};
  for (std::uint32_t a = 0; a < 3; ++a)
    for (std::uint32_t v = 0; v < 256; ++v)
      if (alphabetmembers[a][v])
        table[a][v] = static_cast<std::uint8_t>(
            prunebyte(alphabetpyramids[a].data(), static_cast<std::uint8_t>(v)).length);
  return table;
}();

static_assert(prunedlengths[digits][0] == 4 && prunedlengths[digits][7] == 4 &&
              prunedlengths[digits][8] == 2 && prunedlengths[digits][9] == 2);
static_assert(prunedlengths[text][127] == 7);

// The two sub-model bits "11" and the two alphabet bits.
constexpr std::uint32_t alphabetheaderbits = 4;

}  // namespace

std::uint32_t kavrel::alphabetmodel(methodmode mode) {
  if (mode == methodmode::cost) {
    std::uint8_t refused = 0;
    for (std::uint8_t byte : block) refused |= refusals[byte];
    if (refused == fitsnone) return notapplicable;
    std::uint32_t chosen = !(refused & tenormore) ? digits : !(refused & outsidenumeric) ? numeric : text;
    alphabets.alphabet = chosen;
    alphabets.pyramid = alphabetpyramids[chosen];
    std::uint32_t cost = alphabetheaderbits;
    for (std::uint8_t byte : block) cost += prunedlengths[chosen][byte];
    return cost;
  }
  scratchbits.put(0b11, 2);
  scratchbits.put(alphabets.alphabet, 2);
  std::uint32_t length = alphabetheaderbits;
  for (std::uint8_t byte : block) {
    std::uint32_t n = prunedbyte(byte);
    scratchbits.put(alphabets.prunedbits, n);
    length += n;
  }
  return length;
}

status dekavrel::alphabetmodel() {
  startblock();
  std::uint32_t chosen = getbits(2);
  if (chosen > text) return status::corruptdata;  // no alphabet 3 is ever written
  std::uint8_t bytes[blockbytes];
  for (std::uint8_t& byte : bytes) byte = prunedbyte(alphabetpyramids[chosen]);
  for (std::uint32_t k = 0; k < 64; ++k) restorebyte(k, bytes[k], decodername::alphabetmodel);
  finishblock();
  return status::ok;
}
