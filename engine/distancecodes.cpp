// The match distance code of the matches model; its reading (in the
// header) must mirror it.
#include "engine/distancecodes.h"

#include <cassert>

// Traced with window 16384 (width 14, quarter 4096): distance 2000 falls in the third class, which
// ends at 5184. That gives the bits 0b10 << 12 | 911 in 14 bits: the 2 class bits plus width - 2.
distancecode encodedistance(std::uint32_t distance, std::uint32_t window, std::uint32_t blocknumber) {
  assert(distance >= 1);
  if (rawdistances(window, blocknumber)) {
    assert(distance <= rawdistancelimit);
    return {distance, rawdistancebits};
  }
  const std::uint32_t width = distancewidth(window);
  const std::uint32_t quarter = window / 4;
  if (distance <= 64) return {distance - 1, 2 + neardistancebits};
  if (distance <= 1088) return {0b01u << middistancebits | (distance - 65), 2 + middistancebits};
  if (distance <= quarter + 1088) return {0b10u << (width - 2) | (distance - 1089), width};
  if (distance <= 2 * quarter + 1088)
    return {0b110u << (width - 2) | (distance - quarter - 1089), width + 1};
  assert(distance - 2 * quarter - 1089 < (1u << (width - 1)));
  return {0b111u << (width - 1) | (distance - 2 * quarter - 1089), width + 2};
}
