// The runs model's state: what its cost leaves for its code. The model
// itself (runsmodel.cpp) is sub-model 0 of `modelled`; its literal part is in
// runsliterals.h.
#pragma once

#include <cstdint>

#include "engine/packedstream.h"

struct runsmodelstate {
  // What covers each block position (a run, the frequent-byte set, the
  // small-value set, or 0 for a literal), as the cost left it for the code.
  std::uint8_t runmarks[blockbytes] = {};
  std::uint32_t runcount = 0;
  std::uint32_t frequentset = 0;  // 1 when used
  std::uint32_t smallset = 0;     // 1 when used
};
