// A host for tests: records every call, answers questions from queues. The
// coding's part here; the container's in recordinghost.h.
#pragma once

#include <concepts>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/codinghost.h"
#include "engine/status.h"

// Where a recorded call came from: a coding point or a road's point.
struct recordedpoint {
  int value = -1;
  bool coding = false;

  friend bool operator==(recordedpoint point, codingpoint expected) {
    return point.coding && point.value == static_cast<int>(expected);
  }
  template <class pointenum>
    requires std::is_enum_v<pointenum>
  friend bool operator==(recordedpoint point, pointenum expected) {
    return !point.coding && point.value == static_cast<int>(expected);
  }
};

struct recordedcall {
  std::string operation;  // "progress", "status", "message", "overwrite", "passphrase", "waitkey", ...
  recordedpoint point{};
  std::uint64_t done = 0, total = 0;
  std::uint32_t extra = 0;
  std::vector<std::string> texts;
  std::vector<std::int64_t> numbers;
  status result = status::ok;  // of a "failure"
};

template <class host>
class recordingof : public host {
 public:
  std::vector<recordedcall> calls;
  bool recordprogress = false;  // progress calls are per byte: off unless asked for

  void showprogress(codingpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t extra) override {
    if (recordprogress) calls.push_back({"progress", {static_cast<int>(point), true}, done, total, extra, {}, {}});
  }
  void pausepoint() override {}
  void showmessage(codingpoint point, hostvalues values) override {
    record("message", {static_cast<int>(point), true}, values);
  }
  void waitkey(codingpoint point) override {
    calls.push_back({"waitkey", {static_cast<int>(point), true}, 0, 0, 0, {}, {}});
  }
  using host::showmessage;
  using host::showprogress;
  using host::waitkey;

  // Number of messages recorded at `point`.
  template <class pointenum>
  int messages(pointenum point) const {
    int count = 0;
    for (const recordedcall& call : calls)
      if (call.operation == "message" && call.point == point) ++count;
    return count;
  }

 protected:
  void record(const char* operation, recordedpoint point, hostvalues values) {
    recordedcall call{operation, point, 0, 0, 0, {}, {}};
    for (const hostvalue& value : values) {
      if (value.istext())
        call.texts.emplace_back(value.text());
      else
        call.numbers.push_back(value.number());
    }
    calls.push_back(std::move(call));
  }
};

using recordingcodinghost = recordingof<codinghost>;
