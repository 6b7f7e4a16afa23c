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

inline std::uint32_t constant(kavrel& coder, methodmode mode) {
  if (!isconstant(coder)) return notapplicable;
  if (mode == methodmode::code) {
    coder.scratchbits.put(0b11, 2);
    coder.scratchbits.put(coder.block[0], 8);
  }
  return 10;
}

inline std::uint32_t leadingzero(kavrel& coder, methodmode mode) {
  if (coder.block[0] >= 8) return notapplicable;
  if (mode == methodmode::code)
    for (std::uint32_t i = 5; i < 512; ++i) coder.blockbits.putbit(coder.cellbit(i));
  return 507;
}

inline std::uint32_t constantrunpadding = 0;

inline std::uint32_t constantrun(kavrel& coder, methodmode mode) {
  if (!isconstant(coder)) return notapplicable;
  const std::uint32_t length = 2 + 8 + 32 + constantrunpadding;
  if (mode == methodmode::code) {
    coder.scratchbits.put(0b01, 2);
    coder.scratchbits.put(coder.block[0], 8);
    coder.scratchbits.put(coder.readahead, 32);
    for (std::uint32_t i = 0; i < constantrunpadding; ++i) coder.scratchbits.putbit(0);
    return length;
  }
  const std::uint64_t start = coder.input.position();
  std::uint32_t count = 0;
  int c;
  while ((c = coder.input.get()) == coder.block[63]) ++count;
  if (count >= 4) {
    coder.readahead = count;
    if (c == sourcereader::endofinput) coder.inputended = true;
  } else {
    count = 0;
  }
  coder.input.seek(start + count);
  return length;
}

inline status decodeconstantrun(dekavrel& decoder) {
  if (decoder.submodel != 1) return status::corruptdata;
  decoder.startblock();
  auto value = static_cast<std::uint8_t>(decoder.getbits(8));
  std::uint32_t count = decoder.getbits(32);
  for (std::uint32_t i = 0; i < constantrunpadding; ++i) decoder.getbits(1);
  for (std::uint32_t k = 0; k < 64; ++k) decoder.restorebyte(k, value, decodername::runsmodel);
  decoder.finishblock();
  for (std::uint32_t i = 0; i < count; ++i)
    if (!decoder.restorecontinuationbyte(value)) return status::corruptdata;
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
inline std::uint32_t notcoding(kavrel&, methodmode) { return notapplicable; }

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
