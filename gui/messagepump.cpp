/*
 * Pumps waiting events, waits on events until a condition holds, and throttles pumping by the
 * steady clock.
 */
#include "gui/messagepump.h"

#include <QCoreApplication>
#include <QEventLoop>

void PumpWaitingMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void WaitUntil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool PumpThrottle::due() {
  auto now = std::chrono::steady_clock::now();
  // A zero time point means the throttle was never asked or was reset, so that call is due.
  if (last_ != std::chrono::steady_clock::time_point{} && now - last_ < interval_) return false;
  last_ = now;
  return true;
}
