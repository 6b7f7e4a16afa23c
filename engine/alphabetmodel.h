// The alphabet model's state: the alphabet its cost chose, whose pruned
// byte codes each byte with the bits the alphabet leaves open.
#pragma once

#include <cstdint>

#include "engine/pyramid.h"

struct alphabetmodelstate {
  std::uint32_t alphabet = 0;  // 0 digits, 1 numeric, 2 text
  std::uint32_t prunedbits = 0;  // unforced bits of the last pruned byte, right-aligned
};

// The pyramid of alphabet 0, 1 or 2.
const pyramidflags& alphabetpyramid(std::uint32_t alphabet);
