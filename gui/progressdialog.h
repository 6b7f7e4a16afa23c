// The progress window of a run: two status lines, three bars (total, file,
// step), the command line of the run, and the Pause and Cancel buttons. The
// engine's host shows progress on it through the session's hooks
// (session.h). Repainting and event handling are throttled to one pump
// every 50 ms, so showing progress never costs more than the coding.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "archive/pausegate.h"
#include "gui/dialog.h"
#include "gui/messagepump.h"

class ArchiverSession;
class QProgressBar;
class QTimer;

class ProgressDialog : public Dialog {
 public:
  // A window of `session`'s runs: its Cancel ends them.
  explicit ProgressDialog(ArchiverSession& session);
  ~ProgressDialog() override;

  QProgressBar* m_stepBar = nullptr;   // 1006
  QProgressBar* m_fileBar = nullptr;   // 1004
  QProgressBar* m_totalBar = nullptr;  // 1003
  std::string m_extractFolder;         // where an extraction run writes; empty: the current folder
  pausegate m_paused;                  // paused while the run is (every thread of it stops)
  int m_encryptNames = 0;              // 1: a create run scrambles the entry names as well

  // What the window is to show. The controls catch up at the next pump
  // (a bar repaints itself at once when it is set, which a run setting it
  // thousands of times cannot afford).
  void ShowFileStatus(const std::string& text);
  void ShowCountStatus(const std::string& text);
  void ShowCaption(const std::string& text);
  void ShowFileProgress(int percent);  // each clamped to 0..100
  void ShowStepProgress(int percent);
  void ShowTotalProgress(int percent);
  int FileProgress() const { return positions_[filebar]; }
  int TotalProgress() const { return positions_[totalbar]; }

  // Brings the controls up to date, repaints the window, then handles every
  // waiting event; never waits.
  void PumpMessages();
  // PumpMessages when the last pump is at least one interval old; otherwise
  // the controls catch up when events are next handled.
  void PumpWhenDue();
  // 50 ms unless changed; 0 pumps at every call.
  void SetPumpInterval(std::chrono::milliseconds interval);
  // Pause and Continue.
  void OnPause();

 protected:
  void DoDataExchange(DataExchange& exchange) override;
  // Cancel, Escape and the close box: removes what the session's run
  // created, then ends the process with exit code 0.
  void OnCancel() override;
  void OnDestroy() override;

 private:
  enum { totalbar, filebar, stepbar };
  void SetPosition(int bar, int percent);
  void Flush();

  ArchiverSession& session_;
  PumpThrottle throttle_;
  std::optional<std::string> fileline_, countline_, caption_;
  int positions_[3] = {0, 0, 0};
  bool barschanged_ = false;
  std::unique_ptr<QTimer> flushtimer_;  // catches the controls up after a skipped pump
};
