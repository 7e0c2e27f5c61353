// The rust-analyzer child: finding the executable, starting it, the
// initialize exchange on the editor's behalf, the thread that reads its
// output, and the guard against crash loops. Only the main thread writes to
// the child once it runs; its reader thread posts RaMessage and, at the end
// of the child's output, RaClosed into an inbox: the one the initialize
// exchange runs on, then (after `reroute`) the server's.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/process.h"
#include "base/result.h"
#include "ls/event.h"

namespace vantrel::ls {

/// How long the child has to answer the initialize request.
inline constexpr std::chrono::seconds kInitializeDeadline{60};
/// A child that ran fewer whole seconds than this is not restarted.
inline constexpr std::chrono::seconds kCrashLoopGuard{10};

/// The executable to wrap: VANTREL_RUST_ANALYZER ("off" for none), else the
/// `--rust-analyzer` option, else "rust-analyzer" on PATH, else what
/// `rustup which rust-analyzer` names.
std::optional<std::filesystem::path> resolve_binary(const std::optional<std::string>& option);

/// Where a child's reader thread posts; switched over once by `reroute`.
struct RaRoute {
  explicit RaRoute(base::Sender<Event> to) : inbox(std::move(to)) {}
  std::mutex mutex;
  base::Sender<Event> inbox;
};

class RaChild {
 public:
  /// Starts `binary` in `root`, sends it the editor's initialize params (with
  /// this process's id) and waits up to kInitializeDeadline for its answer,
  /// answering its requests meanwhile; events for others wait in `inbox`.
  /// `serial` tags this child's events.
  static base::Result<std::unique_ptr<RaChild>, std::string> spawn(const std::filesystem::path& binary,
                                                                   const std::filesystem::path& root,
                                                                   const json& init_params, Inbox& inbox,
                                                                   uint64_t serial);

  /// Whether a new child may take the place of this one once it died: not
  /// when it ran for less than the crash-loop guard (the failure).
  base::Result<base::Unit, std::string> may_respawn() const;

  /// Hands the child's output from now on to `inbox`: `first` goes there
  /// ahead of everything, then what is still queued in `from` (the inbox
  /// the child was spawned on), then whatever the child writes next.
  void reroute(const base::Sender<Event>& inbox, Inbox& from, Event first);

  const std::filesystem::path& binary() const { return binary_; }
  const std::filesystem::path& root() const { return root_; }

  /// Kills and reaps the process.
  ~RaChild();
  RaChild(const RaChild&) = delete;
  RaChild& operator=(const RaChild&) = delete;

  /// Frames and writes one message; the failure is
  /// "rust-analyzer write failed: {}".
  base::Result<base::Unit, std::string> write(const json& message);

  uint64_t serial() const { return serial_; }
  pid_t pid() const { return process_.pid; }
  const json& init_result() const { return init_result_; }

 private:
  RaChild(std::filesystem::path binary, std::filesystem::path root, base::ChildProcess process, uint64_t serial,
          std::shared_ptr<RaRoute> route)
      : binary_(std::move(binary)), root_(std::move(root)), process_(process), serial_(serial), route_(std::move(route)) {}

  std::filesystem::path binary_;
  std::filesystem::path root_;
  base::ChildProcess process_;
  uint64_t serial_;
  std::chrono::steady_clock::time_point started_at_;
  json init_result_;
  std::shared_ptr<RaRoute> route_;  ///< shared with the reader thread
};

}  // namespace vantrel::ls
