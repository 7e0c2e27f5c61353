/*
 * Starts a replacement child and runs its initialize exchange on a thread of its own, then reports
 * a RaStarted to the given inbox, carrying the child or the spawn failure.
 */
#include "ls/ra_restart.h"

#include <utility>

#include "ls/ra.h"

namespace vantrel::ls {

// The thread uses serial_ and handshake_, which are declared before thread_, so both are built
// before the thread starts.
RaRestart::RaRestart(std::filesystem::path binary, std::filesystem::path root, json init_params,
                     base::Sender<Event> inbox, uint64_t serial)
    : serial_(serial),
      thread_([this, binary = std::move(binary), root = std::move(root), init_params = std::move(init_params),
               inbox = std::move(inbox)] {
        auto child = RaChild::spawn(binary, root, init_params, handshake_, serial_);
        if (!child) {
          inbox.send(RaStarted{serial_, nullptr, std::move(child).error()});
          return;
        }
        std::shared_ptr<RaChild> started = std::move(child).value();
        // reroute puts RaStarted at the front, so the server sees the new child before any of its
        // output still queued in handshake_.
        started->reroute(inbox, handshake_, RaStarted{serial_, started, {}});
      }) {}

RaRestart::~RaRestart() {
  // The handshake takes the end of the child's output as its failure.
  handshake_.sender().send(RaClosed{serial_});
  thread_.join();
}

}  // namespace vantrel::ls
