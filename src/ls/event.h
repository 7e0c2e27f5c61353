// What the language server's main thread waits for. Every producer (the
// editor transport's reader thread, each rust-analyzer reader thread, the
// analysis worker, the rust-analyzer starter and the plugin hub's session
// threads, and the workspace watcher when the server watches files itself)
// sends into one mailbox, so the main loop waits on a single channel and
// still handles exactly one event at a time, in arrival order.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/channel.h"

namespace vantrel::ls {

using json = nlohmann::json;

/// A well-formed JSON-RPC message from the editor (a JSON object).
struct EditorMessage {
  json message;
};

/// A frame from the editor that arrived whole but cannot be handled as a
/// message; the stream is still in step, so it is answered with an error
/// response and the connection goes on.
struct EditorBadMessage {
  int code = -32700;
  std::string message;
  json id;  ///< null unless the frame carried a usable id
};

/// The editor's stream ended: cleanly between messages (no failure), or in a
/// way that lost the framing (the failure text).
struct EditorClosed {
  std::optional<std::string> failure;
};

/// A message that rust-analyzer child number `child` wrote.
struct RaMessage {
  uint64_t child = 0;
  json message;
};

/// Child number `child` closed its output (exited, or broke its framing).
struct RaClosed {
  uint64_t child = 0;
};

/// The TypeScript plugin renamed a generated item in application code
/// ("renameLanded"); the Rust side follows. `files` are the TypeScript files
/// the editor side is asked to save once the Rust edit is in place.
struct PluginEvent {
  std::string symbol;
  std::string new_name;
  std::vector<std::string> files;
};

/// A TypeScript plugin connected while the hub held no current snapshot:
/// the proxy builds one now. Snapshots are built only while a plugin listens,
/// because building one for a large workspace costs as much as a rebuild.
struct PluginConnected {};

/// The process received SIGTERM, SIGINT or SIGHUP: the server ends as after
/// "exit", so that the hub withdraws its announcement and the child goes.
struct Terminated {
  int signal = 0;
};

/// The server's own watcher saw files change on disk (an editor that cannot
/// register file watchers never tells it). `lost` when the watcher may have
/// missed changes, so that everything must be read again.
struct DiskChanged {
  std::vector<std::filesystem::path> paths;
  bool lost = false;
};

struct RebuildOutcome;
class RaChild;

/// A rust-analyzer child started in place of one that died, off the main
/// loop: the running child `ra` (its initialize exchange done), or why there
/// is none.
struct RaStarted {
  uint64_t child = 0;
  std::shared_ptr<RaChild> ra;
  std::string failure;
};

/// The analysis worker finished a rebuild; the main thread installs it.
/// Shared, so that the event stays copyable while the outcome is not.
struct RebuildDone {
  std::shared_ptr<RebuildOutcome> outcome;
};

using Event = std::variant<EditorMessage, EditorBadMessage, EditorClosed, RaMessage, RaClosed, PluginEvent,
                           PluginConnected, Terminated, RebuildDone, RaStarted, DiskChanged>;

/// The main thread's receiving side of the mailbox, with events set aside
/// while it waited for something particular (a child's initialize answer):
/// those come out first, in their order, before anything newer.
class Inbox {
 public:
  Inbox() : Inbox(base::channel<Event>()) {}

  /// A producer handle for another thread.
  base::Sender<Event> sender() const { return sender_; }

  /// The next event, set-aside events first. The inbox keeps a producer
  /// handle of its own, so the channel never closes: producers announce their
  /// end with EditorClosed and RaClosed.
  std::optional<Event> recv() {
    return next_or([this] { return receiver_.recv(); });
  }

  /// The next event if one is waiting, without waiting.
  std::optional<Event> try_recv() {
    return next_or([this] { return receiver_.try_recv(); });
  }

  /// Puts `events` back in front of everything else, in their order.
  void put_back(std::vector<Event> events) {
    for (auto it = events.rbegin(); it != events.rend(); ++it) deferred_.push_front(std::move(*it));
  }

  /// Waits until `deadline` for an event that `wanted` accepts, setting every
  /// other event aside for `recv`. Nothing on timeout or a closed channel.
  template <class Pred>
  std::optional<Event> recv_matching(std::chrono::steady_clock::time_point deadline, Pred wanted) {
    for (;;) {
      auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) return std::nullopt;
      auto next = receiver_.recv_for(left);
      if (!next) return std::nullopt;
      Event event = std::move(next).value();
      if (wanted(event)) return event;
      deferred_.push_back(std::move(event));
    }
  }

 private:
  /// The first event set aside, else what `receive` gets from the channel.
  template <class Receive>
  std::optional<Event> next_or(Receive receive) {
    if (!deferred_.empty()) {
      Event event = std::move(deferred_.front());
      deferred_.pop_front();
      return event;
    }
    auto next = receive();
    if (!next) return std::nullopt;
    return std::move(next).value();
  }

  explicit Inbox(std::pair<base::Sender<Event>, base::Receiver<Event>> ends)
      : sender_(std::move(ends.first)), receiver_(std::move(ends.second)) {}

  base::Sender<Event> sender_;
  base::Receiver<Event> receiver_;
  std::deque<Event> deferred_;
};

}  // namespace vantrel::ls
