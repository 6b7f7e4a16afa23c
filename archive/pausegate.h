// A run's pause: a flag that every thread of the run reads without a lock
// at its pause points, and a wait for the threads that find it set. The
// host that offers Pause owns one and hands it to the roads' worker crews;
// its own thread waits in its own way (the dialog program handles window
// events meanwhile) and counts itself as held while it does.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

class pausegate {
 public:
  // Cheap enough for every pause point: one relaxed load.
  bool paused() const { return paused_.load(std::memory_order_relaxed); }
  void pause() { paused_.store(true, std::memory_order_relaxed); }
  // Clears the flag and lets every held thread go on.
  void resume() {
    {
      std::lock_guard lock(lock_);
      paused_.store(false, std::memory_order_relaxed);
    }
    changed_.notify_all();
  }

  // Blocks the calling thread while the gate is paused, unless `released`
  // (asked under the gate's lock) says it must go on. Whoever changes what
  // `released` reads calls wake() afterwards.
  template <typename Released>
  void hold(Released released) {
    std::unique_lock lock(lock_);
    ++held_;
    changed_.wait(lock, [&] { return !paused() || released(); });
    --held_;
  }
  void wake() {
    { std::lock_guard lock(lock_); }
    changed_.notify_all();
  }

  // Counts a thread that waits in its own way as held while it lives.
  class holding {
   public:
    explicit holding(pausegate& gate) : gate_(gate) {
      std::lock_guard lock(gate_.lock_);
      ++gate_.heldelsewhere_;
    }
    ~holding() {
      std::lock_guard lock(gate_.lock_);
      --gate_.heldelsewhere_;
    }
    holding(const holding&) = delete;
    holding& operator=(const holding&) = delete;

   private:
    pausegate& gate_;
  };

  // The threads held now: in hold, and those waiting in their own way.
  unsigned held() const {
    std::lock_guard lock(lock_);
    return held_ + heldelsewhere_;
  }
  unsigned heldelsewhere() const {
    std::lock_guard lock(lock_);
    return heldelsewhere_;
  }

 private:
  std::atomic<bool> paused_{false};
  mutable std::mutex lock_;
  std::condition_variable changed_;
  unsigned held_ = 0;
  unsigned heldelsewhere_ = 0;
};
