/*
 * Helpers shared by every host: the whole-number progress percentage, the rule for which decode
 * calls the console shows, and reads of a call's values that never fail.
 */
#include "engine/codinghost.h"

int hostpercent(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return 0;
  // Done and total are divided in double, so done x 100 cannot overflow; done 1 of total 3 gives
  // 33.
  return static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
}

bool consoleshowsdecode(decodername decoder, std::uint64_t bytesout) {
  switch (decoder) {
    case decodername::tail:
    case decodername::streamraw:
    case decodername::runsmodel:
      return true;
    case decodername::rawrun:
      // Raw runs show only at byte counts 0, 1024, 2048 and so on.
      return bytesout % 1024 == 0;
    default:
      return false;
  }
}

std::string textat(hostvalues values, std::size_t k) {
  return k < values.size() && values[k].istext() ? std::string(values[k].text()) : std::string();
}

std::int64_t numberat(hostvalues values, std::size_t k) {
  return k < values.size() && !values[k].istext() ? values[k].number() : 0;
}

std::int32_t number32at(hostvalues values, std::size_t k) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(numberat(values, k)));
}
