// Starting a rust-analyzer child in place of one that died, on a thread of
// its own: the initialize exchange may take up to kInitializeDeadline, and
// the main loop must go on meanwhile. The new child's handshake runs on a
// private inbox; once it is done, the child's output is rerouted to the
// server's inbox behind a RaStarted carrying the child (or the failure).
#pragma once

#include <cstdint>
#include <filesystem>
#include <thread>

#include "ls/event.h"

namespace vantrel::ls {

class RaRestart {
 public:
  RaRestart(std::filesystem::path binary, std::filesystem::path root, json init_params, base::Sender<Event> inbox,
            uint64_t serial);
  /// Cuts a handshake still under way short (the child is killed) and joins.
  ~RaRestart();
  RaRestart(const RaRestart&) = delete;
  RaRestart& operator=(const RaRestart&) = delete;

  uint64_t serial() const { return serial_; }

 private:
  uint64_t serial_;
  Inbox handshake_;  ///< the new child's events until its initialize answer
  std::thread thread_;
};

}  // namespace vantrel::ls
