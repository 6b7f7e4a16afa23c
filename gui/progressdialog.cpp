/*
 * Buffers what a run reports and copies it into the window's controls only when pumped. The Show
 * calls store a text or a clamped position and mark it pending, and Flush writes what is pending
 * and clears it. PumpWhenDue either pumps or arms a single-shot timer that flushes a skipped pump
 * later. The pause gate and Cancel tie the window to the session's run.
 */
#include "gui/progressdialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "gui/dataexchange.h"
#include "gui/resources.h"
#include "gui/session.h"

namespace {

constexpr int pausebutton = 923;
constexpr int countline = 924;
constexpr int fileline = 905;

}  // namespace

ProgressDialog::ProgressDialog(ArchiverSession& session) : Dialog(resource::progresswindow), session_(session) {
  OnCommand(pausebutton, [this] { OnPause(); });
}

ProgressDialog::~ProgressDialog() {
  // The session forgets this window only while it still points to it, so a newer window stays
  // registered.
  if (session_.g_progressDialog == this) session_.g_progressDialog = nullptr;
  m_paused.resume();  // nothing stays held at a pause nobody can end
}

void ProgressDialog::DoDataExchange(DataExchange& exchange) {
  exchange.control(1006, m_stepBar);
  exchange.control(1004, m_fileBar);
  exchange.control(1003, m_totalBar);
}

void ProgressDialog::ShowFileStatus(const std::string& text) { fileline_ = text; }
void ProgressDialog::ShowCountStatus(const std::string& text) { countline_ = text; }
void ProgressDialog::ShowCaption(const std::string& text) { caption_ = text; }
void ProgressDialog::ShowFileProgress(int percent) { SetPosition(filebar, percent); }
void ProgressDialog::ShowStepProgress(int percent) { SetPosition(stepbar, percent); }

void ProgressDialog::ShowTotalProgress(int percent) {
  SetPosition(totalbar, percent);
  // The total also sets the caption, 42 giving "42% complete", and replaces any caption from
  // ShowCaption not yet flushed.
  caption_ = std::to_string(percent) + "% complete";
}

void ProgressDialog::SetPosition(int bar, int percent) {
  // The bar shows values beyond its range as full or empty.
  positions_[bar] = std::clamp(percent, 0, 100);
  barschanged_ = true;
}

void ProgressDialog::Flush() {
  if (!IsOpen()) return;
  // std::exchange takes the pending text and leaves none, so each text is written once.
  if (fileline_) SetDlgItemText(fileline, *std::exchange(fileline_, std::nullopt));
  if (countline_) SetDlgItemText(countline, *std::exchange(countline_, std::nullopt));
  if (caption_) SetWindowText(*std::exchange(caption_, std::nullopt));
  if (barschanged_) {
    // The array follows the enum's order, so each index picks its own bar; a bar not bound yet is
    // skipped.
    QProgressBar* bars[] = {m_totalBar, m_fileBar, m_stepBar};
    for (int bar : {totalbar, filebar, stepbar})
      if (bars[bar] != nullptr) bars[bar]->setValue(positions_[bar]);
    barschanged_ = false;
  }
}

void ProgressDialog::PumpMessages() {
  Flush();
  UpdateWindow();
  PumpWaitingMessages();
}

void ProgressDialog::PumpWhenDue() {
  if (throttle_.due()) {
    PumpMessages();
  } else if (IsOpen() && !(flushtimer_ != nullptr && flushtimer_->isActive())) {
    // When the run ends before the next pump, the window still shows where
    // it ended as soon as events are handled again. The timer is this
    // object's, so it never fires after the object is gone.
    if (flushtimer_ == nullptr) {
      flushtimer_ = std::make_unique<QTimer>();
      flushtimer_->setSingleShot(true);
      flushtimer_->setInterval(50);
      QObject::connect(flushtimer_.get(), &QTimer::timeout, [this] { Flush(); });
    }
    // Starting only when the timer is idle means a burst of skipped pumps gets one flush, 50 ms
    // after the first of them, not after the last.
    flushtimer_->start();
  }
}

void ProgressDialog::SetPumpInterval(std::chrono::milliseconds interval) { throttle_ = PumpThrottle(interval); }

void ProgressDialog::OnPause() {
  if (!m_paused.paused()) {
    SetDlgItemText(pausebutton, "Continue");
    m_paused.pause();
  } else {
    SetDlgItemText(pausebutton, "Pause");
    m_paused.resume();
  }
}

void ProgressDialog::OnCancel() {
  // The work files are removed before the window closes and the process exits, because std::exit
  // never returns to the run.
  session_.RemoveTempFiles();
  Dialog::OnCancel();
  std::fflush(nullptr);
  std::exit(0);
}

void ProgressDialog::OnDestroy() {
  m_stepBar = m_fileBar = m_totalBar = nullptr;
  if (session_.g_progressDialog == this) session_.g_progressDialog = nullptr;
  // Resuming lets a run waiting at the pause see the window gone and go on.
  m_paused.resume();
}
