// The literal part of a runs-model code: the bytes that no run or set covers,
// in position order, coded plain, grouped by value / 4 under one mixed-radix
// number, or as indexes into a list of their distinct values. The runs model
// (runsmodel.cpp) decides where the part stands.
#pragma once

#include <cstdint>

#include "engine/bitstream.h"
#include "engine/blockview.h"
#include "engine/decimalnumber.h"
#include "engine/status.h"

// Values of literalvariant.
inline constexpr std::uint32_t plainliterals = 1;
inline constexpr std::uint32_t groupedliterals = 2;
inline constexpr std::uint32_t listedliterals = 3;

// The compressor's side: the variant its cost chose, the grouped blocks coded
// so far in the file, and the grouped variant's map for the code.
struct literalsencoder {
  // A new file: no grouped block yet, the plain variant in hand.
  void startfile();
  // Costs the n >= 1 literals of the block, picks the cheapest variant into
  // literalvariant (ties: plain, then grouped, then the value list) and keeps
  // the grouped map for code. Returns the literal part's bits.
  std::uint32_t cost(const currentblock& block, const std::uint8_t* literals, std::uint32_t n);
  // Appends the literal part that cost chose for the same literals to out;
  // the value list's announcement is the runs model's selector bit, not
  // written here.
  void code(const currentblock& block, const std::uint8_t* literals, std::uint32_t n, codebits& out);

  std::uint32_t literalvariant = plainliterals;
  std::uint32_t variant2blocks = 0;
  // The map of used groups: 64 flags (groupmapform 1) or groupmapcodelength
  // (< 64) bits of groupmapcode, right-aligned.
  std::uint32_t groupmapform = 0;
  std::uint32_t groupmapcodelength = 0;
  std::uint64_t groupmapcode = 0;
  decimalnumber number;  // the grouped variant's N
};

// The decompressor's side, which counts the grouped blocks as the
// compressor does.
struct literalsdecoder {
  void startfile() { variant2blocks = 0; }
  // Reads the n >= 1 literals of a block; submodel is the runs model's
  // selector bit (1: the value list), windowless tells Without Probability or
  // Stream framing. Returns corruptdata on a code the compressor never
  // writes (an index past the value list, a group count it refuses, a group
  // number past the groups).
  status decode(bitinput& in, std::uint32_t submodel, bool windowless, std::uint8_t* literals, std::uint32_t n);

  std::uint32_t variant2blocks = 0;
  decimalnumber number;
};
