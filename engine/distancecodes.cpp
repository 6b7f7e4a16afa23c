// The match distance code of the matches model: the encoder's cost and code
// and the decoder's reading, which must mirror each other.
#include "engine/distancecodes.h"

#include <cassert>

#include "engine/dekavrel.h"
#include "engine/kavrel.h"

distancecode encodedistance(std::uint32_t distance, std::uint32_t window, std::uint32_t blocknumber) {
  assert(distance >= 1);
  if (rawdistances(window, blocknumber)) {
    assert(distance <= rawdistancelimit);
    return {distance, 15};
  }
  const std::uint32_t width = distancewidth(window);
  const std::uint32_t quarter = window / 4;
  if (distance <= 64) return {distance - 1, 8};
  if (distance <= 1088) return {0b01u << 10 | (distance - 65), 12};
  if (distance <= quarter + 1088) return {0b10u << (width - 2) | (distance - 1089), width};
  if (distance <= 2 * quarter + 1088)
    return {0b110u << (width - 2) | (distance - quarter - 1089), width + 1};
  assert(distance - 2 * quarter - 1089 < (1u << (width - 1)));
  return {0b111u << (width - 1) | (distance - 2 * quarter - 1089), width + 2};
}

std::uint32_t kavrel::distancecost(std::uint32_t distance) {
  matches.distancecodelength = encodedistance(distance, windowsize, blocknumber).length;
  return matches.distancecodelength;
}

std::uint32_t kavrel::putdistance(std::uint32_t distance) {
  distancecode code = encodedistance(distance, windowsize, blocknumber);
  scratchbits.put(code.bits, code.length);
  matches.distancecodelength = code.length;
  return code.length;
}

std::uint32_t dekavrel::getdistance() {
  return decodedistance([this](std::uint32_t n) { return getbits(n); }, windowsize, blocknumber);
}
