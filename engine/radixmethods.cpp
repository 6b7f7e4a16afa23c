// The radix methods: a block re-coded as one large mixed-radix number of
// five-bit or ten-bit groups, kept in 505 bits through the shared big number.
// Both cost 507 bits or nothing; the driver decides whether to take them.
#include "engine/dekavrel.h"
#include "engine/kavrel.h"

namespace {

constexpr std::uint32_t radixnumberbits = 505;  // 30^8 x 31^94 and 956^51 are both below 2^505
constexpr std::uint32_t radixcodelength = 2 + radixnumberbits;
static_assert(radixcodelength == takenlimit);

// fivebitradix: 102 groups of 5 bits from bit 2 on. Groups 0..7 avoid 30 and
// 31, the later ones 31.
constexpr std::uint32_t fivegroups = 102;
constexpr std::uint32_t fivefirstbit = 2;
constexpr std::uint32_t fivenarrowgroups = 8;
constexpr std::uint32_t fivenarrowradix = 30;
constexpr std::uint32_t fivewideradix = 31;
constexpr std::uint32_t fiveradix(std::uint32_t group) {
  return group < fivenarrowgroups ? fivenarrowradix : fivewideradix;
}

// tenbitradix: 51 groups of 10 bits from bit 0 on, each in 34..989.
constexpr std::uint32_t tengroups = 51;
constexpr std::uint32_t tenlowest = 34;
constexpr std::uint32_t tenradix = 956;
constexpr std::uint32_t tenhighest = tenlowest + tenradix - 1;
constexpr std::uint32_t tenlastbits = tengroups * 10;  // bits 510 and 511 go first

std::uint32_t groupvalue(const kavrel& coder, std::uint32_t start, std::uint32_t width) {
  std::uint32_t value = 0;
  for (std::uint32_t i = 0; i < width; ++i) value = value << 1 | coder.cellbit(start + i);
  return value;
}

bool tenbitradixfits(const kavrel& coder) {
  for (std::uint32_t g = 0; g < tengroups; ++g) {
    std::uint32_t value = groupvalue(coder, 10 * g, 10);
    if (value < tenlowest || value > tenhighest) return false;
  }
  return true;
}

// Reads the 505-bit number and leaves it in operanda.
void getradixnumber(dekavrel& decoder) {
  decoder.number.getnumberbits([&decoder](std::uint32_t n) { return decoder.getbits(n); }, radixnumberbits);
}

// Block bits one per cell, bit 7 of byte 0 first, back into the block.
void restorecells(dekavrel& decoder, const std::uint8_t (&cells)[512], decodername name) {
  for (std::uint32_t k = 0; k < 64; ++k) {
    std::uint32_t byte = 0;
    for (std::uint32_t i = 0; i < 8; ++i) byte = byte << 1 | cells[8 * k + i];
    decoder.restorebyte(k, static_cast<std::uint8_t>(byte), name);
  }
  decoder.finishblock();
}

}  // namespace

std::uint32_t kavrel::fivebitradix(methodmode mode) {
  if (!fivebitradixfits()) return notapplicable;
  if (mode == methodmode::cost) return radixcodelength;
  blockbits.clear();
  blockbits.putbit(cellbit(0));
  blockbits.putbit(cellbit(1));
  number.setoperanda(groupvalue(*this, fivefirstbit, 5));
  for (std::uint32_t g = 1; g < fivegroups; ++g)
    number.hornerstep(fiveradix(g), groupvalue(*this, fivefirstbit + 5 * g, 5));
  number.putnumberbits(blockbits, radixnumberbits);
  return radixcodelength;
}

std::uint32_t kavrel::tenbitradix(methodmode mode) {
  if (!tenbitradixfits(*this)) return notapplicable;
  if (mode == methodmode::cost) return radixcodelength;
  blockbits.clear();
  blockbits.putbit(cellbit(tenlastbits));
  blockbits.putbit(cellbit(tenlastbits + 1));
  number.setoperanda(groupvalue(*this, 0, 10) - tenlowest);
  for (std::uint32_t g = 1; g < tengroups; ++g)
    number.hornerstep(tenradix, groupvalue(*this, 10 * g, 10) - tenlowest);
  number.putnumberbits(blockbits, radixnumberbits);
  return radixcodelength;
}

// A number the encoder cannot have written (its first group past its range,
// which 505 bits leave room for) is refused before any byte is restored.
status dekavrel::fivebitradix() {
  startblock();
  std::uint8_t cells[512];
  cells[0] = static_cast<std::uint8_t>(getbits(1));
  cells[1] = static_cast<std::uint8_t>(getbits(1));
  getradixnumber(*this);
  std::uint32_t groups[fivegroups];
  for (std::uint32_t g = fivegroups; g-- > 1;) groups[g] = number.takedigit(fiveradix(g));
  groups[0] = number.operandavalue();
  if (groups[0] >= fivenarrowradix) return status::corruptdata;
  for (std::uint32_t g = 0; g < fivegroups; ++g)
    for (std::uint32_t i = 0; i < 5; ++i)
      cells[fivefirstbit + 5 * g + i] = static_cast<std::uint8_t>((groups[g] >> (4 - i)) & 1);
  restorecells(*this, cells, decodername::fivebitradix);
  return status::ok;
}

status dekavrel::tenbitradix() {
  startblock();
  std::uint8_t cells[512];
  cells[tenlastbits] = static_cast<std::uint8_t>(getbits(1));
  cells[tenlastbits + 1] = static_cast<std::uint8_t>(getbits(1));
  getradixnumber(*this);
  std::uint32_t groups[tengroups];
  for (std::uint32_t g = tengroups; g-- > 1;) groups[g] = number.takedigit(tenradix);
  groups[0] = number.operandavalue();
  if (groups[0] >= tenradix) return status::corruptdata;
  for (std::uint32_t g = 0; g < tengroups; ++g) {
    const std::uint32_t value = groups[g] + tenlowest;
    for (std::uint32_t i = 0; i < 10; ++i)
      cells[10 * g + i] = static_cast<std::uint8_t>((value >> (9 - i)) & 1);
  }
  restorecells(*this, cells, decodername::tenbitradix);
  return status::ok;
}
