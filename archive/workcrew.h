// Worker threads for the roads. A road hands each entry whose data can be
// coded on its own to its crew as a job and goes on preparing the next ones
// while workers code them. A job never reaches the road's host: every call
// it makes, and every byte it writes, goes to its handoff (the host and the
// sink the job is given), and the road passes them on, job after job in the
// order it added them, on its own thread. The host therefore sees the calls
// of a run without workers, in the same order; progress only where it shows
// something new, as a road without workers sends it (progressfilter.h). A
// run's pause holds the workers too: each looks at the pause, without a
// lock, at its next pause point or before it starts a job, and waits there
// until the run goes on or the job is stopped.
//
// Memory stays bounded whatever the input, and no job waits for room behind
// another: a job keeps its bytes in memory up to its share of one budget,
// and past it writes them into a spill file of its own (a work file beside
// the road's output), which the road copies out at the job's turn. The
// oldest job, the one being passed on, keeps what the road has not yet
// taken within an allowance of its own and waits only for the road. Where
// no spill file can be made, a job over its share waits for room; workers
// take jobs oldest first, so the one the road waits for is always taken.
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
#include "archive/progressfilter.h"
#include "engine/bytestreams.h"

class folderhandle;
class workcrew;
class workfile;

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
  explicit handoff(workcrew& crew);
  ~handoff() override;
  // Kept in memory within the job's share, else written to its spill file.
  bool write(const std::uint8_t* bytes, std::size_t count) override;
  // Waits while the run is paused; keeps nothing.
  void pausepoint() override;
  // Kept only when they show something new.
  void showprogress(codingpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t extra = 0) override;
  void showprogress(hostpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t extra = 0) override;
  // Set once the road no longer wants what the job makes: its calls and
  // bytes are dropped from then on, and a source it guards ends.
  const std::atomic<bool>& stopped() const { return stopped_; }

 protected:
  void keep(keptcall&& call) override;

 private:
  friend class workcrew;

  workcrew& crew_;
  std::function<status(handoff&, unsigned)> work_;
  progressfilter progress_;  // on the job's thread only
  std::deque<keptcall> calls_;  // kept and not yet passed on; under the crew's lock
  std::size_t keptbytes_ = 0;
  // Its bytes past its share; made, written and counted on the job's
  // thread, read by the road up to what the kept calls name.
  std::unique_ptr<workfile> spill_;
  std::uint64_t spilled_ = 0;
  // While it waits for room: what it waits to keep, and where it is woken.
  std::size_t wanted_ = 0;
  std::condition_variable room_;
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
  // Stops the jobs not passed on, ends the workers and removes the spill files.
  ~workcrew();
  workcrew(const workcrew&) = delete;
  workcrew& operator=(const workcrew&) = delete;

  // Jobs spill past their share into work files made in `folder`, which
  // must outlive the crew's jobs. Without one (or when a spill file cannot
  // be made) a job over its share waits until there is room.
  void spillinto(const folderhandle& folder) { spillfolder_ = &folder; }

  unsigned workers() const { return static_cast<unsigned>(threads_.size()); }
  bool started() const { return !threads_.empty(); }
  // Whether another job may be added now.
  bool mayadd() const;
  void add(job work);
  // Passes on the oldest job as it runs: each kept call to `host`, each
  // kept byte to `output` (a job that writes nothing needs none), until the
  // job has ended. It calls host.pausepoint first, and every few
  // milliseconds while it waits (the dialog program handles its window's
  // events there).
  // Returns the job's result, or writefailed when `output` refused bytes
  // or its spilled bytes could not be read back (the job is then stopped).
  status passon(enginehost& host, bytesink* output = nullptr);
  // The oldest job, unseen: stopped when it still runs.
  void drop();

  // What all jobs but the oldest may keep in memory together, and what the
  // oldest may keep on its own.
  static constexpr std::size_t keptbudget = 16u << 20;
  static constexpr std::size_t oldestallowance = 2u << 20;
  // What the oldest job keeps before the road waiting for it is woken.
  static constexpr std::size_t wakingbytes = 256u << 10;
  // The bytes each job but the oldest keeps in memory before it spills.
  std::size_t share() const { return keptbudget / jobsahead_; }
  // What the jobs keep in memory now, and how many of them wait for room.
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
  // Under the lock: whether `job` writes `count` more bytes into its spill file.
  bool spills(const handoff& job, std::size_t count) const;
  // Under the lock: drops what `job` kept and makes it drop what follows.
  void stop(handoff& job);
  // Under the lock: wakes each job that waits for room and now has it.
  void freedroom();
  // Under the lock: the road waits until `ready`, with a worker awake for
  // every job that waits to be taken, calling host.pausepoint (when there
  // is a host) without the lock every few milliseconds meanwhile.
  void roadwaits(std::unique_lock<std::mutex>& hold, const std::function<bool()>& ready, enginehost* host);
  // On a worker, without the lock: waits while the run is paused, unless
  // `job` is stopped.
  void holdwhilepaused(handoff& job);
  // Without the lock: copies `count` spilled bytes of `job` from `offset`
  // to `output`; false when they cannot all be read or written.
  bool copyspilled(const handoff& job, std::uint64_t offset, std::uint64_t count, bytesink& output);

  mutable std::mutex lock_;
  std::condition_variable jobwaiting_;  // for the workers: a job to take, or the end
  std::condition_variable kept_;        // for the road: the oldest job kept more or ended
  std::condition_variable idle_;        // for a halt: a worker finished its job
  std::deque<std::unique_ptr<handoff>> jobs_;  // added and not passed on, oldest first
  std::deque<handoff*> waiting_;               // added and not yet taken by a worker
  std::vector<handoff*> roomwaiters_;          // the jobs that wait for room
  std::size_t keptbytes_ = 0;
  unsigned working_ = 0;
  unsigned held_ = 0;  // workers waiting at the pause
  // Who waits, so that nobody is woken for nothing: a wake-up costs more
  // than a small file's job.
  unsigned idleworkers_ = 0;
  bool roadwaiting_ = false;
  bool halting_ = false;
  bool ending_ = false;
  const std::size_t jobsahead_;
  pausegate* const gate_;
  const folderhandle* spillfolder_ = nullptr;
  std::unique_ptr<std::uint8_t[]> copybuffer_;  // the road's, for spilled bytes
  std::vector<std::thread> threads_;
};
