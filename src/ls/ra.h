// The rust-analyzer child: finding the executable, starting it, the
// initialize exchange on the editor's behalf, the thread that reads its
// output, and restarting it with a guard against crash loops. Only the main
// thread writes to the child; its reader thread posts RaMessage and, at the
// end of the child's output, RaClosed into the server's inbox.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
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

/// An open Rust document to replay to a new child: path, text, version.
using OpenDocument = std::tuple<std::filesystem::path, std::string, int32_t>;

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

  /// A new child in place of `old`, unless `old` died within the crash-loop
  /// guard; the open Rust documents are opened in it again.
  static base::Result<std::unique_ptr<RaChild>, std::string> respawn(const RaChild& old, const json& init_params,
                                                                     const std::vector<OpenDocument>& documents,
                                                                     Inbox& inbox, uint64_t serial);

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
  RaChild(std::filesystem::path binary, std::filesystem::path root, base::ChildProcess process, uint64_t serial)
      : binary_(std::move(binary)), root_(std::move(root)), process_(process), serial_(serial) {}

  std::filesystem::path binary_;
  std::filesystem::path root_;
  base::ChildProcess process_;
  uint64_t serial_;
  std::chrono::steady_clock::time_point started_at_;
  json init_result_;
};

}  // namespace vantrel::ls
