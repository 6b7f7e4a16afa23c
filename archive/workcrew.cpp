#include "archive/workcrew.h"

#include <algorithm>
#include <new>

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

bool handoff::write(const std::uint8_t* bytes, std::size_t count) {
  keptcall call;
  call.what = keptcall::kind::bytes;
  call.bytes.assign(bytes, bytes + count);
  keep(std::move(call));
  return true;
}

void handoff::keep(keptcall&& call) {
  const std::size_t size = keptsize(call);
  std::unique_lock hold(crew_.lock_);
  auto maykeep = [&] { return stopped_ || crew_.hasroom(*this, size); };
  if (!maykeep()) {
    // A job that waits for room takes no other job meanwhile: an idle
    // worker takes what waits to be taken.
    if (crew_.idleworkers_ > 0 && !crew_.waiting_.empty()) crew_.jobwaiting_.notify_one();
    ++crew_.waitingforroom_;
    crew_.room_.wait(hold, maykeep);
    --crew_.waitingforroom_;
  }
  if (stopped_) return;
  calls_.push_back(std::move(call));
  keptbytes_ += size;
  crew_.keptbytes_ += size;
  if (crew_.roadwaiting_ && this == crew_.jobs_.front().get()) crew_.kept_.notify_one();
}

void handoff::pausepoint() {
  crew_.holdwhilepaused(*this);
  callkeeper::pausepoint();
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
  room_.notify_all();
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
    wake = idleworkers_ > 0 && waiting_.size() > working_ - waitingforroom_;
  }
  if (wake) jobwaiting_.notify_one();
}

bool workcrew::hasroom(const handoff& job, std::size_t size) const {
  const handoff& oldest = *jobs_.front();
  if (&job == &oldest) return job.keptbytes_ == 0 || job.keptbytes_ + size <= oldestallowance;
  std::size_t others = keptbytes_ - oldest.keptbytes_;
  return others == 0 || others + size <= keptbudget;
}

std::size_t workcrew::keptbytes() const {
  std::lock_guard hold(lock_);
  return keptbytes_;
}

unsigned workcrew::waitingforroom() const {
  std::lock_guard hold(lock_);
  return waitingforroom_;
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
  if (waitingforroom_ > 0) room_.notify_all();
}

void workcrew::roadwaits(std::unique_lock<std::mutex>& hold, const std::function<bool()>& ready) {
  if (ready()) return;
  for (std::size_t k = std::min<std::size_t>(idleworkers_, waiting_.size()); k > 0; --k) jobwaiting_.notify_one();
  roadwaiting_ = true;
  kept_.wait(hold, ready);
  roadwaiting_ = false;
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
    if (roadwaiting_) kept_.notify_one();
    if (halting_) idle_.notify_all();
  }
}

status workcrew::passon(enginehost& host, bytesink* output) {
  std::unique_lock hold(lock_);
  handoff& job = *jobs_.front();
  bool refused = false;
  for (;;) {
    // While the run is paused the road waits as its host waits (the dialog
    // program handles its window's events meanwhile), never for a job that
    // the pause holds.
    roadwaits(hold, [&] { return !job.calls_.empty() || job.done_ || (gate_ != nullptr && gate_->paused()); });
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
      if (call.what != keptcall::kind::bytes)
        ::passon(call, host);
      else if (!refused)
        refused = output == nullptr || !output->write(call.bytes.data(), call.bytes.size());
    }
    hold.lock();
    if (refused && !job.stopped_) stop(job);
  }
  status result = refused ? status::writefailed : job.result_;
  jobs_.pop_front();
  freedroom();  // the next job is the oldest now, with its own allowance
  return result;
}

void workcrew::drop() {
  std::unique_lock hold(lock_);
  handoff& job = *jobs_.front();
  stop(job);
  if (auto taken = std::find(waiting_.begin(), waiting_.end(), &job); taken != waiting_.end()) {
    waiting_.erase(taken);
  } else {
    roadwaits(hold, [&] { return job.done_; });
  }
  jobs_.pop_front();
  freedroom();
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
  return working_ - waitingforroom_ - held_;
}
