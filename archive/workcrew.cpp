#include "archive/workcrew.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "archive/runfiles.h"
#include "platform/cores.h"
#include "platform/workfiles.h"

unsigned defaultworkers() { return corecount(); }

status guardedjob(enginehost& host, std::string_view subject, const std::function<status()>& job) {
  try {
    return job();
  } catch (const std::bad_alloc&) {
    host.showfailure(status::nomemory, subject);
  } catch (...) {
    host.showfailure(status::jobfailed, subject);
  }
  return status::jobfailed;
}

handoff::handoff(workcrew& crew) : crew_(crew) {}
handoff::~handoff() = default;

bool handoff::write(const std::uint8_t* bytes, std::size_t count) {
  if (count == 0) return true;
  bool spilling = spill_ != nullptr;
  if (!spilling) {
    std::lock_guard hold(crew_.lock_);
    spilling = crew_.spills(*this, count);
  }
  if (spilling && !spill_ && !stopped_) {
    // When none can be made, the job waits for room as a job without a spill file does.
    if (workfile made = workfile::create(*crew_.spillfolder_, workprefix, spillsuffix, true))
      spill_ = std::make_unique<workfile>(std::move(made));
  }
  keptcall call;
  if (spill_) {
    if (stopped_) return true;
    if (!spill_->write(bytes, count)) return false;
    call.what = keptcall::kind::spilled;
    call.done = spilled_;
    call.total = count;
    spilled_ += count;
  } else {
    call.what = keptcall::kind::bytes;
    call.bytes.assign(bytes, bytes + count);
  }
  keep(std::move(call));
  return true;
}

void handoff::keep(keptcall&& call) {
  const std::size_t size = keptsize(call);
  std::unique_lock hold(crew_.lock_);
  if (!stopped_ && !crew_.hasroom(*this, size)) {
    // A job that waits for room takes no other job meanwhile: an idle
    // worker takes what waits to be taken.
    if (crew_.idleworkers_ > 0 && !crew_.waiting_.empty()) crew_.jobwaiting_.notify_one();
    wanted_ = size;
    crew_.roomwaiters_.push_back(this);
    room_.wait(hold, [&] { return stopped_ || crew_.hasroom(*this, size); });
    std::erase(crew_.roomwaiters_, this);
  }
  if (stopped_) return;
  calls_.push_back(std::move(call));
  keptbytes_ += size;
  crew_.keptbytes_ += size;
  // The road waiting for this job takes its calls at its next look, every
  // few milliseconds; it is woken only for bytes enough to be worth it,
  // since a wake-up costs more than a small file's whole job.
  if (crew_.roadwaiting_ && keptbytes_ >= workcrew::wakingbytes && this == crew_.jobs_.front().get())
    crew_.kept_.notify_one();
}

void handoff::pausepoint() { crew_.holdwhilepaused(*this); }

void handoff::showprogress(codingpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t extra) {
  if (progress_.passes(point, done, total, extra)) callkeeper::showprogress(point, done, total, extra);
}

void handoff::showprogress(hostpoint point, std::uint64_t done, std::uint64_t total, std::uint32_t extra) {
  if (progress_.passes(point, done, total, extra)) callkeeper::showprogress(point, done, total, extra);
}

std::span<const std::uint8_t> guardedsource::peek() {
  if (stop_.load(std::memory_order_relaxed)) return {};
  return inner_.peek();
}

workcrew::workcrew(unsigned workers, std::size_t jobsahead, pausegate* gate, threadstarter start)
    : jobsahead_(std::max<std::size_t>(jobsahead, 1)), gate_(gate) {
  const unsigned wanted = std::max(workers, 1u);
  {
    // Threads start with the signal mask of the thread that makes them.
    signalhold held;
    try {
      threads_.reserve(wanted);
      for (unsigned k = 0; k < wanted; ++k) threads_.push_back(start([this, k] { work(k); }));
    } catch (...) {
      // Out of threads or memory: the crew ends below.
    }
  }
  if (threads_.size() == wanted) return;
  {
    std::lock_guard hold(lock_);
    ending_ = true;
  }
  jobwaiting_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

workcrew::~workcrew() {
  {
    std::lock_guard hold(lock_);
    ending_ = true;
    for (auto& job : jobs_) stop(*job);
    waiting_.clear();
  }
  jobwaiting_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool workcrew::mayadd() const {
  std::lock_guard hold(lock_);
  return jobs_.size() < jobsahead_;
}

void workcrew::add(job work) {
  auto job = std::make_unique<handoff>(*this);
  job->work_ = std::move(work);
  bool wake = false;
  {
    std::lock_guard hold(lock_);
    waiting_.push_back(job.get());
    jobs_.push_back(std::move(job));
    // Waking a thread costs more than a small file's job: while the busy
    // workers can soon take what waits, the road does not stop to wake one
    // (before it waits itself, it wakes what the waiting jobs need). A
    // worker whose job waits for room is not one of them.
    wake = idleworkers_ > 0 && waiting_.size() > working_ - roomwaiters_.size();
  }
  if (wake) jobwaiting_.notify_one();
}

bool workcrew::hasroom(const handoff& job, std::size_t size) const {
  const handoff& oldest = *jobs_.front();
  if (&job == &oldest) return job.keptbytes_ == 0 || job.keptbytes_ + size <= oldestallowance;
  std::size_t others = keptbytes_ - oldest.keptbytes_;
  return others == 0 || others + size <= keptbudget;
}

bool workcrew::spills(const handoff& job, std::size_t count) const {
  return spillfolder_ != nullptr && &job != jobs_.front().get() && job.keptbytes_ + count > share();
}

std::size_t workcrew::keptbytes() const {
  std::lock_guard hold(lock_);
  return keptbytes_;
}

unsigned workcrew::waitingforroom() const {
  std::lock_guard hold(lock_);
  return static_cast<unsigned>(roomwaiters_.size());
}

void workcrew::stop(handoff& job) {
  job.stopped_ = true;
  if (gate_ != nullptr) gate_->wake();  // a stopped job is held no longer
  keptbytes_ -= job.keptbytes_;
  job.keptbytes_ = 0;
  job.calls_.clear();
  freedroom();
}

void workcrew::freedroom() {
  for (handoff* waiter : roomwaiters_)
    if (waiter->stopped_ || hasroom(*waiter, waiter->wanted_)) waiter->room_.notify_one();
}

void workcrew::roadwaits(std::unique_lock<std::mutex>& hold, const std::function<bool()>& ready, enginehost* host) {
  // Often enough for a window to stay alive, seldom enough to cost nothing.
  constexpr auto pumpinterval = std::chrono::milliseconds(10);
  if (ready()) return;
  for (std::size_t k = std::min<std::size_t>(idleworkers_, waiting_.size()); k > 0; --k) jobwaiting_.notify_one();
  for (;;) {
    roadwaiting_ = true;
    const bool waited = host == nullptr ? (kept_.wait(hold, ready), true) : kept_.wait_for(hold, pumpinterval, ready);
    roadwaiting_ = false;
    if (waited) return;
    hold.unlock();
    host->pausepoint();
    hold.lock();
    if (ready()) return;
  }
}

void workcrew::holdwhilepaused(handoff& job) {
  if (gate_ == nullptr || !gate_->paused()) return;
  {
    std::lock_guard hold(lock_);
    ++held_;
  }
  gate_->hold([&] { return job.stopped_.load(std::memory_order_relaxed); });
  std::lock_guard hold(lock_);
  --held_;
}

void workcrew::work(unsigned worker) {
  std::unique_lock hold(lock_);
  for (;;) {
    ++idleworkers_;
    jobwaiting_.wait(hold, [&] { return ending_ || !waiting_.empty(); });
    --idleworkers_;
    if (ending_) return;
    // Oldest first: the job the road passes on next is never left behind
    // later ones that wait for room, which would hold the road for good.
    handoff* job = waiting_.front();
    waiting_.pop_front();
    ++working_;
    hold.unlock();
    // A job taken while the run is paused starts only when it goes on.
    holdwhilepaused(*job);
    status result = status::jobfailed;
    try {
      result = job->work_(*job, worker);
    } catch (...) {
      // A job codes under guardedjob, which says why it failed; an exception
      // beyond it (such as one while keeping that very message) ends the
      // job failed without a word.
    }
    job->work_ = nullptr;
    hold.lock();
    job->done_ = true;
    job->result_ = result;
    --working_;
    if (roadwaiting_ && job == jobs_.front().get()) kept_.notify_one();
    if (halting_) idle_.notify_all();
  }
}

bool workcrew::copyspilled(const handoff& job, std::uint64_t offset, std::uint64_t count, bytesink& output) {
  if (!copybuffer_) copybuffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(codingbuffersize);
  while (count > 0) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, codingbuffersize));
    if (job.spill_->readat(offset, copybuffer_.get(), piece) != piece || !output.write(copybuffer_.get(), piece))
      return false;
    offset += piece;
    count -= piece;
  }
  return true;
}

status workcrew::passon(enginehost& host, bytesink* output) {
  // Where a run coded on the road's thread meets its first pause point, the
  // road meets one too.
  host.pausepoint();
  std::unique_lock hold(lock_);
  handoff& job = *jobs_.front();
  bool refused = false;
  for (;;) {
    // While the run is paused the road waits as its host waits (the dialog
    // program handles its window's events meanwhile), never for a job that
    // the pause holds.
    roadwaits(hold, [&] { return !job.calls_.empty() || job.done_ || (gate_ != nullptr && gate_->paused()); }, &host);
    if (job.calls_.empty() && !job.done_) {
      hold.unlock();
      host.pausepoint();
      hold.lock();
      continue;
    }
    if (job.calls_.empty()) break;
    std::deque<keptcall> calls;
    calls.swap(job.calls_);
    keptbytes_ -= job.keptbytes_;
    job.keptbytes_ = 0;
    freedroom();
    // The host may take its time (a question, a paused window): the
    // workers go on meanwhile.
    hold.unlock();
    for (const keptcall& call : calls) {
      using enum keptcall::kind;
      if (call.what == bytes) {
        refused = refused || output == nullptr || !output->write(call.bytes.data(), call.bytes.size());
      } else if (call.what == spilled) {
        refused = refused || output == nullptr || !copyspilled(job, call.done, call.total, *output);
      } else {
        ::passon(call, host);
      }
    }
    hold.lock();
    if (refused && !job.stopped_) stop(job);
  }
  status result = refused ? status::writefailed : job.result_;
  std::unique_ptr<handoff> ended = std::move(jobs_.front());
  jobs_.pop_front();
  freedroom();  // the next job is the oldest now, with its own allowance
  hold.unlock();
  // Its spill file goes with it.
  ended.reset();
  return result;
}

void workcrew::drop() {
  std::unique_lock hold(lock_);
  handoff& job = *jobs_.front();
  stop(job);
  if (auto taken = std::find(waiting_.begin(), waiting_.end(), &job); taken != waiting_.end()) {
    waiting_.erase(taken);
  } else {
    roadwaits(hold, [&] { return job.done_; }, nullptr);
  }
  std::unique_ptr<handoff> ended = std::move(jobs_.front());
  jobs_.pop_front();
  freedroom();
  hold.unlock();
  ended.reset();
}

void workcrew::halt() {
  std::unique_lock hold(lock_);
  for (auto& job : jobs_) {
    stop(*job);
    // A job no worker took ends here, as a stopped job ends.
    if (auto taken = std::find(waiting_.begin(), waiting_.end(), job.get()); taken != waiting_.end()) {
      waiting_.erase(taken);
      job->done_ = true;
      job->result_ = status::readfailed;
    }
  }
  if (roadwaiting_) kept_.notify_one();  // its job may be one that ended here
  halting_ = true;
  idle_.wait(hold, [&] { return working_ == 0; });
  halting_ = false;
}

unsigned workcrew::runningworkers() const {
  std::lock_guard hold(lock_);
  return working_ - static_cast<unsigned>(roomwaiters_.size()) - held_;
}
