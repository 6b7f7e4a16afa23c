// Which progress calls of a coding can show something new. A host shows a
// whole-number percentage of a call's counts, and the codings call far more
// often than it moves (the text coder every 1 KiB of output, a stored file
// every 64 KiB); a call that would show what the last one shown already
// shows is left out. The filter reads each call as both hosts do (what the
// console prints, what the dialog program's bars show), so neither shows
// anything else than it would with every call. It keeps only its latest
// values and takes no lock: a worker filters its own calls, and a road
// that codes on its own thread filters the same way, so the host gets the
// same calls for any number of workers.
#pragma once

#include <cstdint>

#include "archive/enginehost.h"

class progressfilter {
 public:
  // True when the call may show something new; it is then the last one
  // passed. The start of a coding always passes and starts afresh.
  bool passes(codingpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t extra);
  bool passes(hostpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t extra);

  // What one host shows of a call: whether it looks at it at all, and the
  // values it shows from it.
  struct view {
    bool seen = false;
    int point = -1;  // the call point, codingpoints and hostpoints apart
    std::int64_t first = 0, second = 0;
    bool operator==(const view&) const = default;
  };

 private:
  // True when either host's view of the call differs from that host's view
  // of the last call it looked at among those passed.
  bool passesviews(const view& console, const view& dialog);

  view lastconsole_, lastdialog_;
};

// A host that passes every call to `shown` but the progress calls the
// filter leaves out: for a road that codes on its own thread.
class filteredhost final : public enginehost {
 public:
  explicit filteredhost(enginehost& shown) : shown_(shown) {}

  void showprogress(codingpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t extra = 0) override {
    if (filter_.passes(point, done, total, extra)) shown_.showprogress(point, done, total, extra);
  }
  void showprogress(hostpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t extra = 0) override {
    if (filter_.passes(point, done, total, extra)) shown_.showprogress(point, done, total, extra);
  }
  void pausepoint() override { shown_.pausepoint(); }
  void showmessage(codingpoint point, hostvalues values) override { shown_.showmessage(point, values); }
  void waitkey(codingpoint point) override { shown_.waitkey(point); }
  void showstatus(hostpoint point, hostvalues values) override { shown_.showstatus(point, values); }
  void showmessage(hostpoint point, hostvalues values) override { shown_.showmessage(point, values); }
  overwriteanswer askoverwrite(std::string_view target, extractroad road) override {
    return shown_.askoverwrite(target, road);
  }
  std::string askpassphrase(passphrasekind kind, std::string_view entryname) override {
    return shown_.askpassphrase(kind, entryname);
  }
  void waitkey(hostpoint point) override { shown_.waitkey(point); }
  void showarchiveinfo(const archiveheader& header) override { shown_.showarchiveinfo(header); }
  void showentry(const fileentry& entry) override { shown_.showentry(entry); }
  void showfailure(status result, std::string_view subject) override { shown_.showfailure(result, subject); }
  pausegate* pausing() override { return shown_.pausing(); }

  using enginehost::showmessage;
  using enginehost::showstatus;

 private:
  enginehost& shown_;
  progressfilter filter_;
};
