#include "gui/progressdialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <QEventLoop>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "gui/dataexchange.h"
#include "gui/resources.h"

ProgressDialog* g_progressDialog = nullptr;

namespace {

constexpr int pausebutton = 923;
constexpr int countline = 924;
constexpr int fileline = 905;

void setbar(QProgressBar* bar, int percent) {
  // The bar shows values beyond its range as full or empty.
  if (bar != nullptr) bar->setValue(std::clamp(percent, 0, 100));
}

ProgressDialog* livewindow() {
  return g_progressDialog != nullptr && g_progressDialog->IsOpen() ? g_progressDialog : nullptr;
}

}  // namespace

ProgressDialog::ProgressDialog() : Dialog(resource::progresswindow) {
  OnCommand(pausebutton, [this] { OnPause(); });
}

ProgressDialog::~ProgressDialog() {
  if (g_progressDialog == this) g_progressDialog = nullptr;
}

void ProgressDialog::DoDataExchange(DataExchange& exchange) {
  exchange.control(1006, m_stepBar);
  exchange.control(1004, m_fileBar);
  exchange.control(1003, m_totalBar);
}

void ProgressDialog::PumpMessages() {
  UpdateWindow();
  PumpWaitingMessages();
}

void ProgressDialog::PumpWhenDue() {
  if (throttle_.due()) PumpMessages();
}

void ProgressDialog::OnPause() {
  if (m_paused == 0) {
    SetDlgItemText(pausebutton, "Continue");
    m_paused = 1;
  } else {
    SetDlgItemText(pausebutton, "Pause");
    m_paused = 0;
  }
}

void ProgressDialog::OnCancel() {
  RemoveTempFiles();
  Dialog::OnCancel();
  std::fflush(nullptr);
  std::exit(0);
}

void ProgressDialog::OnDestroy() {
  m_stepBar = m_fileBar = m_totalBar = nullptr;
  if (g_progressDialog == this) g_progressDialog = nullptr;
}

void SetFileStatus(std::string text) {
  if (ProgressDialog* window = livewindow()) {
    window->SetDlgItemText(fileline, text);
    window->PumpWhenDue();
  }
}

void SetCountStatus(std::string text) {
  if (ProgressDialog* window = livewindow()) {
    window->SetDlgItemText(countline, text);
    window->PumpWhenDue();
  }
}

void SetFileProgress(int percent) {
  if (ProgressDialog* window = livewindow()) {
    setbar(window->m_fileBar, percent);
    window->PumpWhenDue();
  }
}

void SetStepProgress(int percent) {
  if (ProgressDialog* window = livewindow()) {
    setbar(window->m_stepBar, percent);
    window->PumpWhenDue();
  }
}

void SetTotalProgress(int percent) {
  if (ProgressDialog* window = livewindow()) {
    setbar(window->m_totalBar, percent);
    window->SetWindowText(std::to_string(percent) + "% complete");
    window->PumpWhenDue();
  }
}

void WaitWhilePaused() {
  ProgressDialog* window = livewindow();
  if (window == nullptr) return;
  while (window == livewindow() && window->m_paused == 1) {
    window->PumpMessages();
    // Events are handled during the 100 ms, so Continue and Cancel act at once.
    QEventLoop wait;
    QTimer::singleShot(100, &wait, &QEventLoop::quit);
    wait.exec();
  }
  if (window == livewindow()) window->PumpMessages();
}

int FileProgressPosition() {
  ProgressDialog* window = livewindow();
  return window != nullptr && window->m_fileBar != nullptr ? window->m_fileBar->value() : 0;
}

// No engine road runs under the progress window yet, so no run has files
// to remove.
void RemoveTempFiles() {}
