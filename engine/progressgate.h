// Tells a coder when its per-byte progress may show something new. The hosts
// show a whole-number percentage of done over total and only when it moved,
// so calling them at the first byte of each new percentage (instead of at
// every byte) gives the same display for a fraction of the cost.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/codinghost.h"

class progressgate {
 public:
  // total 0 shows no percentage: the gate never opens.
  void start(std::uint64_t total) {
    total_ = total;
    next_ = total == 0 ? never : after(0);
  }
  bool due(std::uint64_t done) const { return done >= next_; }
  // The first count after done at which the gate opens (it may be open
  // already).
  std::uint64_t opensafter(std::uint64_t done) const { return std::max(done + 1, next_); }
  // Call when due: the gate opens next at the first count with a higher percentage.
  void pass(std::uint64_t done) { next_ = after(done); }

 private:
  static constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();

  static std::uint64_t percent(std::uint64_t done, std::uint64_t total) {
    return static_cast<std::uint64_t>(hostpercent(done, total));
  }

  // The smallest count whose percentage exceeds that of done, computed as the
  // hosts compute it (double precision, truncated): an estimate, then exact steps.
  std::uint64_t after(std::uint64_t done) const {
    std::uint64_t target = percent(done, total_) + 1;
    double estimate = static_cast<double>(target) * static_cast<double>(total_) / 100.0;
    std::uint64_t count = estimate < static_cast<double>(done + 1) ? done + 1
                                                                     : static_cast<std::uint64_t>(estimate);
    while (count > done + 1 && percent(count - 1, total_) >= target) --count;
    while (percent(count, total_) < target) ++count;
    return count;
  }

  std::uint64_t total_ = 0;
  std::uint64_t next_ = never;
};
