// The session's own operations: the hooks on the run's progress window,
// Cancel's clean-up, and how the program runs. The engine main is in
// archiver.cpp.
#include "gui/session.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include "archive/roadrun.h"
#include "archive/runfiles.h"
#include "gui/progressdialog.h"

ArchiverSession::ArchiverSession() = default;
ArchiverSession::~ArchiverSession() = default;

ProgressDialog* ArchiverSession::LiveWindow() const {
  return g_progressDialog != nullptr && g_progressDialog->IsOpen() ? g_progressDialog : nullptr;
}

// A paused run shows nothing until it goes on.
template <typename Show>
void ArchiverSession::ShowOnWindow(Show show) {
  WaitWhilePaused();
  if (ProgressDialog* window = LiveWindow()) {
    show(*window);
    window->PumpWhenDue();
  }
}

void ArchiverSession::SetFileStatus(const std::string& text) {
  ShowOnWindow([&](ProgressDialog& window) { window.ShowFileStatus(text); });
}

void ArchiverSession::SetCountStatus(const std::string& text) {
  ShowOnWindow([&](ProgressDialog& window) { window.ShowCountStatus(text); });
}

void ArchiverSession::SetCaption(const std::string& text) {
  ShowOnWindow([&](ProgressDialog& window) { window.ShowCaption(text); });
}

void ArchiverSession::SetFileProgress(int percent) {
  ShowOnWindow([&](ProgressDialog& window) { window.ShowFileProgress(percent); });
}

void ArchiverSession::SetStepProgress(int percent) {
  ShowOnWindow([&](ProgressDialog& window) { window.ShowStepProgress(percent); });
}

void ArchiverSession::SetTotalProgress(int percent) {
  ShowOnWindow([&](ProgressDialog& window) { window.ShowTotalProgress(percent); });
}

void ArchiverSession::WaitWhilePaused() {
  ProgressDialog* window = LiveWindow();
  if (window == nullptr || !window->m_paused.paused()) return;
  {
    pausegate::holding held(window->m_paused);
    while (window == LiveWindow() && window->m_paused.paused()) {
      window->PumpMessages();
      // Events are handled during the 100 ms, so Continue and Cancel act at once.
      QEventLoop wait;
      QTimer::singleShot(100, &wait, &QEventLoop::quit);
      wait.exec();
    }
  }
  if (window == LiveWindow()) window->PumpMessages();
}

int ArchiverSession::FileProgressPosition() {
  ProgressDialog* window = LiveWindow();
  return window != nullptr ? window->FileProgress() : 0;
}

// The roads write only work files until a file is complete, so removing
// them leaves every file that existed before the run as it was. No worker
// of the road works by then.
void ArchiverSession::RemoveTempFiles() {
  if (roadinhand_ != nullptr) roadinhand_->halt();
  removerunfiles();
  privatefolder_.reset();
}

void ArchiverSession::SetStartedWithArguments(bool started) {
  startedwitharguments_ = started;
  ending_ = false;
}

void ArchiverSession::EndProgram() {
  ending_ = true;
  // Wakes a wait for events, so the main notices at once.
  if (QCoreApplication* application = QCoreApplication::instance())
    QCoreApplication::postEvent(application, new QEvent(QEvent::User));
}

std::string ArchiverSession::PrivateTempFolder() {
  if (privatefolder_ == nullptr) privatefolder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/kavrel-XXXXXX");
  return privatefolder_->isValid() ? privatefolder_->path().toStdString() : std::string();
}

ArchiverSession::RunGuard::RunGuard(ArchiverSession& session) : session_(session), started_(!session.running_) {
  session_.running_ = true;
}

ArchiverSession::RunGuard::~RunGuard() {
  if (started_) session_.running_ = false;
}

ArchiverSession::RoadInHand::RoadInHand(ArchiverSession& session, roadrun& road) : session_(session) {
  session_.roadinhand_ = &road;
}

ArchiverSession::RoadInHand::~RoadInHand() { session_.roadinhand_ = nullptr; }
