// The dialog program's engine host, made by the session it works for:
// progress and status go to the hooks on the session's progress window,
// errors to message boxes, the two questions to the prompt dialogs, and the
// files a run leaves out to its notes as well. Every rendering ends in a
// (throttled) pump of the window events, so Pause and Cancel act inside
// host calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/enginehost.h"

class ArchiverSession;

// The message box a call point shows: its text and caption. An empty
// caption means the point shows no box (its text goes to standard output,
// or it shows nothing).
struct guimessage {
  std::string text;
  std::string caption;
  bool standardoutput = false;
};
guimessage guimessagefor(codingpoint point, hostvalues values);
guimessage guimessagefor(hostpoint point, hostvalues values);
guimessage guimessagefor(status result, std::string_view subject);

class guihost : public enginehost {
 public:
  explicit guihost(ArchiverSession& session) : session_(session) {}

  void showprogress(codingpoint point, std::uint64_t done, std::uint64_t total,
                    std::uint32_t extra = 0) override;
  void showprogress(hostpoint point, std::uint64_t done, std::uint64_t total,
                    std::uint32_t extra = 0) override;
  void showstatus(hostpoint point, hostvalues values) override;
  void pausepoint() override;
  void showmessage(codingpoint point, hostvalues values) override;
  void showmessage(hostpoint point, hostvalues values) override;
  // The session's overwrite prompt asks (closed without an answer, it
  // answers No).
  overwriteanswer askoverwrite(std::string_view target, extractroad road) override;
  std::string askpassphrase(passphrasekind kind, std::string_view entryname) override;
  void waitkey(codingpoint point) override;
  void waitkey(hostpoint point) override;
  // The session's newest information window (g_infoDialog) shows these.
  void showarchiveinfo(const archiveheader& header) override;
  void showentry(const fileentry& entry) override;
  void showfailure(status result, std::string_view subject) override;
  // The pause of the run's progress window.
  pausegate* pausing() override;

  using enginehost::showmessage;
  using enginehost::showstatus;

  // The last message the host showed (in a box or on standard output), and
  // the road's call point that showed it (none for a coding's message or a
  // failure of our own), so that a run which ended on it can say why.
  struct shownmessage {
    std::string text;
    std::optional<hostpoint> point;
  };
  const shownmessage& lastmessage() const { return lastmessage_; }
  void clearlastmessage() { lastmessage_ = {}; }
  // What runs left out since the last call (files not archived, existing
  // files kept), a line each ending in CR LF; none are left after the call.
  std::string takenotes();

 private:
  void show(const guimessage& message, std::optional<hostpoint> point = std::nullopt);
  // What a run leaves out shows on the file line, and stays for the run's
  // log: the line is soon replaced by the next file's.
  void note(const std::string& text);

  ArchiverSession& session_;
  std::uint32_t pausecalls_ = 0;
  shownmessage lastmessage_;
  std::string notes_;
};
