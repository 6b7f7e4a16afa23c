// The big number, kept in binary: nine 64-bit limbs hold any value below
// 10^156 x 1000, the largest a product can reach before it is reduced.
#include "engine/decimalnumber.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <tuple>

namespace {

using bignumber = decimalnumber::bignumber;
constexpr std::size_t limbcount = std::tuple_size_v<bignumber>;  // 576 bits; 10^156 x 999 < 2^529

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

std::uint32_t smallvalue(const bignumber& x) {
  for (std::size_t i = 1; i < limbcount; ++i) {
    if (x[i] != 0) return UINT32_MAX;
  }
  return x[0] > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(x[0]);
}

}  // namespace

void decimalnumber::setoperanda(std::uint32_t value) { operanda_ = bignumber{value}; }

void decimalnumber::setoperandb(std::uint32_t value) { operandb_ = value % decimalfactorlimit; }

void decimalnumber::multiplydecimal() {
  result_ = multiplysmall(operanda_, operandb_);
  reducedecimal(result_);
}

void decimalnumber::adddecimal() {
  result_ = operanda_;
  std::uint64_t carry = operandb_;
  for (auto& limb : result_) {
    limb += carry;
    carry = limb < carry ? 1 : 0;
    if (carry == 0) break;
  }
  reducedecimal(result_);
}

void decimalnumber::resulttooperand() {
  operanda_ = result_;
  result_ = bignumber{};
}

void decimalnumber::operandtoresult() {
  result_ = operanda_;
  operanda_ = bignumber{};
}

void decimalnumber::dividedecimal() {
  const std::uint64_t divisor = operandb_;
  if (divisor == 0) {
    result_ = bignumber{};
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
    const std::uint64_t limb = operanda_[i];
    if (remainder == 0 && limb == 0) {
      result_[i] = 0;
      continue;
    }
    const std::uint64_t high = divide(remainder << 32 | limb >> 32, remainder);
    const std::uint64_t low = divide(remainder << 32 | (limb & 0xFFFFFFFFu), remainder);
    result_[i] = high << 32 | low;
  }
  divisionremainder = static_cast<std::uint32_t>(remainder);
}

void decimalnumber::decimaltobinary() {
  for (std::uint32_t j = 0; j < binarydigitcount; ++j) {
    binarydigits[binarydigitcount - 1 - j] = (result_[j / 64] >> (j % 64)) & 1;
  }
}

void decimalnumber::binarytodecimal(std::uint32_t n) {
  assert(n <= binarydigitcount);
  if (n > binarydigitcount) n = binarydigitcount;
  bignumber value{};
  for (std::uint32_t j = 0; j < n; ++j) {
    if (binarydigits[binarydigitcount - 1 - j] & 1) value[j / 64] |= std::uint64_t{1} << (j % 64);
  }
  result_ = value;
  operanda_ = bignumber{};
  if (n > 0) operanda_[(n - 1) / 64] = std::uint64_t{1} << ((n - 1) % 64);
  operandb_ = 2;
}

// One pass for both routines: (a x r mod M + d) mod M = (a x r + d) mod M,
// and a x r + d stays below 1000 x M, within what reducedecimal takes.
void decimalnumber::hornerstep(std::uint32_t radix, std::uint32_t digit) {
  setoperandb(radix);
  const std::uint64_t factor = operandb_;
  setoperandb(digit);
  multiplyadd(operanda_, factor, operandb_);
  reducedecimal(operanda_);
  result_ = bignumber{};
}

std::uint32_t decimalnumber::takedigit(std::uint32_t divisor) {
  setoperandb(divisor);
  dividedecimal();
  resulttooperand();
  return divisionremainder;
}

std::uint32_t decimalnumber::operandavalue() const { return smallvalue(operanda_); }

std::uint32_t decimalnumber::resultvalue() const { return smallvalue(result_); }

void decimalnumber::decimaldigits(decimalfield field, std::uint8_t (&digits)[decimalpositions]) const {
  bignumber value = field == decimalfield::operanda ? operanda_
                    : field == decimalfield::result ? result_
                                                    : bignumber{operandb_};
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
