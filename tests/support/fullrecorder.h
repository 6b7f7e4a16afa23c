// A recording host that keeps every call a run makes, progress included, as
// one line each, for comparing two runs call by call. Pause points are
// counted, not kept: with workers the road meets them as it waits, as
// often as it waits.
#pragma once

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "support/recordinghost.h"

class fullrecorder : public recordinghost {
 public:
  fullrecorder() { recordprogress = true; }
  void pausepoint() override { ++pauses; }
  int pauses = 0;

  std::vector<std::string> lines() const {
    std::vector<std::string> shown;
    for (const recordedcall& call : calls) {
      std::ostringstream line;
      line << call.operation << ' ' << (call.point.coding ? 'c' : 'r') << call.point.value << ' ' << call.done << '/'
           << call.total << '/' << call.extra << ' ' << static_cast<int>(call.result);
      for (const std::string& text : call.texts) line << " [" << text << ']';
      for (std::int64_t number : call.numbers) line << ' ' << number;
      shown.push_back(line.str());
    }
    return shown;
  }
};

// Where two call lists part, with a few calls of each around it; "none"
// when they do not.
inline std::string firstdifference(const std::vector<std::string>& seen, const std::vector<std::string>& expected) {
  std::size_t k = 0;
  while (k < seen.size() && k < expected.size() && seen[k] == expected[k]) ++k;
  if (k == seen.size() && k == expected.size()) return "none";
  std::ostringstream shown;
  shown << "at call " << k << " of " << seen.size() << " and " << expected.size() << "\n";
  for (std::size_t j = k >= 3 ? k - 3 : 0; j < k + 4; ++j)
    shown << (j < seen.size() ? seen[j] : "-") << "   |   " << (j < expected.size() ? expected[j] : "-") << "\n";
  return shown.str();
}
