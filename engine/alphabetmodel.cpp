// The alphabet model's cost, code and decoder, on the pruned byte worked out
// once into tables for each alphabet.
#include "engine/alphabetmodel.h"

#include <algorithm>
#include <array>
#include <initializer_list>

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

// Each alphabet's pruned codes, so that costing a block is 64 lookups and
// coding or decoding a byte one.
constexpr std::array<prunedtable, 3> prunedtables = {
    makeprunedtable(alphabetpyramids[digits]),
    makeprunedtable(alphabetpyramids[numeric]),
    makeprunedtable(alphabetpyramids[text]),
};

static_assert(prunedtables[digits].codes[0].length == 4 && prunedtables[digits].codes[7].length == 4 &&
              prunedtables[digits].codes[8].length == 2 && prunedtables[digits].codes[9].length == 2);
static_assert(prunedtables[text].codes[127].length == 7);
// 8 and 9 are written in bits 3 and 0: "10" and "11".
static_assert(prunedtables[digits].bytes[0b1000'0000] == (8 | 2 << 8) &&
              prunedtables[digits].bytes[0b1100'0000] == (9 | 2 << 8));

// The two sub-model bits "11" and the two alphabet bits.
constexpr std::uint32_t selectorbits = 2;
constexpr std::uint32_t alphabetbits = 2;
constexpr std::uint32_t alphabetheaderbits = selectorbits + alphabetbits;
// The next bits of a stream that always hold a whole pruned byte.
constexpr std::uint32_t prunedlookahead = 8;

}  // namespace

std::uint32_t alphabetencoder::cost(const currentblock& block) {
  std::uint8_t refused = 0;
  for (std::uint8_t byte : block.block) refused |= refusals[byte];
  if (refused == fitsnone) return notapplicable;
  std::uint32_t chosen = !(refused & tenormore) ? digits : !(refused & outsidenumeric) ? numeric : text;
  alphabet = chosen;
  std::uint32_t cost = alphabetheaderbits;
  for (std::uint8_t byte : block.block) cost += prunedtables[chosen].codes[byte].length;
  return cost;
}

std::uint32_t alphabetencoder::code(const currentblock& block, codebits& out) {
  out.put(0b11, selectorbits);
  out.put(alphabet, alphabetbits);
  std::uint32_t length = alphabetheaderbits;
  for (std::uint8_t byte : block.block) {
    std::uint32_t n = prunedbyte(byte);
    out.put(prunedbits, n);
    length += n;
  }
  return length;
}

std::uint32_t alphabetencoder::prunedbyte(std::uint8_t byte) {
  prunedcode code = prunedtables[alphabet].codes[byte];
  prunedbits = code.bits;
  return code.length;
}

// The next 8 bits tell each byte and how many of them its code takes.
status decodealphabetmodel(bitinput& in, blockrestorer& out) {
  out.startblock();
  std::uint32_t chosen = in.get(alphabetbits);
  if (chosen > text) return status::corruptdata;  // no alphabet 3 is ever written
  const std::array<std::uint16_t, 256>& bytes = prunedtables[chosen].bytes;
  std::uint8_t restored[blockbytes];
  for (std::uint8_t& byte : restored) {
    std::uint32_t found = bytes[in.peek(prunedlookahead)];
    in.get(found >> 8);
    byte = static_cast<std::uint8_t>(found);
  }
  out.restoreblock(restored, decodername::alphabetmodel);
  out.finishblock();
  return status::ok;
}

const pyramidflags& alphabetpyramid(std::uint32_t alphabet) { return alphabetpyramids[alphabet]; }
