// A slow model of the big number as the stored format defines it: one array
// of 156 decimal positions, each holding six 4-bit digit fields, worked digit
// by digit. The engine computes in binary; tests compare the two.
#pragma once

#include <cstdint>

namespace decimalmodel {

// Position 0 is the most significant and 155 the least; 156 decimal digits are enough to hold any
// 512-bit value.
constexpr std::uint32_t positions = 156, lastposition = 155, bits = 512;
// Each value is the shift of a 4-bit field within a cell, so one cell holds six digits, one from
// each field.
enum field : std::uint32_t {
  operanda = 0,
  operandb = 4,
  result = 8,
  conversion1 = 12,
  conversion2 = 16,
  conversion3 = 20
};

struct number {
  std::uint32_t cell[positions] = {};
  std::uint32_t binarydigits[bits] = {};
  std::uint32_t divisionremainder = 0;

  std::uint32_t get(std::uint32_t position, field f) const { return (cell[position] >> f) & 15; }
  // A digit of 16 or more would reach into the next field's bits.
  void set(std::uint32_t position, field f, std::uint32_t digit) {
    cell[position] = (cell[position] & ~(15u << f)) | digit << f;
  }
  void copy(field from, field to) {
    for (std::uint32_t p = 0; p < positions; ++p) set(p, to, get(p, from));
  }
  void clear(field f) {
    for (std::uint32_t p = 0; p < positions; ++p) set(p, f, 0);
  }
  // A small value into a field, its last digit in position 155.
  void setvalue(field f, std::uint64_t value) {
    clear(f);
    for (std::uint32_t p = positions; p-- > 0 && value != 0; value /= 10) set(p, f, value % 10);
  }
  // operandb's 3-digit field.
  void setfactor(std::uint32_t value) {
    set(153, operandb, value / 100 % 10);
    set(154, operandb, value / 10 % 10);
    set(155, operandb, value % 10);
  }
  // Only positions 153 to 155 are read, which gives a factor from 0 to 999.
  std::uint32_t factor() const {
    return get(153, operandb) * 100 + get(154, operandb) * 10 + get(155, operandb);
  }

  // The carry out of position 0 is dropped, so result becomes operanda x factor mod 10^156.
  void multiplydecimal() {
    std::uint32_t f = factor(), carry = 0;
    for (std::uint32_t p = positions; p-- > 0;) {
      std::uint32_t v = get(p, operanda) * f + carry;
      set(p, result, v % 10);
      carry = v / 10;
    }
  }
  // Whole fields are added, and the sum wraps at 10^156.
  void addfields(field a, field b, field to) {
    std::uint32_t carry = 0;
    for (std::uint32_t p = positions; p-- > 0;) {
      std::uint32_t v = get(p, a) + get(p, b) + carry;
      set(p, to, v % 10);
      carry = v / 10;
    }
  }
  void adddecimal() { addfields(operanda, operandb, result); }
  void addpower() { addfields(conversion1, conversion2, conversion3); }
  // operanda := operanda x radix + digit, as the coders form their numbers.
  void hornerstep(std::uint32_t radix, std::uint32_t digit) {
    // Radix and digit go through setfactor, so only their last three decimal digits count. With
    // operanda 12, hornerstep(31, 5) forms 372 and then 377; result ends clear and operandb holds
    // the digit.
    setfactor(radix);
    multiplydecimal();
    resulttooperand();
    setfactor(digit);
    adddecimal();
    resulttooperand();
  }
  void resulttooperand() {
    copy(result, operanda);
    clear(result);
  }
  void operandtoresult() {
    copy(operanda, result);
    clear(operanda);
  }
  void dividedecimal() {
    // Long division runs from position 0 down and leaves operanda as it was: 1234567 / 89 gives
    // 13871, remainder 48. The factor must be nonzero.
    std::uint32_t d = factor(), r = 0;
    for (std::uint32_t p = 0; p < positions; ++p) {
      std::uint32_t v = r * 10 + get(p, operanda);
      set(p, result, v / d);
      r = v % d;
    }
    divisionremainder = r;
  }
  // The number is halved from position 0 down, and each pass takes the parity of the last digit as
  // the next bit, filling binarydigits[511], then [510], and so on. Result 6 gives 0, 1, 1. Only
  // result mod 2^512 is kept, and result itself is unchanged.
  void decimaltobinary() {
    copy(result, conversion1);
    for (std::uint32_t j = 0; j < bits; ++j) {
      std::uint32_t parity = get(lastposition, conversion1) & 1;
      binarydigits[bits - 1 - j] = parity;
      set(lastposition, conversion1, get(lastposition, conversion1) - parity);
      std::uint32_t carry = 0;
      for (std::uint32_t p = 0; p < positions; ++p) {
        std::uint32_t v = get(p, conversion1) + 10 * carry;
        set(p, conversion2, v / 2);
        carry = v % 2;
      }
      copy(conversion2, conversion1);
    }
  }
  // The loop walks the low n bits: result becomes 2^j, which operanda keeps, and each set bit adds
  // that power into the sum in conversion2. Bits 1, 0, 1 with n 3 leave result 5 and operanda 4.
  void binarytodecimal(std::uint32_t n) {
    for (std::uint32_t& c : cell) c = 0;
    setfactor(2);
    for (std::uint32_t j = 0; j < n; ++j) {
      if (j == 0)
        setvalue(result, 1);
      else
        multiplydecimal();
      if (binarydigits[bits - 1 - j] == 1) {
        copy(result, conversion1);
        addpower();
        copy(conversion3, conversion2);
      }
      resulttooperand();
    }
    copy(conversion2, result);
  }
};

}  // namespace decimalmodel
