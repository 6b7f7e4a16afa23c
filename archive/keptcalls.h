// Host calls kept to be made later. A road's worker keeps every call its
// job makes, and a road that prepares an entry ahead of its turn keeps what
// it would show; the road makes them on its own host, in order, on its own
// thread, when the entry's turn comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/enginehost.h"

struct keptvalue {
  std::string text;
  std::int64_t number = 0;
  bool istext = false;
};

struct keptcall {
  enum class kind : std::uint8_t {
    codingprogress,
    roadprogress,
    pause,
    codingmessage,
    roadmessage,
    roadstatus,
    codingwaitkey,
    roadwaitkey,
    failure,  // its subject is its one value
    bytes,    // no host call: bytes a job wrote, for the road to write
    spilled,  // no host call: `total` bytes a job wrote into its spill file at offset `done`
  };
  kind what = kind::pause;
  int point = 0;
  std::uint64_t done = 0, total = 0;
  std::uint32_t extra = 0;
  status result = status::ok;
  std::vector<keptvalue> values;
  std::vector<std::uint8_t> bytes;
};

// The memory a kept call holds.
std::size_t keptsize(const keptcall& call);

// Makes the kept call on `host`; the bytes calls make none.
void passon(const keptcall& call, enginehost& host);

// A host that keeps every call instead of showing it. Whoever runs under one
// asks no question and lists nothing: those are made only at an entry's turn.
class callkeeper : public enginehost {
 public:
  void showprogress(codingpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t extra = 0) override;
  void showprogress(hostpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t extra = 0) override;
  void showstatus(hostpoint point, hostvalues values) override;
  void pausepoint() override;
  void showmessage(codingpoint point, hostvalues values) override;
  void showmessage(hostpoint point, hostvalues values) override;
  void waitkey(codingpoint point) override;
  void waitkey(hostpoint point) override;
  void showfailure(status result, std::string_view subject) override;
  overwriteanswer askoverwrite(std::string_view target, extractroad road) override;
  std::string askpassphrase(passphrasekind kind, std::string_view entryname) override;
  void showarchiveinfo(const archiveheader& header) override;
  void showentry(const fileentry& entry) override;

  using enginehost::showmessage;
  using enginehost::showstatus;

 protected:
  virtual void keep(keptcall&& call) = 0;
};

// Keeps the calls in a list, for the road's own thread.
class keptlist final : public callkeeper {
 public:
  std::vector<keptcall> calls;
  // Makes every kept call on `host`, in order.
  void passon(enginehost& host) const;

 protected:
  void keep(keptcall&& call) override { calls.push_back(std::move(call)); }
};
