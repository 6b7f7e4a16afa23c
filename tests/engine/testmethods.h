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

#include "engine/dekavrel.h"
#include "engine/kavrel.h"

namespace testmethods {

inline bool isconstant(const kavrel& coder) {
  for (std::uint8_t byte : coder.block)
    if (byte != coder.block[0]) return false;
  return true;
}

inline std::uint32_t constant(kavrel& coder, std::uint32_t mode) {
  if (mode > 1 || !isconstant(coder)) return notapplicable;
  if (mode == 1) {
    coder.scratchbits.put(0b11, 2);
    coder.scratchbits.put(coder.block[0], 8);
  }
  return 10;
}

inline std::uint32_t leadingzero(kavrel& coder, std::uint32_t mode) {
  if (mode > 1 || coder.block[0] >= 8) return notapplicable;
  if (mode == 1)
    for (std::uint32_t i = 5; i < 512; ++i) coder.blockbits.putbit(coder.cellbit(i));
  return 507;
}

inline std::uint32_t constantrunpadding = 0;

inline std::uint32_t constantrun(kavrel& coder, std::uint32_t mode) {
  if (mode > 1 || !isconstant(coder)) return notapplicable;
  const std::uint32_t length = 2 + 8 + 32 + constantrunpadding;
  if (mode == 1) {
    coder.scratchbits.put(0b01, 2);
    coder.scratchbits.put(coder.block[0], 8);
    coder.scratchbits.put(coder.readahead, 32);
    for (std::uint32_t i = 0; i < constantrunpadding; ++i) coder.scratchbits.putbit(0);
    return length;
  }
  off_t start = ftello(coder.input);
  std::uint32_t count = 0;
  int c;
  while ((c = std::getc(coder.input)) == coder.block[63]) ++count;
  if (count >= 4) {
    coder.readahead = count;
    if (c == EOF) coder.inputended = true;
  } else {
    count = 0;
  }
  fseeko(coder.input, start + static_cast<off_t>(count), SEEK_SET);
  return length;
}

inline status decodeconstantrun(dekavrel& decoder) {
  if (decoder.submodel != 1) return status::corrupt;
  decoder.startblock();
  auto value = static_cast<std::uint8_t>(decoder.getbits(8));
  std::uint32_t count = decoder.getbits(32);
  for (std::uint32_t i = 0; i < constantrunpadding; ++i) decoder.getbits(1);
  for (std::uint32_t k = 0; k < 64; ++k) decoder.restorebyte(k, value, decodername::runsmodel);
  decoder.finishblock();
  for (std::uint32_t i = 0; i < count; ++i)
    if (!decoder.restorecontinuationbyte(value)) return status::corrupt;
  return status::ok;
}

inline status decodeconstant(dekavrel& decoder) {
  decoder.startblock();
  auto value = static_cast<std::uint8_t>(decoder.getbits(8));
  for (std::uint32_t k = 0; k < 64; ++k) decoder.restorebyte(k, value, decodername::alphabetmodel);
  decoder.finishblock();
  return status::ok;
}

inline status decodeleadingzero(dekavrel& decoder) {
  decoder.startblock();
  for (std::uint32_t k = 0; k < 64; ++k) {
    auto value = static_cast<std::uint8_t>(decoder.getbits(k == 0 ? 3 : 8));
    decoder.restorebyte(k, value, decodername::gridprobe);
  }
  decoder.finishblock();
  return status::ok;
}

// Every slot codes nothing, so that framing tests do not change as the real
// methods come to code blocks.
inline std::uint32_t notcoding(kavrel&, std::uint32_t) { return notapplicable; }

inline const kavrelmethods nomethods = {notcoding, notcoding, notcoding, notcoding, notcoding, notcoding, false};

inline const kavrelmethods compressors = [] {
  kavrelmethods methods = nomethods;
  methods.alphabetmodel = constant;
  methods.gridprobe = leadingzero;
  return methods;
}();

// The constant-run slot, alone or with the constant alphabet slot.
inline const kavrelmethods runcompressors = [] {
  kavrelmethods methods = nomethods;
  methods.runsmodel = constantrun;
  return methods;
}();

inline const kavrelmethods runandconstantcompressors = [] {
  kavrelmethods methods = compressors;
  methods.runsmodel = constantrun;
  return methods;
}();

inline const dekavrelmethods decompressors = [] {
  dekavrelmethods methods = dekavrelproductmethods;
  methods.alphabetmodel = decodeconstant;
  methods.gridprobe = decodeleadingzero;
  methods.runsmodel = decodeconstantrun;
  return methods;
}();

}  // namespace testmethods
