// The alphabet model, a sub-model of `modelled`: a block whose bytes all
// belong to one of three fixed alphabets, each byte coded with only the bits
// its alphabet leaves open (the pruned byte of pyramid.h).
#pragma once

#include <cstdint>

#include "engine/bitstream.h"
#include "engine/blockrestorer.h"
#include "engine/blockview.h"
#include "engine/pyramid.h"
#include "engine/status.h"

struct alphabetencoder {
  // Mode 0: chooses the first alphabet the block fits (digits, numeric,
  // 7-bit text) and returns the code's length, or notapplicable when it
  // fits none.
  std::uint32_t cost(const currentblock& block);
  // Mode 1 after mode 0 of the same block: appends the code to out and
  // returns its length.
  std::uint32_t code(const currentblock& block, codebits& out);
  // The bits of byte that the chosen alphabet leaves open go to prunedbits;
  // returns their number (0..8).
  std::uint32_t prunedbyte(std::uint8_t byte);

  std::uint32_t alphabet = 0;    // 0 digits, 1 numeric, 2 text
  std::uint32_t prunedbits = 0;  // unforced bits of the last pruned byte, right-aligned
};

// Restores one block. Returns corruptdata on an alphabet never written.
status decodealphabetmodel(bitinput& in, blockrestorer& out);

// The pyramid of alphabet 0, 1 or 2.
const pyramidflags& alphabetpyramid(std::uint32_t alphabet);
