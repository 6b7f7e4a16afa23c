// The decompressor's method decoders as its driver calls them: each restores
// one block through the block restorer's protocol (the runs model also its
// run continuation), reading its code from the bit input. The product set
// holds each decoder's own state; a test may hand the driver a set of its
// own.
#pragma once

#include <cstdint>

#include "engine/alphabetmodel.h"
#include "engine/bitstream.h"
#include "engine/blockrestorer.h"
#include "engine/gridprobe.h"
#include "engine/matchesmodel.h"
#include "engine/radixmethods.h"
#include "engine/runsmodel.h"
#include "engine/status.h"

class dekavrelmethods {
 public:
  virtual ~dekavrelmethods() = default;

  // A new entry starts: state that lives from block to block starts afresh.
  virtual void startfile() {}

  // submodel: the runs model's two selector bits as `modelled` read them (0 or 1).
  virtual status runsmodel(std::uint32_t submodel, bitinput& in, blockrestorer& out) = 0;
  virtual status matchesmodel(bitinput& in, blockrestorer& out) = 0;
  virtual status alphabetmodel(bitinput& in, blockrestorer& out) = 0;
  virtual status fivebitradix(bitinput& in, blockrestorer& out) = 0;
  virtual status tenbitradix(bitinput& in, blockrestorer& out) = 0;
  virtual status gridprobe(bitinput& in, blockrestorer& out) = 0;
};

class dekavrelproductmethods : public dekavrelmethods {
 public:
  void startfile() override { runs.startfile(); }
  status runsmodel(std::uint32_t submodel, bitinput& in, blockrestorer& out) override {
    return runs.decode(submodel, in, out);
  }
  status matchesmodel(bitinput& in, blockrestorer& out) override { return matches.decode(in, out); }
  status alphabetmodel(bitinput& in, blockrestorer& out) override { return decodealphabetmodel(in, out); }
  status fivebitradix(bitinput& in, blockrestorer& out) override { return radix.fivebitdecode(in, out); }
  status tenbitradix(bitinput& in, blockrestorer& out) override { return radix.tenbitdecode(in, out); }
  status gridprobe(bitinput& in, blockrestorer& out) override { return probe.decode(in, out); }

  runsdecoder runs;
  matchesdecoder matches;
  radixdecoder radix;
  gridprobedecoder probe;
};
