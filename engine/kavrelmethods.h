// The compressor's block methods as its driver calls them: once per block
// and mode (methodmode), each with the view of the block it needs. The
// product set holds each method's own state; a test may hand the driver a
// set of its own.
#pragma once

#include <cstdint>

#include "engine/alphabetmodel.h"
#include "engine/bitstream.h"
#include "engine/blockview.h"
#include "engine/gridprobe.h"
#include "engine/matchesmodel.h"
#include "engine/packedstream.h"
#include "engine/radixmethods.h"
#include "engine/runsmodel.h"

// Each entry: in `cost` mode the exact length of the code, or notapplicable;
// in `code` mode, after `cost` of the same block, the code appended to out
// and its length. Only the runs model reads the input after the block.
class kavrelmethods {
 public:
  virtual ~kavrelmethods() = default;

  // A new file starts: state that lives from block to block starts afresh.
  virtual void startfile() {}

  // The sub-models of `modelled`; the matches model only in Normal framing.
  virtual std::uint32_t runsmodel(methodmode mode, const currentblock& block, runcontinuation& continuation,
                                  codebits& out) = 0;
  virtual std::uint32_t matchesmodel(methodmode mode, const currentblock& block, const windowview& window,
                                     codebits& out) = 0;
  virtual std::uint32_t alphabetmodel(methodmode mode, const currentblock& block, codebits& out) = 0;
  // The block methods 2, 3 and 4.
  virtual std::uint32_t fivebitradix(methodmode mode, const currentblock& block, codebits& out) = 0;
  virtual std::uint32_t tenbitradix(methodmode mode, const currentblock& block, codebits& out) = 0;
  virtual std::uint32_t gridprobe(methodmode mode, const currentblock& block, codebits& out) = 0;

  // The runs model's literal variant as its last cost left it, which the
  // report of a code that differs from its cost shows.
  virtual std::uint32_t literalvariant() const { return 0; }
};

class kavrelproductmethods : public kavrelmethods {
 public:
  void startfile() override { runs.startfile(); }
  std::uint32_t runsmodel(methodmode mode, const currentblock& block, runcontinuation& continuation,
                          codebits& out) override {
    return mode == methodmode::cost ? runs.cost(block, continuation) : runs.code(block, continuation.readahead, out);
  }
  std::uint32_t matchesmodel(methodmode mode, const currentblock& block, const windowview& window,
                             codebits& out) override {
    if (mode == methodmode::code) return matches.code(block, window, out);
    matches.prepare(block, window);
    return matches.cost(block, window);
  }
  std::uint32_t alphabetmodel(methodmode mode, const currentblock& block, codebits& out) override {
    return mode == methodmode::cost ? alphabets.cost(block) : alphabets.code(block, out);
  }
  std::uint32_t fivebitradix(methodmode mode, const currentblock& block, codebits& out) override {
    return mode == methodmode::cost ? radix.fivebitcost(block) : radix.fivebitcode(block, out);
  }
  std::uint32_t tenbitradix(methodmode mode, const currentblock& block, codebits& out) override {
    return mode == methodmode::cost ? radix.tenbitcost(block) : radix.tenbitcode(block, out);
  }
  std::uint32_t gridprobe(methodmode mode, const currentblock& block, codebits& out) override {
    return mode == methodmode::cost ? probe.cost(block) : probe.code(block, out);
  }
  std::uint32_t literalvariant() const override { return runs.literals.literalvariant; }

  runsencoder runs;
  matchesencoder matches;
  alphabetencoder alphabets;
  radixencoder radix;
  gridprobeencoder probe;
};
