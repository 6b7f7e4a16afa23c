// What the fuzz bodies share. A body returns "" when the input was handled
// soundly, else what went wrong; the libFuzzer programs abort on it and the
// corpus tests report it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzing {

// What one input may make a body write, in memory or to disk: a run that
// asks for more is cut short there, so no input can fill the disk.
inline constexpr std::size_t outputlimit = std::size_t{4} << 20;

inline std::uint32_t bigendian(const std::uint8_t* data, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value = value << 8 | data[i];
  return value;
}

// What a libFuzzer program does with a body's verdict: a problem aborts, so
// that libFuzzer keeps the input.
inline int verdict(const std::string& problem) {
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();
  }
  return 0;
}

}  // namespace fuzzing
