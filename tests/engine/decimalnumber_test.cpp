// The shared big number: known answers worked out by hand and with an
// independent big-integer tool, and the binary implementation against a
// digit-by-digit model of the decimal routines on random operation sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "decimalmodel.h"
#include "engine/decimalnumber.h"

namespace {

// Reads a field as 156 characters, position 0 first, so a whole field can be compared in one
// assertion.
std::string digitsof(const decimalnumber& number, decimalfield field) {
  std::uint8_t digits[decimalpositions];
  number.decimaldigits(field, digits);
  std::string text;
  for (std::uint8_t d : digits) text += static_cast<char>('0' + d);
  return text;
}

// Gives the same text from the model, so the engine and the model can be compared string to
// string.
std::string modeldigits(const decimalmodel::number& model, decimalmodel::field field) {
  std::string text;
  for (std::uint32_t p = 0; p < decimalpositions; ++p) text += static_cast<char>('0' + model.get(p, field));
  return text;
}

// A decimal text as the 156-position field holds it.
std::string padded(const std::string& text) {
  // Zeros go in front so that the text's last digit lands in position 155; the text must have at
  // most 156 digits.
  return std::string(decimalpositions - text.size(), '0') + text;
}

// The low n binary digits as hexadecimal, most significant first.
std::string binaryhex(const decimalnumber& number, std::uint32_t n) {
  static const char hexdigits[] = "0123456789abcdef";
  std::string text;
  // The first hex digit takes the top n mod 4 bits, so no padding is needed: n 505 gives one lone
  // bit and then 126 full digits, 127 characters in all.
  std::uint32_t value = 0, count = n % 4 == 0 ? 4 : n % 4;
  for (std::uint32_t i = binarydigitcount - n; i < binarydigitcount; ++i) {
    value = value << 1 | number.binarydigits[i];
    if (--count == 0) {
      text += hexdigits[value];
      value = 0;
      count = 4;
    }
  }
  return text;
}

class DecimalNumber : public ::testing::Test {
 protected:
  decimalnumber number;
};

TEST_F(DecimalNumber, BinaryToDecimalKnownAnswers) {
  // Index 511 is the least significant binary digit.
  number.binarydigits[511] = 1;
  number.binarytodecimal(1);
  EXPECT_EQ(number.resultvalue(), 1u);
  EXPECT_EQ(number.operandavalue(), 1u);  // 2^0

  // Indices 7 to 511 are set, so the low 505 bits are all ones.
  for (std::uint32_t i = 0; i < binarydigitcount; ++i) number.binarydigits[i] = i >= 7;
  number.binarytodecimal(505);
  EXPECT_EQ(digitsof(number, decimalfield::result),
            padded("10474849945267653984042207029848317287093254547337807326346532377907628148494958575626464"
                   "295442893302882837389"
                   "2081922272294952209468332577706512882860031"));  // 2^505 - 1
  // binarytodecimal leaves its doubling factor 2 in operandb.
  EXPECT_EQ(digitsof(number, decimalfield::operandb), padded("2"));
  // The last power, held in operanda, moves into result so that decimaltobinary converts it. Over
  // 512 digits the first hex digit is 0 and the second is 1, because bit 504 is the lowest bit of
  // the second hex digit.
  number.operandtoresult();
  number.decimaltobinary();
  EXPECT_EQ(binaryhex(number, 512), "01" + std::string(126, '0'));  // operanda held 2^504

  for (std::uint32_t& digit : number.binarydigits) digit = 1;
  number.binarytodecimal(3);  // only the 3 lowest digits count
  EXPECT_EQ(number.resultvalue(), 7u);
  // With n 0 no bit is read, and both result and operanda stay zero.
  number.binarytodecimal(0);
  EXPECT_EQ(number.resultvalue(), 0u);
  EXPECT_EQ(number.operandavalue(), 0u);
}

TEST_F(DecimalNumber, HornerAndDecimalToBinaryKnownAnswers) {
  // 10^155: a 1 in position 0 and 155 zeros.
  number.setoperanda(1);
  // Each step multiplies by 10 and adds 0, which moves the leading 1 up one position.
  for (int i = 0; i < 155; ++i) number.hornerstep(10, 0);
  EXPECT_EQ(digitsof(number, decimalfield::operanda), "1" + std::string(155, '0'));
  number.operandtoresult();
  EXPECT_EQ(number.operandavalue(), 0u);
  // 10^155 = 2^155 x 5^155, so its low 155 bits are zero; the trailing zeros and the final e8 show
  // this.
  number.decimaltobinary();
  EXPECT_EQ(binaryhex(number, 512),
            "7555d172edfb3c24add1529fcc1e79c79e6cef1b584b426b8df63defd4cbb652"
            "b4af1f40152d5922dc02486ce800000000000000000000000000000000000000");  // 10^155 mod 2^512: its top
                                                                                  // bits are lost
  EXPECT_EQ(digitsof(number, decimalfield::result), "1" + std::string(155, '0'));         // unchanged

  // 956^51 - 1: every digit 955; 956 = 4 x 239, so its 102 lowest bits are 1.
  number.setoperanda(955);
  // Fifty more steps of x956 + 955 give 51 base-956 digits of 955.
  for (int i = 1; i < 51; ++i) number.hornerstep(956, 955);
  number.operandtoresult();
  number.decimaltobinary();
  // 505 is not a multiple of 4, so the leading hex digit holds a single bit.
  EXPECT_EQ(binaryhex(number, 505),
            "1ec93dd78dc1154e0f27e1a18c04858b2860fe55a8fbc0130560076994658bef"
            "aaf1aa2f27aa35cf2e1f0025bf34d655e4133bfffffffffffffffffffffffff");
}

TEST_F(DecimalNumber, DivisionTakesDigitsBackAndLeavesTheOperand) {
  number.setoperanda(1234567);
  number.setoperandb(1000 + 89);  // only the 3-digit field counts
  // The factor field reads 089, so the quotient is 13871, the remainder is 48, and operanda keeps
  // 1234567.
  number.dividedecimal();
  EXPECT_EQ(number.resultvalue(), 1234567u / 89);
  EXPECT_EQ(number.divisionremainder, 1234567u % 89);
  EXPECT_EQ(number.operandavalue(), 1234567u);

  number.setoperanda(7);
  const std::uint32_t digits[] = {5, 0, 29, 28, 1, 30, 0};
  // Seven base-31 digits go below a leading 7. takedigit divides by 31 and keeps the quotient, so
  // the digits come back last first and the 7 is left.
  for (std::uint32_t d : digits) number.hornerstep(31, d);
  for (int i = 6; i >= 0; --i) EXPECT_EQ(number.takedigit(31), digits[i]);
  EXPECT_EQ(number.operandavalue(), 7u);
}

// Every 3-digit divisor, on a number of 505 bits and on its exact multiple,
// against the digit model: the quotient digits, the remainder, and the
// operand left as it was.
TEST_F(DecimalNumber, EveryDivisorMatchesTheDigitModel) {
  auto model = std::make_unique<decimalmodel::number>();
  std::mt19937 random(999);
  number.setoperanda(1);
  model->setvalue(decimalmodel::operanda, 1);
  // A leading 1 followed by 101 random base-31 digits, built the same way in both.
  for (int i = 0; i < 101; ++i) {
    const std::uint32_t digit = random() % 31;
    number.hornerstep(31, digit);
    model->hornerstep(31, digit);
  }
  const std::string dividend = digitsof(number, decimalfield::operanda);
  // The dividend is checked once here; every divisor below is compared against this text.
  ASSERT_EQ(dividend, modeldigits(*model, decimalmodel::operanda));
  // The divisors run from 1 up to below decimalfactorlimit; divisor 0 has its own test.
  for (std::uint32_t divisor = 1; divisor < decimalfactorlimit; ++divisor) {
    number.setoperandb(divisor);
    model->setfactor(divisor);
    number.dividedecimal();
    model->dividedecimal();
    ASSERT_EQ(digitsof(number, decimalfield::result), modeldigits(*model, decimalmodel::result)) << divisor;
    ASSERT_EQ(number.divisionremainder, model->divisionremainder) << divisor;
    ASSERT_EQ(digitsof(number, decimalfield::operanda), dividend) << divisor;

    // The dividend is multiplied by the divisor and divided back, so the quotient must equal the
    // dividend and the remainder must be 0.
    number.multiplydecimal();
    number.resulttooperand();
    number.dividedecimal();
    ASSERT_EQ(digitsof(number, decimalfield::result), dividend) << divisor << " exact multiple";
    ASSERT_EQ(number.divisionremainder, 0u) << divisor << " exact multiple";
    // The quotient, equal to the dividend, goes back into operanda, so the next divisor starts
    // from the same number.
    number.resulttooperand();
  }
}

TEST_F(DecimalNumber, DivisorZeroGivesZeroInsteadOfFaulting) {
  number.setoperanda(99);
  number.setoperandb(0);
  number.dividedecimal();
  EXPECT_EQ(number.resultvalue(), 0u);
  EXPECT_EQ(number.divisionremainder, 0u);
}

TEST_F(DecimalNumber, ArithmeticWrapsAt156Digits) {
  // 10^155 x 10 drops its carry out of position 0.
  number.setoperanda(1);
  for (int i = 0; i < 156; ++i) number.hornerstep(10, 0);
  EXPECT_EQ(number.operandavalue(), 0u);
  // (10^156 - 1) + 5 = 4.
  number.setoperanda(9);
  // A 9 followed by 155 steps of x10 + 9 fills all 156 positions with 9.
  for (int i = 0; i < 155; ++i) number.hornerstep(10, 9);
  EXPECT_EQ(digitsof(number, decimalfield::operanda), std::string(156, '9'));
  number.setoperandb(5);
  number.adddecimal();
  EXPECT_EQ(number.resultvalue(), 4u);
  // (10^156 - 1) x 999 = 10^156 x 999 - 999, which wraps to 10^156 - 999.
  number.setoperandb(999);
  number.multiplydecimal();
  EXPECT_EQ(digitsof(number, decimalfield::result), std::string(153, '9') + "001");
}

// Every routine against the digit model, on random sequences that build
// numbers across the whole range, wrap past 10^156 and come back down.
TEST_F(DecimalNumber, MatchesTheDigitModelOnRandomSequences) {
  std::mt19937 random(1121);
  auto model = std::make_unique<decimalmodel::number>();
  // Every field and every binary digit are compared after each step; the step's name shows which
  // operation diverged.
  auto expectsame = [&](const std::string& step) {
    ASSERT_EQ(digitsof(number, decimalfield::operanda), modeldigits(*model, decimalmodel::operanda)) << step;
    ASSERT_EQ(digitsof(number, decimalfield::operandb), modeldigits(*model, decimalmodel::operandb)) << step;
    ASSERT_EQ(digitsof(number, decimalfield::result), modeldigits(*model, decimalmodel::result)) << step;
    ASSERT_EQ(number.divisionremainder, model->divisionremainder) << step;
    for (std::uint32_t i = 0; i < binarydigitcount; ++i)
      ASSERT_EQ(number.binarydigits[i], model->binarydigits[i]) << step << " binary digit " << i;
  };

  for (int sequence = 0; sequence < 12; ++sequence) {
    // Each sequence starts both sides from an all-zero state.
    number = decimalnumber{};
    *model = decimalmodel::number{};
    const std::uint32_t first = random() % 1000;
    number.setoperanda(first);
    model->setvalue(decimalmodel::operanda, first);
    const std::uint32_t length = 20 + random() % 300;
    for (std::uint32_t step = 0; step < length; ++step) {
      const std::uint32_t operation = random() % 100;
      std::string name;
      if (operation < 30) {  // a Horner step with a factor that grows or shrinks the number
        // Radix 2 to 999 and digit 0 to 999 both stay within the 3-digit factor.
        const std::uint32_t radix = 2 + random() % 998, digit = random() % 1000;
        number.hornerstep(radix, digit);
        model->hornerstep(radix, digit);
        name = "horner " + std::to_string(radix) + " " + std::to_string(digit);
      } else if (operation < 55) {
        const std::uint32_t divisor = 1 + random() % 999;
        // takedigit must match the model's division followed by moving the quotient to operanda,
        // and it must return the model's remainder.
        const std::uint32_t digit = number.takedigit(divisor);
        model->setfactor(divisor);
        model->dividedecimal();
        model->resulttooperand();
        EXPECT_EQ(digit, model->divisionremainder);
        name = "take " + std::to_string(divisor);
      } else if (operation < 62) {
        const std::uint32_t value = random() % 1000;
        number.setoperandb(value);
        model->setfactor(value);
        number.multiplydecimal();
        model->multiplydecimal();
        name = "multiply " + std::to_string(value);
      } else if (operation < 69) {
        const std::uint32_t value = random() % 1000;
        number.setoperandb(value);
        model->setfactor(value);
        number.adddecimal();
        model->adddecimal();
        name = "add " + std::to_string(value);
      } else if (operation < 74) {
        number.resulttooperand();
        model->resulttooperand();
        name = "number.resulttooperand";
      } else if (operation < 79) {
        number.operandtoresult();
        model->operandtoresult();
        name = "number.operandtoresult";
      } else if (operation < 84) {
        const std::uint32_t value = static_cast<std::uint32_t>(random());
        number.setoperanda(value);
        model->setvalue(decimalmodel::operanda, value);
        name = "number.setoperanda";
      } else if (operation < 92) {
        number.decimaltobinary();
        model->decimaltobinary();
        name = "number.decimaltobinary";
      } else {
        // n ranges from 0 to 512, covering no bits up to all of them. Every binary digit is
        // randomized first, so the bits above n are random too.
        const std::uint32_t n = random() % 513;
        for (std::uint32_t i = 0; i < binarydigitcount; ++i) {
          const std::uint32_t digit = random() & 1;
          number.binarydigits[i] = digit;
          model->binarydigits[i] = digit;
        }
        number.binarytodecimal(n);
        model->binarytodecimal(n);
        name = "number.binarytodecimal " + std::to_string(n);
      }
      expectsame("sequence " + std::to_string(sequence) + " step " + std::to_string(step) + " " + name);
      // An ASSERT inside the lambda returns only from the lambda, so a fatal failure is checked
      // here to end the test.
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace

// The coders' bulk routines against the single steps they stand for, on the
// digits and radices each coder brings and on ones none brings (radices 0, 1
// and past 999, digits at or past their radix), from numbers of every size,
// up to ones that wrap past 10^156 on the way.
class DecimalBulkSteps : public DecimalNumber {
 protected:
  struct stepkind {
    const char* what;
    std::uint32_t radixlow, radixhigh, digithigh;  // digit 0 .. digithigh, or below the radix when 0
  };
  // Radices are drawn from radixlow to radixhigh. Radix 0 and 1 appear in the two wide kinds, and
  // radices past 999 only in the last of those; a nonzero digithigh lets digits reach or pass the
  // radix.
  static constexpr stepkind kinds[] = {
      {"grouped literals", 3, 29, 0}, {"five-bit groups", 30, 31, 0},   {"ten-bit groups", 956, 956, 0},
      {"grid rows", 226, 256, 0},     {"any 3-digit step", 0, 999, 999}, {"past the 3-digit field", 0, 2100, 2100},
      {"radix 2", 2, 2, 0},
  };

  // Compares the three decimal fields and the remainder, but not the binary digits.
  static void expectsamestate(const decimalnumber& bulk, const decimalnumber& steps, const std::string& what) {
    for (decimalfield field : {decimalfield::operanda, decimalfield::operandb, decimalfield::result})
      ASSERT_EQ(digitsof(bulk, field), digitsof(steps, field)) << what << " field " << static_cast<int>(field);
    ASSERT_EQ(bulk.divisionremainder, steps.divisionremainder) << what;
  }

  // A number of about `bits` bits in both.
  void startboth(decimalnumber& bulk, decimalnumber& steps, std::uint32_t bits) {
    const std::uint32_t first = static_cast<std::uint32_t>(random() % 1000);
    bulk.setoperanda(first);
    steps.setoperanda(first);
    // Each step of x512 + digit adds 9 bits after the first 10, so 28 bits takes two steps and
    // fewer than 10 bits takes none. Sizes up to 539 bits can pass 10^156 and wrap.
    for (std::uint32_t b = 10; b < bits; b += 9) {
      const std::uint32_t digit = static_cast<std::uint32_t>(random() % 512);
      bulk.hornerstep(512, digit);
      steps.hornerstep(512, digit);
    }
  }

  // Runs check(bulk, steps, radices, digits, oneradix, what) on 60 trials of
  // every kind: both numbers alike, of up to 540 bits, and up to 109 steps'
  // radices and digits (all radices alike in every other trial).
  template <class trialcheck>
  void everytrial(trialcheck check) {
    // These vectors are reused across trials, and resize sets their length for each one.
    std::vector<std::uint32_t> radices, digits;
    for (const stepkind& kind : kinds) {
      for (int trial = 0; trial < 60; ++trial) {
        decimalnumber bulk, steps;
        const std::uint32_t bits = static_cast<std::uint32_t>(random() % 540);
        startboth(bulk, steps, bits);
        const std::uint32_t count = static_cast<std::uint32_t>(random() % 110);
        radices.resize(count);
        digits.resize(count);
        // Giving every step the same radix needs a first entry, hence the count must be above
        // zero.
        const bool oneradix = trial % 2 == 0 && count > 0;
        for (std::uint32_t i = 0; i < count; ++i) {
          radices[i] = oneradix && i > 0 ? radices[0]
                                         : kind.radixlow + static_cast<std::uint32_t>(
                                                               random() % (kind.radixhigh - kind.radixlow + 1));
          // Digits are drawn below the radix, with radix 0 treated as 1 so the modulo stays
          // defined and gives digit 0. Kinds with digithigh set ignore the radix.
          const std::uint32_t below = kind.digithigh != 0 ? kind.digithigh + 1 : std::max(radices[i], 1u);
          digits[i] = static_cast<std::uint32_t>(random() % below);
        }
        check(bulk, steps, radices, digits, oneradix,
              std::string(kind.what) + " trial " + std::to_string(trial) + " from " + std::to_string(bits) +
                  " bits, " + std::to_string(count) + " steps");
        // A fatal failure inside check ends only that call; this return stops the remaining
        // trials.
        if (HasFatalFailure()) return;
      }
    }
  }

  std::mt19937 random{2212};
};

using steplist = std::vector<std::uint32_t>;

TEST_F(DecimalBulkSteps, HornerStepsLeaveWhatSingleStepsLeave) {
  everytrial([](decimalnumber& bulk, decimalnumber& steps, const steplist& radices, const steplist& digits,
                bool oneradix, const std::string& what) {
    const auto count = static_cast<std::uint32_t>(digits.size());
    // Identical radices go through the single-radix overload, and mixed ones through the per-step
    // array.
    if (oneradix)
      bulk.hornersteps(radices[0], digits.data(), count);
    else
      bulk.hornersteps(radices.data(), digits.data(), count);
    for (std::uint32_t i = 0; i < count; ++i) steps.hornerstep(radices[i], digits[i]);
    expectsamestate(bulk, steps, what);
  });
}

TEST_F(DecimalBulkSteps, TakeDigitsLeaveWhatSingleStepsLeave) {
  everytrial([](decimalnumber& bulk, decimalnumber& steps, const steplist& divisors, const steplist&,
                bool onedivisor, const std::string& what) {
    const auto count = static_cast<std::uint32_t>(divisors.size());
    // 7777 is a value no divisor drawn here can leave as a digit, so a slot the bulk call skips
    // shows up.
    steplist taken(count, 7777), expected(count, 7777);
    if (onedivisor)
      bulk.takedigits(divisors[0], taken.data(), count);
    else
      bulk.takedigits(divisors.data(), taken.data(), count);
    // Single steps take the divisors from last to first, the reverse of Horner order, and store
    // each digit at its own index; takedigits must fill the array the same way.
    for (std::uint32_t i = count; i-- > 0;) expected[i] = steps.takedigit(divisors[i]);
    ASSERT_EQ(taken, expected) << what;
    expectsamestate(bulk, steps, what);
  });
}

// The coders' bit transfer against the routines it stands for: the low n
// binary digits that operandtoresult and decimaltobinary leave, and the state
// that binarytodecimal and resulttooperand leave from the same bits.
TEST_F(DecimalBulkSteps, NumberBitsAreTheBinaryDigits) {
  // Collects the bits most significant first, as putnumberbits hands them over in pieces of at
  // most 32.
  struct bitrecorder {
    std::vector<std::uint32_t> bits;
    void put(std::uint32_t value, std::uint32_t n) {
      ASSERT_LE(n, 32u);
      for (std::uint32_t i = n; i-- > 0;) bits.push_back((value >> i) & 1);
    }
  };
  // The lengths sit around the 32-bit piece boundaries and include the full 505, 511 and 512.
  for (std::uint32_t n : {0u, 1u, 7u, 31u, 32u, 33u, 64u, 65u, 102u, 311u, 505u, 511u, 512u}) {
    for (int trial = 0; trial < 6; ++trial) {
      decimalnumber bulk, steps;
      startboth(bulk, steps, static_cast<std::uint32_t>(random() % 540));
      bitrecorder written;
      // Writing must leave the same state as operandtoresult followed by decimaltobinary, and it
      // must write their low n binary digits.
      bulk.putnumberbits(written, n);
      steps.operandtoresult();
      steps.decimaltobinary();
      const std::vector<std::uint32_t> expected(steps.binarydigits + binarydigitcount - n,
                                                steps.binarydigits + binarydigitcount);
      ASSERT_EQ(written.bits, expected) << n << " bits, trial " << trial;
      expectsamestate(bulk, steps, std::to_string(n) + " bits written");

      std::size_t next = 0;
      // Reads the written bits back k at a time, most significant first; at() throws if more bits
      // are asked for than were written.
      bulk.getnumberbits(
          [&](std::uint32_t k) {
            EXPECT_LE(k, 32u);
            std::uint32_t value = 0;
            for (std::uint32_t i = 0; i < k; ++i) value = value << 1 | written.bits.at(next++);
            return value;
          },
          n);
      // Exactly n bits must be consumed.
      EXPECT_EQ(next, n);
      // steps still holds the binary digits from its decimaltobinary, and their low n are the bits
      // that were read, so binarytodecimal works on the same value.
      steps.binarytodecimal(n);
      steps.resulttooperand();
      expectsamestate(bulk, steps, std::to_string(n) + " bits read");
      if (HasFatalFailure()) return;
    }
  }
}
