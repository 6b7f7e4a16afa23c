// The block coder's big number: the working number of its mixed-radix codes
// (radix methods, grouped runs literals, grid probe), with its binary digit
// row `binarydigits`. Each method side that forms or reads such a number
// owns one.
//
// The stored format is defined on a 156-digit decimal number (arithmetic
// modulo 10^156) with 3-digit factors and divisors; this class keeps each
// field as a 576-bit binary value and gives the identical results, reduced
// modulo 10^156 exactly where the digit arithmetic would drop a carry.
//
// Typical use, encoder (Horner's rule, first digit most significant):
//   number.setoperanda(d0);
//   number.hornersteps(radices, digits, count); // d1 .. d(count) with their radices
//   number.putnumberbits(out, c);               // the number's low c bits
// Decoder:
//   number.getnumberbits(getbits, c);           // the c bits read, into operanda
//   number.takedigits(radices, digits, count);  // the last digit first, down to d1
//   first = number.operandavalue();             // check it against its radix: a damaged
//                                               // stream can leave it too large
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

inline constexpr std::uint32_t binarydigitcount = 512;
// The 3-digit field of `operandb` that `multiplydecimal` and `dividedecimal` read.
inline constexpr std::uint32_t decimalfactorlimit = 1000;
inline constexpr std::uint32_t decimalpositions = 156;

// The decimal digits of a field, position 0 the most significant, 155 the
// least: the number as the stored format defines it (for tests and checks).
enum class decimalfield { operanda, operandb, result };

class decimalnumber {
 public:
  // Nine 64-bit limbs, limb 0 the least significant: any value below
  // 10^156 x 1000, the largest a product reaches before it is reduced.
  using bignumber = std::array<std::uint64_t, 9>;

  // One binary digit (0 or 1) per element, element 0 the most significant
  // (2^511), element 511 the least (2^0). Callers may write any element;
  // only the low bit of each is read.
  std::uint32_t binarydigits[binarydigitcount] = {};
  // The remainder of the last `dividedecimal`.
  std::uint32_t divisionremainder = 0;

  // operanda := value.
  void setoperanda(std::uint32_t value);
  // operandb := value, which must be below `decimalfactorlimit` (the 3-digit
  // factor, divisor or added digit); larger values keep their last three
  // decimal digits, as the 3-digit field would.
  void setoperandb(std::uint32_t value);

  // result := operanda x f, f = operandb (modulo 10^156).
  void multiplydecimal();
  // result := operanda + operandb (modulo 10^156).
  void adddecimal();
  // operanda := result; result := 0.
  void resulttooperand();
  // result := operanda; operanda := 0.
  void operandtoresult();
  // result := operanda div d, divisionremainder := operanda mod d, d =
  // operandb; operanda unchanged. A divisor of 0 (only a damaged stream can
  // bring one) gives result 0 and remainder 0 instead of faulting.
  void dividedecimal();
  // binarydigits := the low 512 binary digits of result; result unchanged.
  void decimaltobinary();
  // result := the value of the n least significant elements of binarydigits
  // (elements 512 - n .. 511), n <= 512; operanda := 2^(n-1) (0 for n = 0);
  // operandb := 2.
  void binarytodecimal(std::uint32_t n);

  // One Horner step: operanda := operanda x radix + digit
  // (multiplydecimal, resulttooperand, adddecimal, resulttooperand).
  void hornerstep(std::uint32_t radix, std::uint32_t digit);
  // The Horner steps (radices[i], digits[i]) for i = 0 .. count - 1 in turn,
  // leaving every field as those steps leave it. Runs of steps whose digits
  // lie below their radices are taken several at once.
  void hornersteps(const std::uint32_t* radices, const std::uint32_t* digits, std::uint32_t count);
  // The same with one radix for every step.
  void hornersteps(std::uint32_t radix, const std::uint32_t* digits, std::uint32_t count);
  // One step of reading a mixed-radix number back: returns operanda mod
  // divisor and leaves operanda := operanda div divisor (dividedecimal,
  // resulttooperand).
  std::uint32_t takedigit(std::uint32_t divisor);
  // digits[i] := takedigit(divisors[i]) for i = count - 1 down to 0, leaving
  // every field as those steps leave it: the digits of a mixed-radix number,
  // the least significant (the last) first. Several digits are taken with
  // one division where their product allows.
  void takedigits(const std::uint32_t* divisors, std::uint32_t* digits, std::uint32_t count);
  // The same with one divisor for every step.
  void takedigits(std::uint32_t divisor, std::uint32_t* digits, std::uint32_t count);

  // The value of operanda or result, or UINT32_MAX when it does not fit in 32 bits.
  std::uint32_t operandavalue() const;
  std::uint32_t resultvalue() const;

  void decimaldigits(decimalfield field, std::uint8_t (&digits)[decimalpositions]) const;

  // The encoder's last step: operandtoresult (operanda is left at 0), then
  // appends the low n <= 512 binary digits of result to out with
  // out.put(bits, k <= 32), most significant first: the digits that
  // decimaltobinary would leave in binarydigits, which stay as they were.
  template <class bitsink>
  void putnumberbits(bitsink& out, std::uint32_t n) {
    operandtoresult();
    // Pieces of at most 32 bits that end at multiples of 32 from the bottom.
    for (std::uint32_t top = n; top > 0;) {
      const std::uint32_t k = top % 32 == 0 ? 32 : top % 32;
      top -= k;
      out.put(resultbits(top, k), k);
    }
  }

  // The decoder's first step: the next n <= 512 bits, read with getbits(k)
  // (k <= 32, most significant first), become operanda; result := 0 and
  // operandb := 2, as binarytodecimal(n) and resulttooperand leave them
  // after binarydigits took those bits (binarydigits stay as they were).
  template <class bitsource>
  void getnumberbits(bitsource&& getbits, std::uint32_t n) {
    result_ = bignumber{};
    for (std::uint32_t top = n; top > 0;) {
      const std::uint32_t k = top % 32 == 0 ? 32 : top % 32;
      top -= k;
      result_[top / 64] |= std::uint64_t{getbits(k)} << (top % 64);  // top is a multiple of 32
    }
    operandb_ = 2;
    resulttooperand();
  }

 private:
  // Bits lowest .. lowest + k - 1 of result, lowest a multiple of 32 and
  // k <= 32, so that they lie in one limb.
  std::uint32_t resultbits(std::uint32_t lowest, std::uint32_t k) const {
    assert(lowest % 32 == 0 && k <= 32);
    return static_cast<std::uint32_t>((result_[lowest / 64] >> (lowest % 64)) & ((std::uint64_t{1} << k) - 1));
  }
  template <class radixsource>
  void hornerrun(radixsource radixof, const std::uint32_t* digits, std::uint32_t count);
  template <class radixsource>
  void takerun(radixsource divisorof, std::uint32_t* digits, std::uint32_t count);

  bignumber operanda_{};
  std::uint32_t operandb_ = 0;  // the 3-digit field; positions 0..152 stay 0
  bignumber result_{};
};
