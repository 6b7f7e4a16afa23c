// A host for the container's tests: records every call of the codings and
// the roads, answers questions from queues.
#pragma once

#include <deque>
#include <string>

#include "archive/enginehost.h"
#include "support/recordingcodinghost.h"

// Records the road's calls alongside the coding's in the same inherited calls list; road points
// are stored with coding set to false, so comparing a recorded point with a coding point never
// matches a road point of the same number.
class recordinghost : public recordingof<enginehost> {
 public:
  // The answers to the overwrite questions in turn; once none is left, No.
  std::deque<overwriteanswer> overwriteanswers;
  // The answers to the passphrase questions in turn; once none is left, an empty string is
  // returned.
  std::deque<std::string> passphrases;

  using recordingof<enginehost>::showmessage;
  using recordingof<enginehost>::showprogress;
  using recordingof<enginehost>::waitkey;

  void showprogress(hostpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t extra) override {
    if (recordprogress) calls.push_back({"progress", {static_cast<int>(point), false}, done, total, extra, {}, {}});
  }
  void showstatus(hostpoint point, hostvalues values) override {
    record("status", {static_cast<int>(point), false}, values);
  }
  void showmessage(hostpoint point, hostvalues values) override {
    record("message", {static_cast<int>(point), false}, values);
  }
  // The question is recorded with its target before the queue is checked, so a test sees every
  // question even when the queue is empty and the answer is No.
  overwriteanswer askoverwrite(std::string_view target, extractroad) override {
    calls.push_back({"overwrite", {}, 0, 0, 0, {std::string(target)}, {}});
    if (overwriteanswers.empty()) return overwriteanswer::No;
    overwriteanswer answer = overwriteanswers.front();
    overwriteanswers.pop_front();
    return answer;
  }
  std::string askpassphrase(passphrasekind, std::string_view entryname) override {
    calls.push_back({"passphrase", {}, 0, 0, 0, {std::string(entryname)}, {}});
    if (passphrases.empty()) return {};
    std::string answer = passphrases.front();
    passphrases.pop_front();
    return answer;
  }
  void waitkey(hostpoint point) override { calls.push_back({"waitkey", {static_cast<int>(point), false}, 0, 0, 0, {}, {}}); }
  void showarchiveinfo(const archiveheader&) override { calls.push_back({"archiveinfo", {}, 0, 0, 0, {}, {}}); }
  void showentry(const fileentry&) override { calls.push_back({"entry", {}, 0, 0, 0, {}, {}}); }
  // Only failures set result; every other call keeps status::ok, so failures() counts just these.
  void showfailure(status result, std::string_view subject) override {
    calls.push_back({"failure", {}, 0, 0, 0, {std::string(subject)}, {}, result});
  }

  // Number of failures recorded with `result`.
  int failures(status result) const {
    int count = 0;
    for (const recordedcall& call : calls)
      if (call.operation == "failure" && call.result == result) ++count;
    return count;
  }
};
