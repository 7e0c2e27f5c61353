// The thread that rebuilds the language server's analysis, so that the main
// loop never waits for one. Requests coalesce: a newer request replaces one
// not yet started, and makes the running rebuild stop at its next stage
// boundary, so that a burst of keystrokes costs one rebuild of the last
// text; except that a running rebuild some answer waits for (see `keep_for`)
// is let finish, so that steady typing cannot starve a request. Each
// finished rebuild goes to the main thread as a RebuildDone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/channel.h"
#include "ls/event.h"
#include "ls/rebuild.h"

namespace vantrel::ls {

class AnalysisWorker {
 public:
  /// Starts the thread. `stage_delay` holds every stage of every rebuild
  /// back by that long (zero in use; tests make rebuilds slow with it, see
  /// kStageDelayVariable); a newer request cuts the wait short.
  AnalysisWorker(std::shared_ptr<Rebuilder> rebuilder, base::Sender<Event> inbox,
                 std::chrono::milliseconds stage_delay = std::chrono::milliseconds(0));
  /// Stops the running rebuild at its next stage boundary and joins.
  ~AnalysisWorker();
  AnalysisWorker(const AnalysisWorker&) = delete;
  AnalysisWorker& operator=(const AnalysisWorker&) = delete;

  /// Rebuilds from `input` once the thread is free, superseding every
  /// earlier request.
  void request(RebuildInput input);
  /// A running rebuild of inputs at `serial` or later is let finish even
  /// when superseded, because an answer waits for it; 0 for none.
  void keep_for(uint64_t serial);
  /// Frees `snapshot` on a thread of the worker's own, beside rebuilds:
  /// freeing the analysis of a large workspace takes a tenth of a second,
  /// which neither the main loop nor the rebuild that the next keystroke
  /// starts must spend.
  void retire(Snapshot snapshot);

 private:
  void run();
  /// The freeing thread's loop.
  void free_retired();
  /// At a stage boundary of the rebuild of `serial`: waits out the stage
  /// delay, then says whether the rebuild goes on.
  bool keep_going(uint64_t serial);
  bool superseded(uint64_t serial) const {
    return stopping_ || (latest_ != serial && !(keep_for_ != 0 && serial >= keep_for_));
  }

  std::shared_ptr<Rebuilder> rebuilder_;
  base::Sender<Event> inbox_;
  std::chrono::milliseconds stage_delay_;
  std::mutex mutex_;
  std::condition_variable wake_;          ///< a request, or stopping
  std::condition_variable retired_wake_;  ///< a retired snapshot, or stopping
  std::optional<RebuildInput> pending_;  ///< under mutex_
  std::vector<Snapshot> retired_;        ///< to free; under mutex_
  uint64_t latest_ = 0;                  ///< the newest request's serial; under mutex_
  uint64_t keep_for_ = 0;                ///< under mutex_
  bool stopping_ = false;                ///< under mutex_
  // Last, so that they start after everything they read.
  std::thread thread_;
  std::thread freeing_thread_;
};

/// How long the worker waits without a rebuild before it gives the memory
/// that rebuilds freed back to the system (`base::return_freed_memory`):
/// long enough that typing does not pay for the pages again, short enough
/// that an editor left alone holds what its analysis needs. The first
/// rebuild, which parses everything, returns them at once.
inline constexpr std::chrono::seconds kIdleBeforeReturningMemory{5};

/// The niceness of the worker's thread and of the threads a rebuild starts:
/// lower priority than the rest of the server and than rust-analyzer.
inline constexpr int kRebuildNiceness = 10;

/// The environment variable that sets the stage delay in milliseconds, for
/// tests only: it makes every rebuild observably slow without a large
/// workspace. Read once, when the server starts.
inline constexpr const char* kStageDelayVariable = "VANTREL_LS_TEST_STAGE_DELAY_MS";

}  // namespace vantrel::ls
