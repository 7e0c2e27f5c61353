// The language server's core: the initialize handshake, the main loop and
// the routing of every message between the editor, rust-analyzer and the
// analysis. With a rust-analyzer child the editor's traffic goes to it and
// its answers come back, some of them extended; without one ("degraded") the
// proxy answers the cross-language requests itself and rejects the rest.
// Everything here runs on the main thread; other threads only produce events.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/result.h"
#include "ls/event.h"
#include "ls/plugin.h"
#include "ls/protocol.h"
#include "ls/ra.h"
#include "ls/state.h"
#include "ls/transport.h"

namespace vantrel::ls {

inline constexpr const char* kServerName = "vantrel-ls";
inline constexpr const char* kServerVersion = "0.0.11";

struct ServerOptions {
  std::optional<std::string> rust_analyzer;  ///< the `--rust-analyzer` option
};

/// Serves the editor on standard input/output until it says "exit" or closes
/// the connection. The value is the exit status: 0 after "shutdown" and
/// "exit" or a clean end of input, 1 for an "exit" without "shutdown". The
/// failure is a text for the command line to print.
base::Result<int, std::string> run_stdio(const ServerOptions& options);

/// Serves one editor connection whose messages arrive in `inbox`.
base::Result<int, std::string> run(Transport& editor, Inbox& inbox, const ServerOptions& options);

/// An editor request the proxy forwarded and not yet saw answered.
struct Pending {
  json id;  ///< the editor's own id
  std::string method;
  json params;
};

/// A rename the proxy asked rust-analyzer for, on behalf of the plugin.
struct PendingRename {
  std::vector<std::string> files;  ///< to save in the editor once the Rust side is in place
  json fallback;  ///< the tool's own Rust edit, applied if the child dies before answering
};

class Proxy {
 public:
  Proxy(Transport& editor, Inbox& inbox, State state, json init_params, std::unique_ptr<RaChild> ra,
        std::unique_ptr<PluginHub> hub = nullptr);

  /// Handles events until the editor says "exit" or goes away; the exit
  /// status (see run_stdio). The failure is a broken editor stream.
  base::Result<int, std::string> main_loop();

  /// Handles one editor message; true when it was "exit".
  bool on_editor_message(const json& message);
  /// The child is gone (its output closed or a write failed).
  void on_ra_exit();
  void show_message(int type, const std::string& text);
  /// The params of a publishDiagnostics for `uri`: rust-analyzer's list
  /// followed by the tool's.
  json merged_params(const std::string& uri, std::optional<json> version) const;
  /// Rebuilds the analysis if needed and publishes what changed.
  void refresh();
  /// Sends the plugins a snapshot of the current analysis, when one listens
  /// and the last one sent is older.
  void publish_snapshot();
  /// A rename landed on the TypeScript side: brings the Rust side along.
  void on_plugin_event(const PluginEvent& event);
  /// Applies the Rust side of a TypeScript rename: closed files are edited
  /// on disk, open ones through the editor ("workspace/applyEdit"); `files`
  /// are saved once the edits are in place. Then the analysis is rebuilt.
  void apply_rust_complement(const json& edit, const std::vector<std::string>& files);

 private:
  void on_editor_request(const json& message);
  void on_editor_notification(const json& message);
  void on_editor_response(const json& message);
  void on_ra_message(const json& message);
  /// Answers a request in degraded mode.
  json answer_degraded(const std::string& method, const json& params);
  /// Writes to the child; a failure is the child's exit.
  void write_ra(const json& message);
  /// Starts a new child in place of `old`, or stays degraded.
  void restart_after_exit(std::unique_ptr<RaChild> old);
  /// The server's own places to add to rust-analyzer's definition or
  /// references answer.
  std::vector<Location> own_locations(const Pending& pending);
  /// rust-analyzer answered a rename the proxy asked for.
  void on_own_rename_answer(const json& message, PendingRename rename);
  /// The next id of a request the proxy makes itself: "vantrel:{kind}:{n}".
  std::string own_request_id(const char* kind);

  Transport& editor_;
  Inbox& inbox_;
  State state_;
  json init_params_;
  std::unique_ptr<RaChild> ra_;
  std::unique_ptr<PluginHub> hub_;  ///< null when the hub could not start
  uint64_t published_generation_ = 0;  ///< the State generation last sent to the hub
  uint64_t next_serial_;
  std::map<std::string, Pending> pending_;  // keyed by id_key
  std::map<std::string, std::vector<json>> ra_diagnostics_;
  std::map<std::string, std::vector<json>> own_diagnostics_;
  bool shutting_down_ = false;
  uint64_t request_counter_ = 0;  ///< numbers the proxy's own rename and applyEdit ids
  std::map<std::string, PendingRename> pending_renames_;  // keyed by id_key
  /// "workspace/applyEdit" requests to the editor not yet answered: the
  /// files to save once it reports them applied. Keyed by id text.
  std::map<std::string, std::vector<std::string>> pending_applies_;
};

}  // namespace vantrel::ls
