// Keeping windows live while the engine runs on the same thread: a pump
// that handles every waiting event and never waits, a throttle that lets
// frequent callers pump at most every 50 ms, and a blocking wait for the
// places that wait for a window to close.
#pragma once

#include <chrono>
#include <functional>

// Handles every event waiting now (input, painting, timers) and returns.
void PumpWaitingMessages();

// Waits, handling events as they come and without spinning, until `done`.
void WaitUntil(const std::function<bool()>& done);

class PumpThrottle {
 public:
  explicit PumpThrottle(std::chrono::milliseconds interval = std::chrono::milliseconds(50))
      : interval_(interval) {}
  // True at most once per interval (and the first time it is asked).
  bool due();
  // The next `due` answers true.
  void reset() { last_ = {}; }

 private:
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point last_{};
};
