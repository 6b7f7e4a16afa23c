// The big number, kept in binary: nine 64-bit limbs hold any value below
// 10^156 x 1000, the largest a product can reach before it is reduced.
#include "engine/decimalnumber.h"

#include <algorithm>
#include <array>
#include <bit>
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

// The number of bits of x: 0 for 0.
std::uint32_t bitlength(const bignumber& x) {
  for (std::size_t i = limbcount; i-- > 0;)
    if (x[i] != 0) return static_cast<std::uint32_t>(64 * i + std::bit_width(x[i]));
  return 0;
}

// Every value below 2^518 is below 10^156, so a product that stays below it
// needs no reduction.
constexpr std::uint32_t unreducedbits = 518;

// Division by a divisor 2 <= d < 2^32 through its reciprocal: half limbs keep
// every dividend n below d x 2^32 < 2^64, and for those floor(n x ceil(2^64
// / d) / 2^64) is the quotient or one more, the error term staying below
// n / 2^64 < 1; one more shows as a product past n (n + d < 2^64 does not
// wrap) and is taken back.
class smalldivisor {
 public:
  explicit smalldivisor(std::uint64_t d) : divisor_(d), reciprocal_(UINT64_MAX / d + 1) {}
  std::uint64_t divisor() const { return divisor_; }
  // dividend < d x 2^32: the quotient, and the remainder into remainder.
  std::uint64_t divide(std::uint64_t dividend, std::uint64_t& remainder) const {
    auto quotient = static_cast<std::uint64_t>((static_cast<unsigned __int128>(dividend) * reciprocal_) >> 64);
    if (quotient * divisor_ > dividend) --quotient;
    remainder = dividend - quotient * divisor_;
    return quotient;
  }
  // quotient := x div d, the remainder returned; quotient may be x itself.
  std::uint64_t divide(const bignumber& x, bignumber& quotient) const {
    std::uint64_t remainder = 0;
    for (std::size_t i = limbcount; i-- > 0;) {
      const std::uint64_t limb = x[i];
      if (remainder == 0 && limb == 0) {
        quotient[i] = 0;
        continue;
      }
      const std::uint64_t high = divide(remainder << 32 | limb >> 32, remainder);
      const std::uint64_t low = divide(remainder << 32 | (limb & 0xFFFFFFFFu), remainder);
      quotient[i] = high << 32 | low;
    }
    return remainder;
  }

 private:
  std::uint64_t divisor_;
  std::uint64_t reciprocal_;
};

// ceil(2^64 / d) for the 3-digit divisors: for n < 2^32 the quotient n div d
// is floor(n x that / 2^64) exactly, the error term staying below n / 2^64 <
// 1 / d.
constexpr std::array<std::uint64_t, decimalfactorlimit> digitreciprocals = [] {
  std::array<std::uint64_t, decimalfactorlimit> table{};
  for (std::uint64_t d = 2; d < decimalfactorlimit; ++d) table[d] = UINT64_MAX / d + 1;
  return table;
}();
static_assert(digitreciprocals[2] == std::uint64_t{1} << 63 && digitreciprocals[3] == 0x5555555555555556u);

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
  if (divisor <= 1) {
    result_ = divisor == 0 ? bignumber{} : operanda_;
    divisionremainder = 0;
    return;
  }
  divisionremainder = static_cast<std::uint32_t>(smalldivisor(divisor).divide(operanda_, result_));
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

// Steps whose digit lies below its radix (2 or more) are gathered while the
// product of their radices, the factor, fits in 64 bits; their digits, read
// as one number in those radices, stay below the factor. Then operanda x
// factor + that number is what the steps one by one give, and where it stays
// below 2^518 no step would have reduced it. Any other step goes alone.
template <class radixsource>
void decimalnumber::hornerrun(radixsource radixof, const std::uint32_t* digits, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count;) {
    std::uint64_t factor = 1, addend = 0;
    std::uint32_t end = i;
    for (; end < count; ++end) {
      const std::uint32_t radix = radixof(end) % decimalfactorlimit, digit = digits[end] % decimalfactorlimit;
      if (radix < 2 || digit >= radix || factor > UINT64_MAX / radix) break;
      factor *= radix;
      addend = addend * radix + digit;
    }
    if (end > i && bitlength(operanda_) + static_cast<std::uint32_t>(std::bit_width(factor)) <= unreducedbits) {
      multiplyadd(operanda_, factor, addend);
      setoperandb(digits[end - 1]);
      result_ = bignumber{};
      i = end;
    } else {
      for (end = std::max(end, i + 1); i < end; ++i) hornerstep(radixof(i), digits[i]);
    }
  }
}

void decimalnumber::hornersteps(const std::uint32_t* radices, const std::uint32_t* digits, std::uint32_t count) {
  hornerrun([radices](std::uint32_t i) { return radices[i]; }, digits, count);
}

void decimalnumber::hornersteps(std::uint32_t radix, const std::uint32_t* digits, std::uint32_t count) {
  hornerrun([radix](std::uint32_t) { return radix; }, digits, count);
}

// Divisors of 2 or more are gathered, from the last step down, while their
// product fits in 32 bits: one division by the product leaves the quotient
// the steps leave, and its remainder holds their digits in those radices.
// Any other divisor goes alone.
template <class radixsource>
void decimalnumber::takerun(radixsource divisorof, std::uint32_t* digits, std::uint32_t count) {
  smalldivisor chunk(2);  // kept while the products repeat, as they do for one radix
  for (std::uint32_t end = count; end > 0;) {
    std::uint64_t product = 1;
    std::uint32_t i = end;
    for (; i > 0; --i) {
      const std::uint32_t divisor = divisorof(i - 1) % decimalfactorlimit;
      if (divisor < 2 || product * divisor > UINT32_MAX) break;
      product *= divisor;
    }
    if (i == end) {
      --end;
      digits[end] = takedigit(divisorof(end));
      continue;
    }
    if (chunk.divisor() != product) chunk = smalldivisor(product);
    std::uint64_t remainder = chunk.divide(operanda_, operanda_);  // below 2^32
    for (std::uint32_t k = end; k-- > i;) {
      const std::uint32_t divisor = divisorof(k) % decimalfactorlimit;
      const auto quotient = static_cast<std::uint64_t>(
          (static_cast<unsigned __int128>(remainder) * digitreciprocals[divisor]) >> 64);
      digits[k] = static_cast<std::uint32_t>(remainder - quotient * divisor);
      remainder = quotient;
    }
    setoperandb(divisorof(i));
    divisionremainder = digits[i];
    result_ = bignumber{};
    end = i;
  }
}

void decimalnumber::takedigits(const std::uint32_t* divisors, std::uint32_t* digits, std::uint32_t count) {
  takerun([divisors](std::uint32_t i) { return divisors[i]; }, digits, count);
}

void decimalnumber::takedigits(std::uint32_t divisor, std::uint32_t* digits, std::uint32_t count) {
  takerun([divisor](std::uint32_t) { return divisor; }, digits, count);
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
