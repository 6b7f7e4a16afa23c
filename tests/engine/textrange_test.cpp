// The text coder's range arithmetic against the procedure it stands for:
// renormalising one doubling at a time (the encoder's order of cases and the
// decoder's), and dividing by the model's total.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/textrange.h"

namespace {

using textrange::half;
using textrange::quarter;
using textrange::top;

// The encoder's renormalisation one doubling at a time: the bits it decides
// (the first of each run followed by as many opposite bits as middle-half
// doublings came before it) and the middle-half doublings still pending.
struct encoderstep {
  std::uint64_t bits = 0;  // `bitcount` bits, the first highest
  int bitcount = 0;
  std::uint32_t pending = 0;
  std::uint32_t low, high;
  int doublings = 0;
};

encoderstep renormalisebitbybit(std::uint32_t low, std::uint32_t high) {
  encoderstep step{0, 0, 0, low, high};
  auto emit = [&](int bit) {
    step.bits = step.bits << 1 | static_cast<std::uint64_t>(bit);
    ++step.bitcount;
  };
  for (;;) {
    if (step.high <= half) {
      emit(0);
      for (; step.pending > 0; --step.pending) emit(1);
    } else if (step.low >= half) {
      emit(1);
      for (; step.pending > 0; --step.pending) emit(0);
      step.low -= half;
      step.high -= half;
    } else if (step.low >= quarter && step.high <= 3 * quarter) {
      ++step.pending;
      step.low -= quarter;
      step.high -= quarter;
    } else {
      return step;
    }
    step.low *= 2;
    step.high *= 2;
    ++step.doublings;
  }
}

// The decoder's order of cases, which carries the code value along.
struct decoderstep {
  std::uint32_t low, high, value;
  int doublings = 0;
};

decoderstep renormalisedecoderbitbybit(std::uint32_t low, std::uint32_t high, std::uint32_t value,
                                       std::uint32_t newbits) {
  decoderstep step{low, high, value};
  for (;;) {
    if (step.low >= half) {
      step.value -= half;
      step.low -= half;
      step.high -= half;
    } else if (step.low >= quarter && step.high <= 3 * quarter) {
      step.value -= quarter;
      step.low -= quarter;
      step.high -= quarter;
    } else if (step.high > half) {
      return step;
    }
    step.low *= 2;
    step.high *= 2;
    step.value = 2 * step.value + ((newbits >> (31 - step.doublings)) & 1);
    ++step.doublings;
  }
}

::testing::AssertionResult samerenormalisation(std::uint32_t low, std::uint32_t high, std::uint32_t value,
                                               std::uint32_t newbits) {
  const textrange::renormalisation fast = textrange::renormalise(low, high);
  const encoderstep plain = renormalisebitbybit(low, high);
  auto failure = [&] { return ::testing::AssertionFailure() << "low " << low << ", high " << high << ": "; };
  if (fast.low != plain.low || fast.high != plain.high || fast.doublings != plain.doublings)
    return failure() << "ends at " << fast.low << ".." << fast.high << " after " << fast.doublings << ", bit by bit "
                     << plain.low << ".." << plain.high << " after " << plain.doublings;
  // The encoder writes the decided bits; the middle-half doublings wait
  // for the next decided bit, which they follow as opposite bits.
  if (fast.decided != plain.bitcount || fast.decidedbits != plain.bits ||
      static_cast<std::uint32_t>(fast.doublings - fast.decided) != plain.pending)
    return failure() << fast.decided << " decided bits " << fast.decidedbits << " and " << fast.doublings - fast.decided
                     << " pending, bit by bit " << plain.bitcount << " bits " << plain.bits << " and " << plain.pending;
  // The decoder: the value keeps its offset from low, doubled, with the new
  // bits behind it.
  const decoderstep decoder = renormalisedecoderbitbybit(low, high, value, newbits);
  const std::uint32_t fastvalue =
      fast.low + ((value - low) << fast.doublings | (fast.doublings == 0 ? 0 : newbits >> (32 - fast.doublings)));
  if (decoder.low != fast.low || decoder.high != fast.high || decoder.doublings != fast.doublings ||
      decoder.value != fastvalue)
    return failure() << "value " << value << ": decoder ends at " << decoder.low << ".." << decoder.high << " with "
                     << decoder.value << ", in one step with " << fastvalue;
  return ::testing::AssertionSuccess();
}

// Every low with the narrowest ranges (1..3 wide, where low and high - 1
// share the most bits) and with highs on and beside the quarter marks
// (where the cases change), then random ranges; the code value at both ends
// and in the middle of each.
TEST(TextRange, RenormalisesAsTheBitByBitProcedure) {
  std::mt19937 generator(17);
  std::vector<std::uint32_t> marks;
  for (std::uint32_t mark : {quarter, half, 3 * quarter, top})
    for (std::uint32_t offset : {0u, 1u, 2u}) {
      marks.push_back(mark - offset);
      marks.push_back(mark + offset);
    }
  std::size_t checked = 0;
  auto check = [&](std::uint32_t low, std::uint32_t high) {
    if (high <= low || high > top) return;
    const std::uint32_t newbits = generator();
    for (std::uint32_t value : {low, low + (high - low) / 2, high - 1}) {
      ASSERT_TRUE(samerenormalisation(low, high, value, newbits));
      ++checked;
    }
  };
  for (std::uint32_t low = 0; low < top; ++low) {
    for (std::uint32_t width = 1; width <= 3; ++width) check(low, low + width);
    for (std::uint32_t mark : marks) check(low, mark);
    if (HasFatalFailure()) return;
  }
  for (int i = 0; i < 200000; ++i) {
    std::uint32_t a = generator() % (top + 1), b = generator() % (top + 1);
    check(std::min(a, b), std::max(a, b));
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(checked, 5000000u);
}

// Totals from 2 to the halving limit, with products on and beside every
// multiple near the ends of the 32-bit range and random ones.
TEST(TextRange, ReciprocalDividesExactly) {
  std::mt19937 generator(23);
  for (std::uint32_t d = 2; d < 32768; ++d) {
    const textrange::reciprocal divisor(d);
    const std::uint32_t lastmultiple = 0xFFFFFFFFu / d;
    std::vector<std::uint32_t> xs = {0, 1, d - 1, d, d + 1, 0xFFFFFFFFu, 0xFFFFFFFEu};
    for (std::uint32_t k : {1u, 2u, 3u, lastmultiple - 2, lastmultiple - 1, lastmultiple}) {
      xs.push_back(k * d - 1);
      xs.push_back(k * d);
    }
    for (int i = 0; i < 8; ++i) xs.push_back(generator());
    for (std::uint32_t x : xs) ASSERT_EQ(divisor.divide(x), x / d) << x << " / " << d;
  }
}

}  // namespace
