// What the create road and the extraction roads share: the host a road
// reports to, given when the road is made, and the crew of workers it codes
// with while it has one. A host that ends the process from inside one of
// the road's calls (the dialog program's Cancel) halts that crew first.
#pragma once

#include <cstddef>
#include <memory>

#include "archive/enginehost.h"
#include "archive/workcrew.h"

class roadrun {
 public:
  roadrun(const roadrun&) = delete;
  roadrun& operator=(const roadrun&) = delete;

  // Threads that code entries while the road writes the ones before them;
  // 1 codes every entry on the calling thread. The files, the host calls
  // and the result are the same for any number.
  unsigned workers = defaultworkers();

  // The crew the road codes with now; null between its coding steps, with
  // one worker, and when the crew's threads could not all start. For the
  // road's own thread (a call of its host).
  const workcrew* crew() const { return crew_; }
  // Stops every job of the road's crew and waits until no worker works:
  // for a host that ends the process from inside one of the road's calls,
  // so that the workers touch no file and no memory that ending the
  // process takes away. Nothing when the road has no crew now.
  void halt() {
    if (crew_ != nullptr) crew_->halt();
  }

 protected:
  explicit roadrun(enginehost& host) : host_(host) {}
  ~roadrun() = default;

  // A crew of `workers` threads, held at the host's pause, that keeps up to
  // `jobsahead` jobs; none with one worker or when its threads could not
  // all start: the road then works alone, to the same outcome.
  std::unique_ptr<workcrew> makecrew(std::size_t jobsahead) {
    if (workers <= 1) return nullptr;
    auto crew = std::make_unique<workcrew>(workers, jobsahead, host_.pausing());
    if (!crew->started()) crew.reset();
    return crew;
  }

  // Names `crew` (none when null) as the road's crew while it lives.
  class crewinuse {
   public:
    crewinuse(roadrun& road, workcrew* crew) : road_(road) { road_.crew_ = crew; }
    ~crewinuse() { road_.crew_ = nullptr; }
    crewinuse(const crewinuse&) = delete;
    crewinuse& operator=(const crewinuse&) = delete;

   private:
    roadrun& road_;
  };

  enginehost& host_;

 private:
  workcrew* crew_ = nullptr;
};
