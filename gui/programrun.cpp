/*
 * Process-wide flags: how the program started, whether it is ending, and whether a run holds the
 * engine.
 */
#include "gui/programrun.h"

#include <QCoreApplication>

namespace {

bool startedwitharguments = false;
bool ending = false;
bool running = false;

}  // namespace

void SetStartedWithArguments(bool started) {
  startedwitharguments = started;
  ending = false;
}
bool StartedWithArguments() { return startedwitharguments; }

void EndProgram() {
  ending = true;
  // Wakes a wait for events, so the main notices at once.
  if (QCoreApplication* application = QCoreApplication::instance())
    QCoreApplication::postEvent(application, new QEvent(QEvent::User));
}
bool ProgramEnding() { return ending; }

bool RunInProgress() { return running; }

// Only a guard that found no run in progress clears the flag later, so a refused inner guard
// leaves the outer run marked.
RunGuard::RunGuard() : started_(!running) { running = true; }
RunGuard::~RunGuard() {
  if (started_) running = false;
}
