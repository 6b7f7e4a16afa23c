// The grid probe's state: the probe sequence its cost found and the row
// radices and ranks of the block's 64 bytes.
#pragma once

#include <cstdint>

#include "engine/packedstream.h"

struct gridprobestate {
  static constexpr std::uint32_t nosequence = 5;
  std::uint32_t probesequence = nosequence;
  std::uint32_t rowradix[blockbytes] = {};
  std::uint32_t rowrank[blockbytes] = {};
};
