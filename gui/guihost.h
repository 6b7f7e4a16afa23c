// The dialog program's engine host: progress and status go to the progress
// window's hooks, errors to message boxes, the two questions to the prompt
// dialogs, and the files a run leaves out to its notes as well. Every
// rendering ends in a (throttled) pump of the window events, so Pause and
// Cancel act inside host calls.
#pragma once

#include <cstdint>
#include <string>

#include "archive/enginehost.h"

class guihost : public enginehost {
 public:
  void showprogress(codingpoint point, std::uint64_t done, std::uint64_t total,
                    std::uint32_t extra = 0) override;
  void showprogress(hostpoint point, std::uint64_t done, std::uint64_t total,
                    std::uint32_t extra = 0) override;
  void showstatus(hostpoint point, hostvalues values) override;
  void pausepoint() override;
  void showmessage(codingpoint point, hostvalues values) override;
  void showmessage(hostpoint point, hostvalues values) override;
  // The one overwrite prompt asks; closed without an answer it means No,
  // so no file is replaced without the user's word.
  overwriteanswer askoverwrite(std::string_view target, extractroad road) override;
  std::string askpassphrase(passphrasekind kind, std::string_view entryname) override;
  void waitkey(codingpoint point) override;
  void waitkey(hostpoint point) override;
  // The newest information window (g_infoDialog) shows these.
  void showarchiveinfo(const archiveheader& header) override;
  void showentry(const fileentry& entry) override;
  void showfailure(status result, std::string_view subject) override;
  // The pause of the run's progress window.
  pausegate* pausing() override;

  using enginehost::showmessage;
  using enginehost::showstatus;

 private:
  std::uint32_t pausecalls_ = 0;
};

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

// The text of the last message the host showed (in a box or on standard
// output), so that a run which ended on it can say why.
const std::string& lastguimessage();
void clearlastguimessage();
// What runs left out since the last call (files not archived, existing
// files kept), a line each ending in CR LF; none are left after the call.
std::string takeguinotes();
