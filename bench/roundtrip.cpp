// Timed, verified round trips. Only the coder's call is timed: the output
// room is made once beforehand and the checks run between the timed calls.
#include "bench/roundtrip.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace {

using benchclock = std::chrono::steady_clock;

// Runs `step` until `seconds` have passed (at least twice), calling `check`
// after each run outside the timing, and returns the fastest run in seconds.
template <typename operation, typename verification>
double fastestrun(double seconds, operation step, verification check) {
  double fastest = 1e30, spent = 0;
  for (int runs = 0; runs < 2 || spent < seconds; ++runs) {
    auto start = benchclock::now();
    step();
    double elapsed = std::chrono::duration<double>(benchclock::now() - start).count();
    check();
    fastest = std::min(fastest, elapsed);
    spent += elapsed;
  }
  return fastest;
}

}  // namespace

timedroundtrip timeroundtrip(const codec& coder, const bytes& input, double seconds, const std::string& name) {
  timedroundtrip result;
  bytes output(packedcapacity(input.size()));
  std::size_t size = 0;
  bool first = true;
  result.encodeseconds = fastestrun(
      seconds, [&] { size = coder.compress(input, output); },
      [&] {
        auto packed = std::span(output).first(size);
        if (first) {
          result.packed.assign(packed.begin(), packed.end());
          first = false;
        } else if (!std::ranges::equal(packed, result.packed)) {
          throw std::runtime_error(coder.name + " packed " + name + " differently on another run");
        }
      });

  bytes restored(input.size() + 1);
  result.decodeseconds = fastestrun(
      seconds, [&] { size = coder.decompress(result.packed, input.size(), restored); },
      [&] {
        if (size != input.size() || !std::equal(input.begin(), input.end(), restored.begin()))
          throw std::runtime_error(coder.name + " did not restore " + name);
      });
  return result;
}
