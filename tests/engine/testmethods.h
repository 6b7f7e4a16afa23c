// Block methods for tests only, so that framing around coded blocks can be
// checked while the real methods code nothing:
// - constant: the alphabet-model slot of `modelled`; a block of 64 equal
//   bytes costs 10 bits, the selector "11" and the byte;
// - leadingzero: the grid-probe slot; a block whose first byte is below 8
//   costs 507 bits, its bits from bit 5 on;
// - constantrun: the runs-model slot; a block of 64 equal bytes with its run
//   continuation (4 or more following equal bytes) costs "01", the byte, the
//   continuation's length in 32 bits and `constantrunpadding` zero bits.
#pragma once

#include <vector>

#include "engine/dekavrel.h"
#include "engine/kavrel.h"

namespace testmethods {

inline bool isconstant(const currentblock& block) {
  for (std::uint8_t byte : block.block)
    if (byte != block.block[0]) return false;
  return true;
}

inline std::uint32_t constant(methodmode mode, const currentblock& block, codebits& out) {
  if (!isconstant(block)) return notapplicable;
  if (mode == methodmode::code) {
    out.put(0b11, 2);
    out.put(block.block[0], 8);
  }
  return 10;
}

inline std::uint32_t leadingzero(methodmode mode, const currentblock& block, codebits& out) {
  if (block.block[0] >= 8) return notapplicable;
  if (mode == methodmode::code)
    for (std::uint32_t i = 5; i < 512; ++i) out.putbit(block.cellbit(i));
  return 507;
}

inline std::uint32_t constantrunpadding = 0;

inline std::uint32_t constantrun(methodmode mode, const currentblock& block, runcontinuation& continuation,
                                 codebits& out) {
  if (!isconstant(block)) return notapplicable;
  const std::uint32_t length = 2 + 8 + 32 + constantrunpadding;
  if (mode == methodmode::code) {
    out.put(0b01, 2);
    out.put(block.block[0], 8);
    out.put(continuation.readahead, 32);
    for (std::uint32_t i = 0; i < constantrunpadding; ++i) out.putbit(0);
    return length;
  }
  sourcereader& input = *continuation.input;
  const std::uint64_t start = input.position();
  std::uint32_t count = 0;
  int c;
  while ((c = input.get()) == block.block[63]) ++count;
  if (count >= 4) {
    continuation.readahead = count;
    if (c == sourcereader::endofinput) continuation.inputended = true;
  } else {
    count = 0;
  }
  input.seek(start + count);
  return length;
}

inline status decodeconstantrun(std::uint32_t submodel, bitinput& in, blockrestorer& out) {
  if (submodel != 1) return status::corruptdata;
  out.startblock();
  auto value = static_cast<std::uint8_t>(in.get(8));
  std::uint32_t count = in.get(32);
  for (std::uint32_t i = 0; i < constantrunpadding; ++i) in.get(1);
  for (std::uint32_t k = 0; k < 64; ++k) out.restorebyte(k, value, decodername::runsmodel);
  out.finishblock();
  for (std::uint32_t i = 0; i < count; ++i)
    if (!out.restorecontinuationbyte(value)) return status::corruptdata;
  return status::ok;
}

inline status decodeconstant(bitinput& in, blockrestorer& out) {
  out.startblock();
  auto value = static_cast<std::uint8_t>(in.get(8));
  for (std::uint32_t k = 0; k < 64; ++k) out.restorebyte(k, value, decodername::alphabetmodel);
  out.finishblock();
  return status::ok;
}

inline status decodeleadingzero(bitinput& in, blockrestorer& out) {
  out.startblock();
  for (std::uint32_t k = 0; k < 64; ++k) {
    auto value = static_cast<std::uint8_t>(in.get(k == 0 ? 3 : 8));
    out.restorebyte(k, value, decodername::gridprobe);
  }
  out.finishblock();
  return status::ok;
}

// Every slot codes nothing, so that framing tests do not change as the real
// methods come to code blocks.
class nomethodset : public kavrelmethods {
 public:
  std::uint32_t runsmodel(methodmode, const currentblock&, runcontinuation&, codebits&) override {
    return notapplicable;
  }
  std::uint32_t matchesmodel(methodmode, const currentblock&, const windowview&, codebits&) override {
    return notapplicable;
  }
  std::uint32_t alphabetmodel(methodmode, const currentblock&, codebits&) override { return notapplicable; }
  std::uint32_t fivebitradix(methodmode, const currentblock&, codebits&) override { return notapplicable; }
  std::uint32_t tenbitradix(methodmode, const currentblock&, codebits&) override { return notapplicable; }
  std::uint32_t gridprobe(methodmode, const currentblock&, codebits&) override { return notapplicable; }
};

// constant and leadingzero.
class constantset : public nomethodset {
 public:
  std::uint32_t alphabetmodel(methodmode mode, const currentblock& block, codebits& out) override {
    return constant(mode, block, out);
  }
  std::uint32_t gridprobe(methodmode mode, const currentblock& block, codebits& out) override {
    return leadingzero(mode, block, out);
  }
};

// The constant-run slot, alone or with the constant and leading-zero slots.
template <class others>
class withconstantrun : public others {
 public:
  std::uint32_t runsmodel(methodmode mode, const currentblock& block, runcontinuation& continuation,
                          codebits& out) override {
    return constantrun(mode, block, continuation, out);
  }
};

// The counts of the window as the matches slot sees them at each block (its
// cost is asked for every block of Normal framing); it codes nothing.
template <class others>
class withcountwatch : public others {
 public:
  std::uint32_t matchesmodel(methodmode mode, const currentblock&, const windowview& window, codebits&) override {
    if (mode == methodmode::cost) countsseen.emplace_back(window.windowcounts, window.windowcounts + 256);
    return notapplicable;
  }
  std::vector<std::vector<std::uint32_t>> countsseen;
};

// The product decoders with the decoders of the test methods in their slots.
class decoderset : public dekavrelproductmethods {
 public:
  status runsmodel(std::uint32_t submodel, bitinput& in, blockrestorer& out) override {
    return decodeconstantrun(submodel, in, out);
  }
  status alphabetmodel(bitinput& in, blockrestorer& out) override { return decodeconstant(in, out); }
  status gridprobe(bitinput& in, blockrestorer& out) override { return decodeleadingzero(in, out); }
};

// Nothing they keep lasts past a file, so one of each serves every test.
inline nomethodset nomethods;
inline constantset compressors;
inline withconstantrun<nomethodset> runcompressors;
inline withconstantrun<constantset> runandconstantcompressors;
inline decoderset decompressors;

}  // namespace testmethods
