// A host that shows nothing: for codings nobody watches (the benchmark, the
// fuzz bodies, threads of a test).
#pragma once

#include "engine/codinghost.h"

template <class host>
class silent : public host {
 public:
  using host::showmessage;
  using host::showprogress;
  using host::waitkey;
  void showprogress(codingpoint, std::uint64_t, std::uint64_t, std::uint32_t) override {}
  void pausepoint() override {}
  void showmessage(codingpoint, hostvalues) override {}
  void waitkey(codingpoint) override {}
};

using silentcodinghost = silent<codinghost>;
