// Worker threads for the roads. A road hands each entry whose data can be
// coded on its own to its crew as a job and goes on preparing the next ones
// while workers code them. A job never reaches the road's host: every call
// it makes, and every byte it writes, goes to its handoff (the host and the
// sink the job is given), and the road passes them on, job after job in the
// order it added them, on its own thread. The host therefore sees the calls
// of a run without workers, in the same order. A run's pause holds the
// workers too: each waits at its next pause point, or before it starts a
// job, until the run goes on or the job is stopped.
//
// Memory stays bounded whatever the input: what the jobs keep counts
// against one budget, and a job over it waits until the road has passed on
// enough. The oldest job, the one being passed on, has an allowance of its
// own, so it never waits for the others; and workers take jobs oldest
// first, so the one the road waits for is always taken, however many later
// ones wait for room.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "archive/keptcalls.h"
#include "archive/pausegate.h"
#include "engine/bytestreams.h"

class workcrew;

// The workers a road runs with unless its caller says otherwise: one for
// every core the process may use.
unsigned defaultworkers();

// Runs a coding job and gives its result; an exception it throws ends it as
// jobfailed, after a failure about `subject` shown to `host` (a failed
// allocation as nomemory's text), so that no exception leaves a job and
// the outcome does not depend on the thread it ran on.
status guardedjob(enginehost& host, std::string_view subject, const std::function<status()>& job);

// One job's way back to the road: a host that keeps every call and a sink
// that keeps every byte, in one order.
class handoff final : public callkeeper, public bytesink {
 public:
  explicit handoff(workcrew& crew) : crew_(crew) {}
  bool write(const std::uint8_t* bytes, std::size_t count) override;
  // Waits while the run is paused, then keeps the call for the road.
  void pausepoint() override;
  // Set once the road no longer wants what the job makes: its calls and
  // bytes are dropped from then on, and a source it guards ends.
  const std::atomic<bool>& stopped() const { return stopped_; }

 protected:
  void keep(keptcall&& call) override;

 private:
  friend class workcrew;

  workcrew& crew_;
  std::function<status(handoff&, unsigned)> work_;
  std::deque<keptcall> calls_;  // kept and not yet passed on; under the crew's lock
  std::size_t keptbytes_ = 0;
  bool done_ = false;
  status result_ = status::ok;
  std::atomic<bool> stopped_{false};
};

// A source that ends, as a failed read, once `stop` is set, so that a job
// the road no longer wants stops within one buffer.
class guardedsource final : public bytesource {
 public:
  guardedsource(bytesource& inner, const std::atomic<bool>& stop) : inner_(inner), stop_(stop) {}
  std::span<const std::uint8_t> peek() override;
  void skip(std::size_t count) override { inner_.skip(count); }
  std::uint64_t position() const override { return inner_.position(); }
  bool seek(std::uint64_t position) override { return inner_.seek(position); }
  bool failed() const override { return stop_.load(std::memory_order_relaxed) || inner_.failed(); }

 private:
  bytesource& inner_;
  const std::atomic<bool>& stop_;
};

class workcrew {
 public:
  // What a worker runs for a job: it reports to `back` and writes into it;
  // `worker` (0 .. workers - 1) names the worker, for tools of its own.
  using job = std::function<status(handoff& back, unsigned worker)>;

  // Starts a thread with `start`, which throws when it cannot.
  using threadstarter = std::thread (*)(std::function<void()> body);
  static std::thread startthread(std::function<void()> body) { return std::thread(std::move(body)); }

  // Starts `workers` threads, which never receive SIGINT, SIGTERM or SIGHUP:
  // those are handled on the road's thread, which makes and removes the
  // run's files. At most `jobsahead` jobs wait to be passed on. The workers
  // wait at `gate` (the host's, enginehost::pausing) while it is paused.
  // When not all the threads can be started, those that were end at once
  // and the crew has none (started() says so): the road then works alone,
  // to the same outcome.
  workcrew(unsigned workers, std::size_t jobsahead, pausegate* gate = nullptr, threadstarter start = startthread);
  // Stops the jobs not passed on and ends the workers.
  ~workcrew();
  workcrew(const workcrew&) = delete;
  workcrew& operator=(const workcrew&) = delete;

  unsigned workers() const { return static_cast<unsigned>(threads_.size()); }
  bool started() const { return !threads_.empty(); }
  // Whether another job may be added now.
  bool mayadd() const;
  void add(job work);
  // Passes on the oldest job as it runs: each kept call to `host`, each
  // kept byte to `output` (a job that writes nothing needs none), until the
  // job has ended. Returns its result, or writefailed when `output` refused
  // bytes (the job is then stopped).
  status passon(enginehost& host, bytesink* output = nullptr);
  // The oldest job, unseen: stopped when it still runs.
  void drop();

  // What all jobs but the oldest may keep together, and what the oldest
  // may keep on its own.
  static constexpr std::size_t keptbudget = 16u << 20;
  static constexpr std::size_t oldestallowance = 2u << 20;
  // What the jobs keep now, and how many of them wait for room.
  std::size_t keptbytes() const;
  unsigned waitingforroom() const;

  // Stops every job and waits until no worker works, for a host that ends
  // the process in the middle of a run: the workers then touch no file and
  // no memory that ending the process takes away. Jobs not yet taken end
  // as failed reads.
  void halt();
  // The workers that are in a job and neither held by the pause nor
  // waiting for room: none once a paused run has come to rest.
  unsigned runningworkers() const;

 private:
  friend class handoff;

  void work(unsigned worker);
  // Under the lock: whether `size` more bytes may be kept for `job`.
  bool hasroom(const handoff& job, std::size_t size) const;
  // Under the lock: drops what `job` kept and makes it drop what follows.
  void stop(handoff& job);
  // Under the lock: wakes the jobs that wait for room.
  void freedroom();
  // Under the lock: the road waits until `ready`, with a worker awake for
  // every job that waits to be taken.
  void roadwaits(std::unique_lock<std::mutex>& hold, const std::function<bool()>& ready);
  // On a worker, without the lock: waits while the run is paused, unless
  // `job` is stopped.
  void holdwhilepaused(handoff& job);

  mutable std::mutex lock_;
  std::condition_variable jobwaiting_;  // for the workers: a job to take, or the end
  std::condition_variable kept_;        // for the road: the oldest job kept more or ended
  std::condition_variable room_;        // for the jobs: room in the budget
  std::condition_variable idle_;        // for a halt: a worker finished its job
  std::deque<std::unique_ptr<handoff>> jobs_;  // added and not passed on, oldest first
  std::deque<handoff*> waiting_;               // added and not yet taken by a worker
  std::size_t keptbytes_ = 0;
  unsigned working_ = 0;
  unsigned waitingforroom_ = 0;
  unsigned held_ = 0;  // workers waiting at the pause
  // Who waits, so that nobody is woken for nothing: a wake-up costs more
  // than a small file's job.
  unsigned idleworkers_ = 0;
  bool roadwaiting_ = false;
  bool halting_ = false;
  bool ending_ = false;
  const std::size_t jobsahead_;
  pausegate* const gate_;
  std::vector<std::thread> threads_;
};
