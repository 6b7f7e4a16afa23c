// The runs model, sub-model 0 of `modelled`: a block as runs of equal,
// ascending and descending bytes, a frequent-byte set, a small-value set, a
// run continuation past the block, and the literals no structure covers
// (runsliterals.h). The compressor's side keeps what its cost leaves for its
// code; the decompressor's side restores a block and its continuation.
#pragma once

#include <cstdint>

#include "engine/bitstream.h"
#include "engine/blockrestorer.h"
#include "engine/blockview.h"
#include "engine/packedstream.h"
#include "engine/runsliterals.h"
#include "engine/status.h"

struct runsencoder {
  void startfile() { literals.startfile(); }
  // Mode 0: marks the block and returns the exact length of its code, the
  // two selector bits included, or notapplicable when the model refuses the
  // block. Outside Stream framing, when the block ends in four equal bytes,
  // it may take their continuation from the input (see runcontinuation).
  std::uint32_t cost(const currentblock& block, runcontinuation& continuation);
  // Mode 1, after mode 0 of the same block: appends the code to out and
  // returns its length; readahead is the continuation that mode 0 took.
  std::uint32_t code(const currentblock& block, std::uint32_t readahead, codebits& out);

  // What covers each block position (a run, the frequent-byte set, the
  // small-value set, or 0 for a literal), as the cost left it for the code.
  std::uint8_t runmarks[blockbytes] = {};
  std::uint32_t runcount = 0;
  std::uint32_t frequentset = 0;  // 1 when used
  std::uint32_t smallset = 0;     // 1 when used
  literalsencoder literals;
};

struct runsdecoder {
  void startfile() { literals.startfile(); }
  // Restores one block and its run continuation; submodel is the second
  // selector bit. Returns corruptdata on a code the compressor never writes
  // (a run past the block or over another, a set position taken twice, a
  // continuation past the size), writefailed when the output fails during a
  // continuation.
  status decode(std::uint32_t submodel, bitinput& in, blockrestorer& out);

  literalsdecoder literals;
};
