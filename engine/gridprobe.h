// The grid probe, block method 4: a block as 64 points in a grid of 64 rows
// (position) by 256 columns (value); one of four fixed probe sequences rules
// out 1216 cells that hold no point, and each byte is coded as its place
// among the values its row leaves open, the 64 places forming one number.
#pragma once

#include <cstdint>

#include "engine/bitstream.h"
#include "engine/blockrestorer.h"
#include "engine/blockview.h"
#include "engine/decimalnumber.h"
#include "engine/packedstream.h"
#include "engine/status.h"

struct gridprobeencoder {
  static constexpr std::uint32_t nosequence = 5;

  // Mode 0: 507 when one of the sequences avoids every point of the block
  // (the lowest such one goes to probesequence), else notapplicable.
  std::uint32_t cost(const currentblock& block);
  // Mode 1 after mode 0 of the same block: appends the 507 bits to out and
  // returns 507; notapplicable when mode 0 found no sequence.
  std::uint32_t code(const currentblock& block, codebits& out);

  std::uint32_t probesequence = nosequence;
  std::uint32_t rowradix[blockbytes] = {};
  std::uint32_t rowrank[blockbytes] = {};
  decimalnumber number;
};

struct gridprobedecoder {
  // Restores one block. A number past the product of the row radices (room
  // that 505 bits leave) is corruptdata, found before any byte is restored.
  status decode(bitinput& in, blockrestorer& out);

  decimalnumber number;
};
