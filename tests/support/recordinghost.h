// A host for tests: records every call, answers questions from queues.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "archive/enginehost.h"

struct recordedcall {
  std::string operation;  // "progress", "status", "message", "overwrite", "passphrase", "waitkey", ...
  hostpoint point{};
  std::uint64_t done = 0, total = 0;
  std::uint32_t extra = 0;
  std::vector<std::string> texts;
  std::vector<std::int64_t> numbers;
};

class recordinghost : public enginehost {
 public:
  std::vector<recordedcall> calls;
  bool recordprogress = false;  // progress calls are per byte: off unless asked for
  std::deque<overwriteanswer> overwriteanswers;
  std::deque<std::string> passphrases;

  void showprogress(hostpoint point, std::uint64_t done, std::uint64_t total,
                    std::uint32_t extra) override {
    if (!recordprogress) return;
    recordedcall call{"progress", point, done, total, extra, {}, {}};
    calls.push_back(std::move(call));
  }
  void showstatus(hostpoint point, hostvalues values) override { record("status", point, values); }
  void pausepoint() override {}
  void showmessage(hostpoint point, hostvalues values) override { record("message", point, values); }
  overwriteanswer askoverwrite(std::string_view target, extractroad) override {
    recordedcall call{"overwrite", {}, 0, 0, 0, {std::string(target)}, {}};
    calls.push_back(std::move(call));
    if (overwriteanswers.empty()) return overwriteanswer::noanswer;
    overwriteanswer answer = overwriteanswers.front();
    overwriteanswers.pop_front();
    return answer;
  }
  std::string askpassphrase(passphrasekind, std::string_view entryname) override {
    recordedcall call{"passphrase", {}, 0, 0, 0, {std::string(entryname)}, {}};
    calls.push_back(std::move(call));
    if (passphrases.empty()) return {};
    std::string answer = passphrases.front();
    passphrases.pop_front();
    return answer;
  }
  void waitkey(hostpoint point) override { calls.push_back({"waitkey", point, 0, 0, 0, {}, {}}); }
  void showarchiveinfo(const archiveheader&) override { calls.push_back({"archiveinfo", {}, 0, 0, 0, {}, {}}); }
  void showentry(const fileentry&) override { calls.push_back({"entry", {}, 0, 0, 0, {}, {}}); }

  // Number of messages recorded at `point`.
  int messages(hostpoint point) const {
    int count = 0;
    for (const recordedcall& call : calls)
      if (call.operation == "message" && call.point == point) ++count;
    return count;
  }

 private:
  void record(const char* operation, hostpoint point, hostvalues values) {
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
