// What the benchmark learns of one coder on one file, and its sum over a set.
#pragma once

#include <algorithm>
#include <cstddef>

struct measurement {
  std::size_t original = 0, packed = 0;
  double encodeseconds = 0, decodeseconds = 0;  // the fastest run of each
  // Peak memory of one coding above what its caller holds (input, output room).
  std::size_t encodekib = 0, decodekib = 0;

  // Sizes and times add up; memory is the most that any one file needed.
  void add(const measurement& other) {
    original += other.original;
    packed += other.packed;
    encodeseconds += other.encodeseconds;
    decodeseconds += other.decodeseconds;
    encodekib = std::max(encodekib, other.encodekib);
    decodekib = std::max(decodekib, other.decodekib);
  }
};
