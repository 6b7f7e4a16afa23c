// The literal part of a runs-model code: the bytes that no run or set covers,
// in position order, coded plain, grouped by value / 4 under one mixed-radix
// number, or as indexes into a list of their distinct values. The runs model
// (runsmodel.cpp) decides where the part stands.
#pragma once

#include <cstdint>

#include "engine/status.h"

class kavrel;
class dekavrel;

// Values of literalvariant.
inline constexpr std::uint32_t plainliterals = 1;
inline constexpr std::uint32_t groupedliterals = 2;
inline constexpr std::uint32_t listedliterals = 3;

// The compressor's literal state: the variant its cost chose, the grouped
// blocks coded so far in the file, and the grouped variant's map for the code.
struct literalstate {
  std::uint32_t literalvariant = 0;
  std::uint32_t variant2blocks = 0;
  // The map of used groups: 64 flags (groupmapform 1) or groupmapcodelength
  // (< 64) bits of groupmapcode, right-aligned.
  std::uint32_t groupmapform = 0;
  std::uint32_t groupmapcodelength = 0;
  std::uint64_t groupmapcode = 0;
};

// Costs the n >= 1 literals of the current block, picks the cheapest variant
// into literalvariant (ties: plain, then grouped, then the value list) and
// keeps the grouped map for putliterals. Returns the literal part's bits.
std::uint32_t costliterals(kavrel& coder, const std::uint8_t* literals, std::uint32_t n);

// Appends the literal part that costliterals chose for the same literals to
// scratchbits; the value list's announcement is the runs model's selector
// bit, not written here.
void putliterals(kavrel& coder, const std::uint8_t* literals, std::uint32_t n);

// Reads the n >= 1 literals of a block whose selector bit is in submodel.
// Returns corrupt on a code the compressor never writes (an index past the
// value list, a group count it refuses, a group number past the groups).
status getliterals(dekavrel& decoder, std::uint8_t* literals, std::uint32_t n);
