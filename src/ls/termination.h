// SIGTERM, SIGINT and SIGHUP as events. An editor that goes away, a terminal
// that closes or a supervisor that stops the server sends one of them; the
// server must then end as after "exit", withdrawing its announcement file,
// rather than die and leave a stale ls.json behind for plugins to try.
//
// A signal handler may call almost nothing, so it only writes the signal's
// number to a pipe; a thread of this object reads the pipe and posts a
// Terminated event, and the main loop does the rest on its own thread.
#pragma once

#include <memory>
#include <thread>

#include "base/channel.h"
#include "ls/event.h"

namespace vantrel::ls {

class TerminationSignals {
 public:
  /// Installs the handlers and starts the thread; nothing when the pipe or
  /// the thread cannot be made (the signals then keep their default action).
  /// One at a time per process: the handlers share one pipe.
  static std::unique_ptr<TerminationSignals> install(base::Sender<Event> events);

  /// Restores the default actions, then stops and joins the thread.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  TerminationSignals(int read_fd, int write_fd, std::thread reader)
      : read_fd_(read_fd), write_fd_(write_fd), reader_(std::move(reader)) {}

  int read_fd_;
  int write_fd_;
  std::thread reader_;
};

}  // namespace vantrel::ls
