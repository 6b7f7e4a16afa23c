// The radix methods' tests of a block, their codes and their decoders.
#include "engine/radixmethods.h"

#include <array>

namespace {

constexpr std::uint32_t radixnumberbits = 505;  // 30^8 x 31^94 and 956^51 are both below 2^505
constexpr std::uint32_t carriedbits = 2;          // block bits that go as they are, ahead of the number
constexpr std::uint32_t radixcodelength = carriedbits + radixnumberbits;
static_assert(radixcodelength == takenlimit);

// fivebitradix: 102 groups of 5 bits from bit 2 on. Groups 0..7 avoid 30 and
// 31, the later ones 31.
constexpr std::uint32_t fivegroups = 102;
constexpr std::uint32_t fivegroupbits = 5;
constexpr std::uint32_t fivefirstbit = carriedbits;
constexpr std::uint32_t fivenarrowgroups = 8;
constexpr std::uint32_t fivenarrowradix = 30;
constexpr std::uint32_t fivewideradix = 31;
constexpr std::uint32_t fiveradix(std::uint32_t group) {
  return group < fivenarrowgroups ? fivenarrowradix : fivewideradix;
}
constexpr std::array<std::uint32_t, fivegroups> fiveradices = [] {
  std::array<std::uint32_t, fivegroups> radices{};
  for (std::uint32_t g = 0; g < fivegroups; ++g) radices[g] = fiveradix(g);
  return radices;
}();

// tenbitradix: 51 groups of 10 bits from bit 0 on, each in 34..989.
constexpr std::uint32_t tengroups = 51;
constexpr std::uint32_t tengroupbits = 10;
constexpr std::uint32_t tenlowest = 34;
constexpr std::uint32_t tenradix = 956;
constexpr std::uint32_t tenhighest = tenlowest + tenradix - 1;
constexpr std::uint32_t tenlastbits = tengroups * tengroupbits;  // bits 510 and 511 go first

std::uint32_t groupvalue(const currentblock& block, std::uint32_t start, std::uint32_t width) {
  std::uint32_t value = 0;
  for (std::uint32_t i = 0; i < width; ++i) value = value << 1 | block.cellbit(start + i);
  return value;
}

// Reads the two carried bits into cells[first], cells[first + 1] and the
// 505-bit number into operanda.
void getradixcode(bitinput& in, decimalnumber& number, std::uint8_t* cells, std::uint32_t first) {
  cells[first] = static_cast<std::uint8_t>(in.getbit());
  cells[first + 1] = static_cast<std::uint8_t>(in.getbit());
  number.getnumberbits([&in](std::uint32_t n) { return in.get(n); }, radixnumberbits);
}

// Block bits one per cell, bit 7 of byte 0 first, back into the block.
void restorecells(blockrestorer& out, const std::uint8_t (&cells)[512], decodername name) {
  std::uint8_t restored[blockbytes];
  for (std::uint32_t k = 0; k < blockbytes; ++k) {
    std::uint32_t byte = 0;
    for (std::uint32_t i = 0; i < 8; ++i) byte = byte << 1 | cells[8 * k + i];
    restored[k] = static_cast<std::uint8_t>(byte);
  }
  out.restoreblock(restored, name);
  out.finishblock();
}

}  // namespace

// No 5-bit group of the block is a value the method cannot carry: groups
// 0..7 fail when their first four bits are all 1, the later ones at 11111.
std::uint32_t radixencoder::fivebitcost(const currentblock& block) const {
  for (std::uint32_t g = 0; g < fivegroups; ++g) {
    std::uint32_t value = groupvalue(block, fivefirstbit + fivegroupbits * g, fivegroupbits);
    if (value >= fiveradix(g)) return notapplicable;
  }
  return radixcodelength;
}

std::uint32_t radixencoder::tenbitcost(const currentblock& block) const {
  for (std::uint32_t g = 0; g < tengroups; ++g) {
    std::uint32_t value = groupvalue(block, tengroupbits * g, tengroupbits);
    if (value < tenlowest || value > tenhighest) return notapplicable;
  }
  return radixcodelength;
}

std::uint32_t radixencoder::fivebitcode(const currentblock& block, codebits& out) {
  if (fivebitcost(block) != radixcodelength) return notapplicable;
  out.putbit(block.cellbit(0));
  out.putbit(block.cellbit(1));
  std::uint32_t groups[fivegroups];
  for (std::uint32_t g = 0; g < fivegroups; ++g)
    groups[g] = groupvalue(block, fivefirstbit + fivegroupbits * g, fivegroupbits);
  number.setoperanda(groups[0]);
  number.hornersteps(fiveradices.data() + 1, groups + 1, fivegroups - 1);
  number.putnumberbits(out, radixnumberbits);
  return radixcodelength;
}

std::uint32_t radixencoder::tenbitcode(const currentblock& block, codebits& out) {
  if (tenbitcost(block) != radixcodelength) return notapplicable;
  out.putbit(block.cellbit(tenlastbits));
  out.putbit(block.cellbit(tenlastbits + 1));
  std::uint32_t groups[tengroups];
  for (std::uint32_t g = 0; g < tengroups; ++g)
    groups[g] = groupvalue(block, tengroupbits * g, tengroupbits) - tenlowest;
  number.setoperanda(groups[0]);
  number.hornersteps(tenradix, groups + 1, tengroups - 1);
  number.putnumberbits(out, radixnumberbits);
  return radixcodelength;
}

status radixdecoder::fivebitdecode(bitinput& in, blockrestorer& out) {
  out.startblock();
  std::uint8_t cells[512];
  getradixcode(in, number, cells, 0);
  std::uint32_t groups[fivegroups];
  number.takedigits(fiveradices.data() + 1, groups + 1, fivegroups - 1);
  groups[0] = number.operandavalue();
  if (groups[0] >= fivenarrowradix) return status::corruptdata;
  for (std::uint32_t g = 0; g < fivegroups; ++g)
    for (std::uint32_t i = 0; i < fivegroupbits; ++i)
      cells[fivefirstbit + fivegroupbits * g + i] =
          static_cast<std::uint8_t>((groups[g] >> (fivegroupbits - 1 - i)) & 1);
  restorecells(out, cells, decodername::fivebitradix);
  return status::ok;
}

status radixdecoder::tenbitdecode(bitinput& in, blockrestorer& out) {
  out.startblock();
  std::uint8_t cells[512];
  getradixcode(in, number, cells, tenlastbits);
  std::uint32_t groups[tengroups];
  number.takedigits(tenradix, groups + 1, tengroups - 1);
  groups[0] = number.operandavalue();
  if (groups[0] >= tenradix) return status::corruptdata;
  for (std::uint32_t g = 0; g < tengroups; ++g) {
    const std::uint32_t value = groups[g] + tenlowest;
    for (std::uint32_t i = 0; i < tengroupbits; ++i)
      cells[tengroupbits * g + i] = static_cast<std::uint8_t>((value >> (tengroupbits - 1 - i)) & 1);
  }
  restorecells(out, cells, decodername::tenbitradix);
  return status::ok;
}
