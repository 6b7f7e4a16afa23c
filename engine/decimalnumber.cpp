// The shared big number, kept in binary: nine 64-bit limbs hold any value
// below 10^156 x 1000, the largest a product can reach before it is reduced.
#include "engine/decimalnumber.h"

#include <array>
#include <cassert>
#include <cstddef>

namespace {

constexpr std::size_t limbcount = 9;  // 576 bits; 10^156 x 999 < 2^529
using bignumber = std::array<std::uint64_t, limbcount>;  // limb 0 the least significant

// x x factor + addend, in place; the limbs above the highest nonzero one
// only take the last carry.
constexpr void multiplyadd(bignumber& x, std::uint64_t factor, std::uint64_t addend) {
  std::size_t used = limbcount;
  while (used > 0 && x[used - 1] == 0) --used;
  std::uint64_t carry = addend;
  for (std::size_t i = 0; i < used; ++i) {
    const unsigned __int128 product = static_cast<unsigned __int128>(x[i]) * factor + carry;
    x[i] = static_cast<std::uint64_t>(product);
    carry = static_cast<std::uint64_t>(product >> 64);
  }
  if (used < limbcount) x[used] = carry;
}

constexpr bignumber multiplysmall(bignumber x, std::uint64_t factor) {
  multiplyadd(x, factor, 0);
  return x;
}

constexpr bignumber shiftleft(bignumber x, unsigned bits) {
  for (unsigned b = 0; b < bits; ++b) {
    std::uint64_t carry = 0;
    for (auto& limb : x) {
      const std::uint64_t next = limb >> 63;
      limb = limb << 1 | carry;
      carry = next;
    }
  }
  return x;
}

constexpr bool atleast(const bignumber& x, const bignumber& y) {
  for (std::size_t i = limbcount; i-- > 0;) {
    if (x[i] != y[i]) return x[i] > y[i];
  }
  return true;
}

constexpr void subtract(bignumber& x, const bignumber& y) {
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < limbcount; ++i) {
    const std::uint64_t a = x[i], b = y[i];
    const std::uint64_t difference = a - b - borrow;
    borrow = (a < b || (a == b && borrow)) ? 1 : 0;
    x[i] = difference;
  }
}

// 10^156 x 2^k for k = 0..9: the digit arithmetic drops every carry out of
// its 156 positions, so every value is kept below 10^156; a product of a
// reduced value and a 3-digit factor is below 2^10 x 10^156.
constexpr std::size_t reducesteps = 10;
constexpr std::array<bignumber, reducesteps> decimalmoduli = [] {
  bignumber modulus{1};
  for (std::uint32_t i = 0; i < decimalpositions; ++i) modulus = multiplysmall(modulus, 10);
  std::array<bignumber, reducesteps> table{};
  for (unsigned k = 0; k < reducesteps; ++k) table[k] = shiftleft(modulus, k);
  return table;
}();
static_assert(decimalmoduli[0][8] >> 6 == 1, "10^156 lies between 2^518 and 2^519");

void reducedecimal(bignumber& x) {
  if (!atleast(x, decimalmoduli[0])) return;
  for (std::size_t k = reducesteps; k-- > 0;) {
    if (atleast(x, decimalmoduli[k])) subtract(x, decimalmoduli[k]);
  }
}

struct decimalstate {
  bignumber operanda{};
  std::uint32_t operandb = 0;  // the 3-digit field; positions 0..152 stay 0
  bignumber result{};
};

decimalstate number;

std::uint32_t smallvalue(const bignumber& x) {
  for (std::size_t i = 1; i < limbcount; ++i) {
    if (x[i] != 0) return UINT32_MAX;
  }
  return x[0] > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(x[0]);
}

}  // namespace

std::uint32_t binarydigits[binarydigitcount];
std::uint32_t divisionremainder;

void setoperanda(std::uint32_t value) { number.operanda = bignumber{value}; }

void setoperandb(std::uint32_t value) { number.operandb = value % decimalfactorlimit; }

void multiplydecimal() {
  number.result = multiplysmall(number.operanda, number.operandb);
  reducedecimal(number.result);
}

void adddecimal() {
  number.result = number.operanda;
  std::uint64_t carry = number.operandb;
  for (auto& limb : number.result) {
    limb += carry;
    carry = limb < carry ? 1 : 0;
    if (carry == 0) break;
  }
  reducedecimal(number.result);
}

void resulttooperand() {
  number.operanda = number.result;
  number.result = bignumber{};
}

void operandtoresult() {
  number.result = number.operanda;
  number.operanda = bignumber{};
}

void dividedecimal() {
  const std::uint64_t divisor = number.operandb;
  if (divisor == 0) {
    number.result = bignumber{};
    divisionremainder = 0;
    return;
  }
  // Half limbs keep every dividend below d x 2^32 < 2^42. For those,
  // q = floor(n x ceil(2^64 / d) / 2^64) is exact: the error term stays
  // below n / 2^64 < 1 / d. d = 1 has no 64-bit reciprocal and is its own case.
  const std::uint64_t reciprocal = divisor > 1 ? UINT64_MAX / divisor + 1 : 0;
  auto divide = [&](std::uint64_t dividend, std::uint64_t& remainder) {
    const std::uint64_t quotient =
        divisor > 1
            ? static_cast<std::uint64_t>((static_cast<unsigned __int128>(dividend) * reciprocal) >> 64)
            : dividend;
    remainder = dividend - quotient * divisor;
    return quotient;
  };
  std::uint64_t remainder = 0;
  for (std::size_t i = limbcount; i-- > 0;) {
    const std::uint64_t limb = number.operanda[i];
    if (remainder == 0 && limb == 0) {
      number.result[i] = 0;
      continue;
    }
    const std::uint64_t high = divide(remainder << 32 | limb >> 32, remainder);
    const std::uint64_t low = divide(remainder << 32 | (limb & 0xFFFFFFFFu), remainder);
    number.result[i] = high << 32 | low;
  }
  divisionremainder = static_cast<std::uint32_t>(remainder);
}

void decimaltobinary() {
  for (std::uint32_t j = 0; j < binarydigitcount; ++j) {
    binarydigits[binarydigitcount - 1 - j] = (number.result[j / 64] >> (j % 64)) & 1;
  }
}

void binarytodecimal(std::uint32_t n) {
  assert(n <= binarydigitcount);
  if (n > binarydigitcount) n = binarydigitcount;
  bignumber value{};
  for (std::uint32_t j = 0; j < n; ++j) {
    if (binarydigits[binarydigitcount - 1 - j] & 1) value[j / 64] |= std::uint64_t{1} << (j % 64);
  }
  number.result = value;
  number.operanda = bignumber{};
  if (n > 0) number.operanda[(n - 1) / 64] = std::uint64_t{1} << ((n - 1) % 64);
  number.operandb = 2;
}

// One pass for both routines: (a x r mod M + d) mod M = (a x r + d) mod M,
// and a x r + d stays below 1000 x M, within what reducedecimal takes.
void hornerstep(std::uint32_t radix, std::uint32_t digit) {
  setoperandb(radix);
  const std::uint64_t factor = number.operandb;
  setoperandb(digit);
  multiplyadd(number.operanda, factor, number.operandb);
  reducedecimal(number.operanda);
  number.result = bignumber{};
}

std::uint32_t takedigit(std::uint32_t divisor) {
  setoperandb(divisor);
  dividedecimal();
  resulttooperand();
  return divisionremainder;
}

std::uint32_t operandavalue() { return smallvalue(number.operanda); }

std::uint32_t resultvalue() { return smallvalue(number.result); }

void decimaldigits(decimalfield field, std::uint8_t (&digits)[decimalpositions]) {
  bignumber value = field == decimalfield::operanda ? number.operanda
                    : field == decimalfield::result ? number.result
                                                    : bignumber{number.operandb};
  for (std::uint32_t position = decimalpositions; position-- > 0;) {
    std::uint64_t remainder = 0;
    for (std::size_t i = limbcount; i-- > 0;) {
      const unsigned __int128 part = static_cast<unsigned __int128>(remainder) << 64 | value[i];
      value[i] = static_cast<std::uint64_t>(part / 10);
      remainder = static_cast<std::uint64_t>(part % 10);
    }
    digits[position] = static_cast<std::uint8_t>(remainder);
  }
}

void cleardecimalnumber() {
  number = decimalstate{};
  for (auto& digit : binarydigits) digit = 0;
  divisionremainder = 0;
}
