// Block methods for tests only, so that framing around coded blocks can be
// checked while the real methods code nothing:
// - constant: the alphabet-model slot of `modelled`; a block of 64 equal
//   bytes costs 10 bits, the selector "11" and the byte;
// - leadingzero: the grid-probe slot; a block whose first byte is below 8
//   costs 507 bits, its bits from bit 5 on.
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

inline const kavrelmethods compressors = [] {
  kavrelmethods methods = kavrelproductmethods;
  methods.alphabetmodel = constant;
  methods.gridprobe = leadingzero;
  return methods;
}();

inline const dekavrelmethods decompressors = [] {
  dekavrelmethods methods = dekavrelproductmethods;
  methods.alphabetmodel = decodeconstant;
  methods.gridprobe = decodeleadingzero;
  return methods;
}();

}  // namespace testmethods
