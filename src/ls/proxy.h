// The language server's core: the initialize handshake, the main loop and
// the routing of every message between the editor, rust-analyzer and the
// analysis. With a rust-analyzer child the editor's traffic goes to it and
// its answers come back, some of them extended; without one ("degraded") the
// proxy answers the cross-language requests itself and rejects the rest.
// Everything here runs on the main thread, which never waits on analysis:
// rebuilds run on the analysis worker, and an answer that needs the analysis
// of a document's latest version waits, parked, for the rebuild that
// includes it while the loop goes on. Other threads only produce events.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/result.h"
#include "ls/analysis_worker.h"
#include "ls/event.h"
#include "ls/plugin.h"
#include "ls/protocol.h"
#include "ls/ra.h"
#include "ls/ra_restart.h"
#include "ls/state.h"
#include "ls/transport.h"

namespace vantrel::ls {

inline constexpr const char* kServerName = "vantrel-ls";
inline constexpr const char* kServerVersion = "0.0.11";

struct ServerOptions {
  std::optional<std::string> rust_analyzer;  ///< the `--rust-analyzer` option
  /// How long every rebuild stage is held back; tests only (see
  /// kStageDelayVariable, which run_stdio reads).
  std::chrono::milliseconds stage_delay{0};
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

/// An answer that waits for the analysis to include every input change up
/// to `serial`. `needs` gives the serial it needs now: asked again when an
/// answer parked before it changed the inputs (the Rust side of a plugin
/// rename written to disk), since the later request must see that change.
struct Parked {
  uint64_t serial = 0;
  std::function<uint64_t()> needs;
  std::function<void()> answer;
};

/// A rename the proxy asked rust-analyzer for, on behalf of the plugin.
struct PendingRename {
  std::vector<std::string> files;  ///< to save in the editor once the Rust side is in place
  json fallback;  ///< the tool's own Rust edit, applied if the child dies before answering
};

class Proxy {
 public:
  Proxy(Transport& editor, Inbox& inbox, State state, json init_params, std::unique_ptr<RaChild> ra,
        std::unique_ptr<PluginHub> hub = nullptr, std::chrono::milliseconds stage_delay = {});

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
  /// Asks the analysis worker for a rebuild when the inputs changed since
  /// the last request; returns at once.
  void refresh();
  /// Files changed on disk, as the server's own watcher saw them.
  void on_disk_changed(const DiskChanged& changed);
  /// Installs a finished rebuild, publishes what changed and sends the
  /// parked answers it makes possible.
  void on_rebuild_done(RebuildOutcome outcome);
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
  /// Sends rust-analyzer's answer to `pending` with the tool's part added.
  void send_extended(const Pending& pending, const json& message);
  /// Brings a TypeScript rename's Rust side along, from the analysis of
  /// every change so far.
  void bring_rename_to_rust(const PluginEvent& event);
  /// Answers a request in degraded mode.
  json answer_degraded(const std::string& method, const json& params);
  /// Runs `answer` once the analysis includes the input serial `needs`
  /// gives: now, or parked until the rebuild that does.
  void when_built(std::function<uint64_t()> needs, std::function<void()> answer);
  /// when_built for a request's answer: the serial `serial_needed` gives.
  void when_built_for(const std::string& method, const json& params, std::function<void()> answer);
  /// Runs the parked answers whose serial the analysis has reached, or all
  /// of them (on shutdown: the editor gets an answer from what there is).
  void answer_parked(bool all);
  /// Tells the worker to let a running rebuild finish that the oldest
  /// parked answer waits for.
  void keep_rebuilds_for_parked();
  /// The input serial an answer to `method` about `params` needs.
  uint64_t serial_needed(const std::string& method, const json& params) const;
  /// Writes to the child; a failure is the child's exit.
  void write_ra(const json& message);
  /// Starts a new child in place of `old` off the main loop, or stays
  /// degraded.
  void restart_after_exit(std::shared_ptr<RaChild> old);
  /// The restart finished: the new child takes over and is shown the open
  /// Rust documents, or the proxy stays degraded.
  void on_ra_started(RaStarted started);
  /// rust-analyzer answered a rename the proxy asked for.
  void on_own_rename_answer(const json& message, PendingRename rename);
  /// The next id of a request the proxy makes itself: "vantrel:{kind}:{n}".
  std::string own_request_id(const char* kind);

  Transport& editor_;
  Inbox& inbox_;
  State state_;
  json init_params_;
  std::shared_ptr<RaChild> ra_;  ///< null while degraded or restarting
  std::unique_ptr<PluginHub> hub_;  ///< null when the hub could not start
  std::unique_ptr<AnalysisWorker> worker_;
  std::vector<Parked> parked_;  ///< in arrival order
  std::unique_ptr<RaRestart> restart_;  ///< a restart under way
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
