// The radix methods, block methods 2 and 3: a block re-coded as one large
// mixed-radix number of five-bit (`fivebitradix`) or ten-bit
// (`tenbitradix`) groups, kept in 505 bits through the big number. Both cost
// 507 bits or nothing; the driver decides whether to take them.
#pragma once

#include <cstdint>

#include "engine/bitstream.h"
#include "engine/blockrestorer.h"
#include "engine/blockview.h"
#include "engine/decimalnumber.h"
#include "engine/status.h"

struct radixencoder {
  // Mode 0: 507 when the block's groups avoid the values the method cannot
  // carry, else notapplicable.
  std::uint32_t fivebitcost(const currentblock& block) const;
  std::uint32_t tenbitcost(const currentblock& block) const;
  // Mode 1 on a block that mode 0 takes: appends the 507 bits to out and
  // returns 507; notapplicable (writing nothing) on any other block.
  std::uint32_t fivebitcode(const currentblock& block, codebits& out);
  std::uint32_t tenbitcode(const currentblock& block, codebits& out);

  decimalnumber number;
};

struct radixdecoder {
  // Restore one block each. A number the encoder cannot have written (its
  // first group past its range, which 505 bits leave room for) is
  // corruptdata, found before any byte is restored.
  status fivebitdecode(bitinput& in, blockrestorer& out);
  status tenbitdecode(bitinput& in, blockrestorer& out);

  decimalnumber number;
};
