#include "ls/analysis_worker.h"

#include <sys/resource.h>
#include <unistd.h>

#include <utility>

#include "base/allocator.h"

namespace vantrel::ls {

AnalysisWorker::AnalysisWorker(std::shared_ptr<Rebuilder> rebuilder, base::Sender<Event> inbox,
                               std::chrono::milliseconds stage_delay)
    : rebuilder_(std::move(rebuilder)),
      inbox_(std::move(inbox)),
      stage_delay_(stage_delay),
      thread_([this] { run(); }),
      freeing_thread_([this] { free_retired(); }) {}

AnalysisWorker::~AnalysisWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  retired_wake_.notify_all();
  thread_.join();
  freeing_thread_.join();
}

void AnalysisWorker::request(RebuildInput input) {
  {
    std::lock_guard lock(mutex_);
    latest_ = input.serial;
    pending_ = std::move(input);
  }
  wake_.notify_all();
}

void AnalysisWorker::keep_for(uint64_t serial) {
  std::lock_guard lock(mutex_);
  keep_for_ = serial;
}

void AnalysisWorker::retire(Snapshot snapshot) {
  {
    std::lock_guard lock(mutex_);
    retired_.push_back(std::move(snapshot));
  }
  retired_wake_.notify_all();
}

bool AnalysisWorker::keep_going(uint64_t serial) {
  std::unique_lock lock(mutex_);
  if (stage_delay_.count() > 0) wake_.wait_for(lock, stage_delay_, [&] { return superseded(serial); });
  return !superseded(serial);
}

void AnalysisWorker::free_retired() {
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kRebuildNiceness);
  for (;;) {
    std::vector<Snapshot> retired;  // freed unlocked
    {
      std::unique_lock lock(mutex_);
      retired_wake_.wait(lock, [&] { return stopping_ || !retired_.empty(); });
      if (stopping_) return;
      retired.swap(retired_);
    }
  }
}

void AnalysisWorker::run() {
  // Rebuilds yield the processor to the editor, rust-analyzer and the main
  // loop: on a busy machine a completion that rust-analyzer computes while a
  // rebuild runs on every core would otherwise wait for the rebuild. The
  // threads a rebuild starts inherit the priority. Lowering it never fails
  // for want of rights; if it fails all the same, rebuilds run as before.
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kRebuildNiceness);
  bool returned = true;  // whether the memory freed since the last rebuild went back to the system
  bool cold = true;      // no rebuild has run yet
  for (;;) {
    RebuildInput input;
    {
      std::unique_lock lock(mutex_);
      auto ready = [&] { return stopping_ || pending_; };
      if (!returned && !wake_.wait_for(lock, kIdleBeforeReturningMemory, ready)) {
        lock.unlock();
        base::return_freed_memory();
        returned = true;
        lock.lock();
      }
      wake_.wait(lock, ready);
      if (stopping_) return;
      input = std::move(*pending_);
      pending_.reset();
    }
    returned = false;
    const uint64_t serial = input.serial;
    std::optional<RebuildOutcome> outcome =
        rebuilder_->rebuild(input, [this, serial](engine::Stage) { return keep_going(serial); });
    // The first rebuild parses every file and frees each whole tree once
    // its summary is taken, far more than later rebuilds reuse: its pages go
    // back at once, before the editor sees the analysis, rather than after
    // the first idle wait.
    if (cold && outcome) {
      base::return_freed_memory();
      returned = true;
      cold = false;
    }
    // A superseded rebuild that still got to the end is sent all the same:
    // it is newer than the installed one, and the rebuilder counts on every
    // finished outcome being installed.
    if (outcome) inbox_.send(RebuildDone{std::make_shared<RebuildOutcome>(std::move(*outcome))});
  }
}

}  // namespace vantrel::ls
