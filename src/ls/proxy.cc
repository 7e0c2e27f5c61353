#include "ls/proxy.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>

#include <fmt/format.h>

#include "engine/usage/app_sources.h"
#include "ls/convert.h"
#include "ls/disk_watch.h"
#include "ls/features/features.h"
#include "ls/features/plugin_snapshot.h"
#include "ls/protocol.h"
#include "ls/routing.h"
#include "ls/termination.h"

namespace vantrel::ls {
namespace {

std::string method_of(const json& message) {
  auto found = message.find("method");
  return found != message.end() && found->is_string() ? found->get<std::string>() : std::string();
}

const json& params_of(const json& message) {
  static const json kNull;
  auto found = message.find("params");
  return found != message.end() ? *found : kNull;
}

/// The answer to the handshake in degraded mode: the method table's
/// capabilities.
json degraded_initialize_result(bool utf16) {
  json capabilities = {{"positionEncoding", utf16 ? "utf-16" : "utf-8"}, {"textDocumentSync", 1}};
  return {{"capabilities", with_method_capabilities(std::move(capabilities))},
          {"serverInfo", {{"name", kServerName}, {"version", kServerVersion}}}};
}

/// UTF-8 columns only for an editor that offers UTF-8 and not UTF-16.
bool degraded_uses_utf16(const InitializeParams& params) {
  const auto& offered = params.position_encodings;
  bool utf8 = std::find(offered.begin(), offered.end(), "utf-8") != offered.end();
  bool utf16 = std::find(offered.begin(), offered.end(), "utf-16") != offered.end();
  return !(utf8 && !utf16);
}

json watcher_registration(bool with_child) {
  std::vector<std::string> globs = with_child ? std::vector<std::string>{"**/*.ts", "**/vantrel.toml"}
                                              : std::vector<std::string>{"**/*.rs", "**/Cargo.toml",
                                                                         "**/vantrel.toml", "**/*.ts"};
  json watchers = json::array();
  for (const auto& glob : globs) watchers.push_back({{"globPattern", glob}});
  return {{"jsonrpc", "2.0"},
          {"id", "vantrel:register-watchers"},
          {"method", "client/registerCapability"},
          {"params",
           {{"registrations",
             {{{"id", "vantrel-watched-files"},
               {"method", "workspace/didChangeWatchedFiles"},
               {"registerOptions", {{"watchers", watchers}}}}}}}}};
}

/// Whether rust-analyzer's answer `message` to `method` gets the server's
/// part added.
bool extends_answer(const Method* method, const json& message) {
  return method != nullptr && method->extend != nullptr && (!message.contains("error") || method->extends_errors);
}

/// The end of a stream that lost its framing: the reason goes to standard
/// error (the editor's window cannot be trusted to show it any more) and the
/// run fails.
base::Result<int, std::string> broken_stream(const std::string& why) {
  std::cerr << "vantrel-ls: " << why << "; closing the connection" << std::endl;
  return base::err(std::string("the editor's message stream broke off"));
}

json own_diagnostic_json(const model::Diagnostic& d, const IndexedText& text, bool utf16) {
  Range where;
  if (d.span) where = text.range(d.span->start, d.span->end, utf16);
  return {{"range", where},
          {"severity", d.severity == model::Severity::Error ? 1 : 2},
          {"code", std::string(d.code)},
          {"source", "vantrel"},
          {"message", d.message}};
}

}  // namespace

namespace {

/// The test-only stage delay from the environment; zero when unset or not
/// a number.
std::chrono::milliseconds stage_delay_from_environment() {
  const char* text = std::getenv(kStageDelayVariable);
  if (!text) return std::chrono::milliseconds(0);
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0) return std::chrono::milliseconds(0);
  return std::chrono::milliseconds(value);
}

}  // namespace

base::Result<int, std::string> run_stdio(const ServerOptions& given) {
  ServerOptions options = given;
  options.stage_delay = stage_delay_from_environment();
  // A write to a child or an editor that is gone must come back as an error,
  // not end the process.
  ::signal(SIGPIPE, SIG_IGN);
  Inbox inbox;
  // Without the handlers a SIGTERM still ends the server, only with the
  // announcement file left behind.
  std::unique_ptr<TerminationSignals> signals = TerminationSignals::install(inbox.sender());
  Transport transport(STDIN_FILENO, STDOUT_FILENO, inbox.sender());
  auto result = run(transport, inbox, options);
  transport.finish();
  return result;
}

namespace {

/// A shell's status for death by that signal: the server ends in order, but
/// its supervisor still learns why.
int exit_status_for(const Terminated& terminated) { return 128 + terminated.signal; }

/// The initialize request the server goes on with, its params read.
struct Handshake {
  json request;
  InitializeParams params;
  std::filesystem::path root;
};

/// Waits for an initialize request the server can work with; the error side
/// is how the run ends without one. Every request before it is answered, so
/// that the editor never waits on one: -32002, or -32602 for an initialize
/// whose params do not read (the editor may try again). Notifications and
/// stray answers are dropped, except "exit", which ends the run with status
/// 1, as the server was never shut down.
base::Result<Handshake, base::Result<int, std::string>> await_initialize(Transport& editor, Inbox& inbox) {
  using Ending = base::Result<int, std::string>;
  auto failed = [](const char* why) { return base::err(Ending(base::err(std::string(why)))); };
  for (;;) {
    std::optional<Event> event = inbox.recv();
    if (!event) return failed("the editor connection closed before initialize");
    if (auto* bad = std::get_if<EditorBadMessage>(&*event)) {
      editor.send(error_response(bad->id, bad->code, bad->message));
      continue;
    }
    if (auto* closed = std::get_if<EditorClosed>(&*event)) {
      if (closed->failure) return base::err(broken_stream(*closed->failure));
      return failed("the editor closed the connection before initialize");
    }
    if (auto* terminated = std::get_if<Terminated>(&*event))
      return base::err(Ending(exit_status_for(*terminated)));
    auto* message = std::get_if<EditorMessage>(&*event);
    if (!message) continue;
    json& request = message->message;
    if (!request.contains("method")) continue;  // an answer to a request never made
    std::string method = method_of(request);
    if (!request.contains("id")) {
      if (method == "exit") return base::err(Ending(1));
      continue;
    }
    const json& id = request["id"];
    if (method != "initialize") {
      editor.send(error_response(id, -32002, fmt::format("server not initialized: `{}` before `initialize`", method)));
      continue;
    }
    auto params = parse_params<InitializeParams>(params_of(request));
    if (!params) {
      editor.send(error_response(id, -32602, fmt::format("invalid initialize params: {}", params.error())));
      continue;
    }
    std::optional<std::filesystem::path> root;
    if (params->root_uri) root = uri_to_path(*params->root_uri);
    if (!root) {
      editor.send(error_response(id, -32602, "invalid initialize params: no `file:` workspace root (rootUri)"));
      continue;
    }
    return Handshake{std::move(request), std::move(*params), std::move(*root)};
  }
}

}  // namespace

base::Result<int, std::string> run(Transport& editor, Inbox& inbox, const ServerOptions& options) {
  // 1. The first usable message must be the initialize request.
  auto handshake = await_initialize(editor, inbox);
  if (!handshake) return std::move(handshake).error();
  json request = std::move(handshake->request);
  const json init_params = params_of(request);
  const InitializeParams& params = handshake->params;
  const std::filesystem::path& root = handshake->root;

  // 4. rust-analyzer, unless switched off or missing.
  std::unique_ptr<RaChild> ra;
  std::optional<std::string> spawn_failure;
  const char* env = std::getenv("VANTREL_RUST_ANALYZER");
  bool off = (env && std::string_view(env) == "off") || params.rust_analyzer_off;
  if (!off) {
    if (auto binary = resolve_binary(options.rust_analyzer)) {
      auto child = RaChild::spawn(*binary, root, init_params, inbox, 1);
      if (child) ra = std::move(child).value();
      else spawn_failure = std::move(child).error();
    }
  }

  // 5./6. The answer: rust-analyzer's own, or the degraded capabilities.
  bool utf16 = true;
  json result;
  if (ra) {
    result = ra->init_result();
    if (result.is_object()) {
      result["serverInfo"] = {{"name", kServerName}, {"version", kServerVersion}};
      result["capabilities"] =
          with_method_capabilities(result.value("capabilities", json::object()), /*standing_alone=*/true);
    }
    const json::json_pointer encoding("/capabilities/positionEncoding");
    utf16 = !(result.is_object() && result.contains(encoding) && result.at(encoding) == "utf-8");
  } else {
    utf16 = degraded_uses_utf16(params);
    result = degraded_initialize_result(utf16);
  }
  editor.send(response(request["id"], result));

  // 7. The editor's "initialized" belongs to the handshake and is not
  // forwarded; anything that arrives before it waits its turn.
  std::vector<Event> early;
  for (;;) {
    std::optional<Event> event = inbox.recv();
    if (!event) break;
    if (auto* message = std::get_if<EditorMessage>(&*event)) {
      if (method_of(message->message) == "initialized" && !message->message.contains("id")) break;
    }
    bool closed = std::holds_alternative<EditorClosed>(*event);
    early.push_back(std::move(*event));
    if (closed) break;
  }
  inbox.put_back(std::move(early));

  // 8. File watchers: the editor's, when it can register them at run time;
  // else the server watches the workspace itself, so that a checkout or a
  // build tool's edit still reaches the analysis.
  std::unique_ptr<base::FsWatcher> own_watcher;
  if (params.watched_files_dynamic) {
    editor.send(watcher_registration(ra != nullptr));
  } else if (auto watcher = watch_workspace(root, inbox.sender())) {
    own_watcher = std::move(watcher).value();
  } else {
    std::cerr << "vantrel-ls: cannot watch the workspace (" << watcher.error()
              << "); changes on disk reach the analysis only through the editor" << std::endl;
  }

  // 9./10. Without a hub the server runs on, without plugin features.
  std::unique_ptr<PluginHub> hub = PluginHub::start(root, inbox.sender());
  Proxy proxy(editor, inbox, State(root, utf16), init_params, std::move(ra), std::move(hub), options.stage_delay);
  if (spawn_failure)
    proxy.show_message(1, fmt::format("vantrel: failed to start rust-analyzer ({}); running degraded", *spawn_failure));
  proxy.refresh();
  return proxy.main_loop();
}

Proxy::Proxy(Transport& editor, Inbox& inbox, State state, json init_params, std::unique_ptr<RaChild> ra,
             std::unique_ptr<PluginHub> hub, std::chrono::milliseconds stage_delay)
    : editor_(editor), inbox_(inbox), state_(std::move(state)), init_params_(std::move(init_params)), ra_(std::move(ra)),
      hub_(std::move(hub)),
      worker_(std::make_unique<AnalysisWorker>(state_.rebuilder(), inbox_.sender(), stage_delay)),
      next_serial_(ra_ ? ra_->serial() + 1 : 1) {}

base::Result<int, std::string> Proxy::main_loop() {
  for (;;) {
    std::optional<Event> event = inbox_.recv();
    if (!event) return 0;
    if (auto* message = std::get_if<EditorMessage>(&*event)) {
      // "exit" without "shutdown" first means the editor gave up on the
      // server rather than closing it; the status tells its supervisor.
      if (on_editor_message(message->message)) {
        // No request goes unanswered, even one still waiting for a rebuild.
        answer_parked(/*all=*/true);
        return shutting_down_ ? 0 : 1;
      }
    } else if (auto* bad = std::get_if<EditorBadMessage>(&*event)) {
      editor_.send(error_response(bad->id, bad->code, bad->message));
    } else if (auto* closed = std::get_if<EditorClosed>(&*event)) {
      if (closed->failure) return broken_stream(*closed->failure);
      answer_parked(/*all=*/true);  // the editor may still read
      return 0;
    } else if (auto* ra_message = std::get_if<RaMessage>(&*event)) {
      if (ra_ && ra_message->child == ra_->serial()) {
        try {
          on_ra_message(ra_message->message);
        } catch (const std::exception& e) {
          std::cerr << "vantrel-ls: dropped a message from rust-analyzer: " << e.what() << std::endl;
        }
      }
    } else if (auto* ra_closed = std::get_if<RaClosed>(&*event)) {
      if (ra_ && ra_closed->child == ra_->serial()) on_ra_exit();
    } else if (auto* terminated = std::get_if<Terminated>(&*event)) {
      answer_parked(/*all=*/true);
      return exit_status_for(*terminated);
    } else if (auto* changed = std::get_if<DiskChanged>(&*event)) {
      on_disk_changed(*changed);
    } else if (auto* started = std::get_if<RaStarted>(&*event)) {
      on_ra_started(std::move(*started));
    } else if (auto* done = std::get_if<RebuildDone>(&*event)) {
      on_rebuild_done(std::move(*done->outcome));
    } else if (std::holds_alternative<PluginConnected>(*event)) {
      publish_snapshot();
    } else if (auto* plugin = std::get_if<PluginEvent>(&*event)) {
      on_plugin_event(*plugin);
    }
  }
}

void Proxy::on_plugin_event(const PluginEvent& event) {
  // The plugin renamed from what it saw, which the analysis of every change
  // so far includes.
  refresh();
  uint64_t serial = state_.input_serial();
  when_built([serial] { return serial; }, [this, event] { bring_rename_to_rust(event); });
}

void Proxy::bring_rename_to_rust(const PluginEvent& event) {
  try {
    std::optional<rename::RustComplement> complement = rename::rust_complement(state_, event.symbol, event.new_name);
    if (!complement) {
      std::cerr << "vantrel-ls: renaming " << event.symbol << " to `" << event.new_name
                << "` in TypeScript has no Rust side" << std::endl;
      return;
    }
    json own_edit = complement->edit;
    if (ra_ && complement->position) {
      // rust-analyzer renames every Rust use, not only the declaration; the
      // tool's own edit stays in reserve in case the child dies first.
      const auto& [path, position] = *complement->position;
      std::string id = own_request_id("rename");
      pending_renames_[id_key(json(id))] = PendingRename{event.files, std::move(own_edit)};
      write_ra({{"jsonrpc", "2.0"},
                {"id", id},
                {"method", "textDocument/rename"},
                {"params",
                 {{"textDocument", {{"uri", path_to_uri(path)}}},
                  {"position", position},
                  {"newName", complement->rust_name}}}});
      return;
    }
    apply_rust_complement(own_edit, event.files);
  } catch (const std::exception& e) {
    std::cerr << "vantrel-ls: failed to bring a TypeScript rename to Rust: " << e.what() << std::endl;
  }
}

std::string Proxy::own_request_id(const char* kind) { return fmt::format("vantrel:{}:{}", kind, ++request_counter_); }

void Proxy::on_own_rename_answer(const json& message, PendingRename rename) {
  if (message.contains("error")) {
    std::cerr << "vantrel-ls: rust-analyzer refused the Rust side of a TypeScript rename: "
              << message["error"].dump() << std::endl;
    return;
  }
  auto result = message.find("result");
  if (result == message.end() || !result->is_object()) {
    std::cerr << "vantrel-ls: rust-analyzer has no edit for the Rust side of a TypeScript rename" << std::endl;
    return;
  }
  apply_rust_complement(rename::filter_to_rust(*result), rename.files);
}

namespace {

/// Applies text edits to a file the editor does not hold open. The offsets
/// all refer to the text before any edit, so they are all converted on one
/// index of that text, and the edits go in from the end of the file
/// backwards and never move each other.
void apply_on_disk(const State& state, const std::filesystem::path& path, const std::vector<TextEdit>& edits) {
  std::optional<std::string> read = state.read_text(path);
  if (!read) return;
  const IndexedText before(std::move(*read));
  struct Replacement {
    uint32_t start, end;
    const std::string* text;
  };
  std::vector<Replacement> replacements;
  for (const TextEdit& edit : edits)
    replacements.push_back({before.offset_at(edit.range.start.line, edit.range.start.character, state.utf16()),
                            before.offset_at(edit.range.end.line, edit.range.end.character, state.utf16()),
                            &edit.new_text});
  std::stable_sort(replacements.begin(), replacements.end(),
                   [](const Replacement& a, const Replacement& b) { return a.start > b.start; });
  std::string text = before.text();
  for (const Replacement& r : replacements)
    if (r.start <= r.end && r.end <= text.size()) text.replace(r.start, r.end - r.start, *r.text);
  // Written in place, so that a symbolic link, the file's mode and its
  // other hard links stay what they were.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::cerr << "vantrel-ls: failed to write " << path.string() << std::endl;
}

}  // namespace

void Proxy::apply_rust_complement(const json& edit, const std::vector<std::string>& files) {
  std::vector<DocumentEdits> for_editor;
  std::vector<std::string> saves;
  for (DocumentEdits& document : rename::document_edits(edit)) {
    std::optional<std::filesystem::path> path = uri_to_path(document.uri);
    if (!path) continue;
    if (state_.is_open(*path)) {
      // The editor's buffer is the truth for an open file; writing the disk
      // under it would be lost or clash with the buffer.
      saves.push_back(path->string());
      for_editor.push_back(std::move(document));
    } else {
      apply_on_disk(state_, *path, document.edits);
      state_.mark_dirty(*path);
    }
  }
  if (!for_editor.empty()) {
    std::string id = own_request_id("apply");
    saves.insert(saves.end(), files.begin(), files.end());
    pending_applies_[id] = std::move(saves);
    editor_.send({{"jsonrpc", "2.0"},
                  {"id", id},
                  {"method", "workspace/applyEdit"},
                  {"params", {{"edit", {{"documentChanges", for_editor}}}}}});
  } else if (hub_) {
    hub_->request_saves(files);
  }
  state_.mark_dirty();
  refresh();
}

bool Proxy::on_editor_message(const json& message) {
  if (message.contains("method")) {
    if (message.contains("id")) {
      if (shutting_down_) {
        // After "shutdown" only "exit" means anything; the editor still
        // gets an answer, so that it never waits on a dead request.
        editor_.send(error_response(message["id"], -32600,
                                    fmt::format("Invalid Request: `{}` after shutdown", method_of(message))));
        return false;
      }
      on_editor_request(message);
      return false;
    }
    if (method_of(message) == "exit") {
      write_ra(message);
      return true;
    }
    if (shutting_down_) return false;
    try {
      on_editor_notification(message);
    } catch (const std::exception& e) {
      // One broken notification must not end the session.
      std::cerr << "vantrel-ls: failed to handle " << method_of(message) << ": " << e.what() << std::endl;
    }
    return false;
  }
  on_editor_response(message);
  return false;
}

void Proxy::on_editor_request(const json& message) {
  const json id = message["id"];
  std::string method = method_of(message);
  if (method == "shutdown") {
    shutting_down_ = true;
    answer_parked(/*all=*/true);
    write_ra({{"jsonrpc", "2.0"}, {"id", "vantrel:shutdown"}, {"method", "shutdown"}});
    editor_.send(response(id, nullptr));
    return;
  }
  if (ra_) {
    pending_[id_key(id)] = Pending{id, method, params_of(message)};
    write_ra(message);
    return;
  }
  auto answer = [this, id, method, params = params_of(message)] {
    json answer = guarded_answer([&] { return answer_degraded(method, params); });
    if (answer.contains("error")) {
      editor_.send({{"jsonrpc", "2.0"}, {"id", id}, {"error", answer["error"]}});
    } else {
      editor_.send(response(id, answer["result"]));
    }
  };
  // Only the table's methods read the analysis; the rest are refused at once.
  if (find_method(method) == nullptr) {
    answer();
    return;
  }
  when_built_for(method, params_of(message), std::move(answer));
}

uint64_t Proxy::serial_needed(const std::string& method, const json& params) const {
  // A rename's edits land in other files too, at places the analysis of
  // every file found.
  if (method == "textDocument/rename") return state_.input_serial();
  const json::json_pointer uri("/textDocument/uri");
  if (params.is_object() && params.contains(uri) && params.at(uri).is_string())
    if (auto path = uri_to_path(params.at(uri).get<std::string>())) return state_.changed_at(*path);
  return 1;  // about no document: any analysis will do
}

void Proxy::when_built(std::function<uint64_t()> needs, std::function<void()> answer) {
  uint64_t serial = needs();
  if (state_.built_through(serial)) {
    answer();
    return;
  }
  parked_.push_back({serial, std::move(needs), std::move(answer)});
  refresh();  // in case nothing asked for that rebuild yet
  keep_rebuilds_for_parked();
}

void Proxy::keep_rebuilds_for_parked() {
  uint64_t oldest = 0;
  for (const Parked& parked : parked_)
    if (oldest == 0 || parked.serial < oldest) oldest = parked.serial;
  worker_->keep_for(oldest);
}

void Proxy::when_built_for(const std::string& method, const json& params, std::function<void()> answer) {
  when_built([this, method, params] { return serial_needed(method, params); }, std::move(answer));
}

void Proxy::answer_parked(bool all) {
  std::vector<Parked> waiting;
  std::vector<Parked> queue = std::move(parked_);
  parked_.clear();
  const uint64_t inputs_before = state_.input_serial();
  for (Parked& parked : queue) {
    if (state_.input_serial() != inputs_before) parked.serial = std::max(parked.serial, parked.needs());
    if (all || state_.built_through(parked.serial)) parked.answer();
    else waiting.push_back(std::move(parked));
  }
  // Answers run above may have parked new ones; those come after.
  waiting.insert(waiting.end(), std::make_move_iterator(parked_.begin()), std::make_move_iterator(parked_.end()));
  parked_ = std::move(waiting);
  keep_rebuilds_for_parked();
}

json Proxy::answer_degraded(const std::string& method, const json& params) {
  const Method* entry = find_method(method);
  if (entry == nullptr || entry->degraded == nullptr)
    return error_answer(-32601, fmt::format("unsupported method `{}`", method));
  MethodContext context{state_, hub_.get()};
  return entry->degraded(context, params);
}

void Proxy::on_editor_notification(const json& message) {
  std::string method = method_of(message);
  const json& params = params_of(message);
  if (method == "textDocument/didOpen") {
    if (auto p = parse_params<DidOpenParams>(params)) {
      if (auto path = uri_to_path(p->text_document.uri)) {
        state_.open(*path, p->text_document.text, p->text_document.version);
        refresh();
      }
    }
  } else if (method == "textDocument/didChange") {
    if (auto p = parse_params<DidChangeParams>(params)) {
      if (auto path = uri_to_path(p->uri)) {
        if (auto text = apply_content_changes(state_, *path, p->content_changes)) {
          state_.change(*path, std::move(*text), p->version);
          refresh();
        }
      }
    }
  } else if (method == "textDocument/didClose") {
    if (auto p = parse_params<DidCloseParams>(params)) {
      if (auto path = uri_to_path(p->uri)) {
        state_.close(*path);
        refresh();
      }
    }
  } else if (method == "textDocument/didSave") {
    std::optional<std::filesystem::path> path;
    const json::json_pointer uri("/textDocument/uri");
    if (params.is_object() && params.contains(uri) && params.at(uri).is_string())
      path = uri_to_path(params.at(uri).get<std::string>());
    state_.mark_dirty(path);
    refresh();
  } else if (method == "workspace/didChangeWatchedFiles") {
    state_.mark_dirty();
    if (params.is_object() && params.contains("changes") && params["changes"].is_array())
      for (const json& change : params["changes"])
        if (change.is_object() && change.contains("uri") && change["uri"].is_string())
          if (auto path = uri_to_path(change["uri"].get<std::string>())) state_.mark_dirty(*path);
    refresh();
  }
  write_ra(message);
}

void Proxy::on_editor_response(const json& message) {
  std::string id = id_text(message.contains("id") ? message["id"] : json());
  if (!id.starts_with("vantrel")) {
    write_ra(message);  // an answer to rust-analyzer's own request
    return;
  }
  // The proxy's own requests: an applyEdit, or the watcher registration
  // (whose answer does not matter).
  auto found = pending_applies_.find(id);
  if (found == pending_applies_.end()) return;
  std::vector<std::string> files = std::move(found->second);
  pending_applies_.erase(found);
  auto result = message.find("result");
  bool applied = false;
  if (result != message.end() && result->is_object()) {
    auto flag = result->find("applied");
    applied = flag != result->end() && flag->is_boolean() && flag->get<bool>();
  }
  if (!applied) {
    std::cerr << "vantrel-ls: the editor did not apply the Rust side of a TypeScript rename" << std::endl;
    return;
  }
  if (hub_) hub_->request_saves(files);
}

void Proxy::on_ra_message(const json& message) {
  std::string method = method_of(message);
  if (!method.empty() && message.contains("id")) {
    editor_.send(message);  // rust-analyzer asks the editor; the answer comes back through on_editor_response
    return;
  }
  if (!method.empty()) {
    if (method != "textDocument/publishDiagnostics") {
      editor_.send(message);
      return;
    }
    const json& params = params_of(message);
    std::string uri = params.contains("uri") && params["uri"].is_string() ? params["uri"].get<std::string>() : "";
    std::vector<json> list;
    if (params.contains("diagnostics") && params["diagnostics"].is_array())
      list = params["diagnostics"].get<std::vector<json>>();
    if (list.empty()) ra_diagnostics_.erase(uri);
    else ra_diagnostics_[uri] = std::move(list);
    std::optional<json> version;
    if (params.contains("version")) version = params["version"];
    editor_.send(notification("textDocument/publishDiagnostics", merged_params(uri, version)));
    return;
  }
  if (!message.contains("id")) return;
  auto found = pending_.find(id_key(message["id"]));
  if (found == pending_.end()) {
    if (auto own = pending_renames_.find(id_key(message["id"])); own != pending_renames_.end()) {
      PendingRename rename = std::move(own->second);
      pending_renames_.erase(own);
      on_own_rename_answer(message, std::move(rename));
    }
    return;  // answers to vantrel:init after a timeout, vantrel:shutdown, unknown ids
  }
  Pending pending = std::move(found->second);
  pending_.erase(found);
  if (!extends_answer(find_method(pending.method), message)) {
    editor_.send(message);
    return;
  }
  json params = pending.params;
  when_built_for(pending.method, params,
                 [this, pending = std::move(pending), message] { send_extended(pending, message); });
}

void Proxy::send_extended(const Pending& pending, const json& message) {
  json answer = message;
  try {
    MethodContext context{state_, hub_.get()};
    answer = find_method(pending.method)->extend(context, pending.params, message);
  } catch (const std::exception& e) {
    // rust-analyzer's own answer still reaches the editor.
    answer = message;
    std::cerr << "vantrel-ls: failed to extend rust-analyzer's answer to " << pending.method << ": " << e.what()
              << std::endl;
  }
  // The editor's id, whatever the child made of it.
  answer["id"] = pending.id;
  editor_.send(answer);
}

void Proxy::on_ra_exit() {
  if (!ra_) return;
  std::shared_ptr<RaChild> old = std::move(ra_);
  // Renames the dead child will never answer: the tool's own Rust edit
  // stands in, so the Rust side does not stay behind the TypeScript one.
  std::map<std::string, PendingRename> orphaned = std::move(pending_renames_);
  pending_renames_.clear();
  if (!shutting_down_) restart_after_exit(std::move(old));
  for (auto& [key, rename] : orphaned) apply_rust_complement(rename.fallback, rename.files);
}

void Proxy::restart_after_exit(std::shared_ptr<RaChild> old) {
  for (auto& [key, pending] : pending_)
    editor_.send(error_response(pending.id, -32603, "rust-analyzer exited; retry shortly"));
  pending_.clear();
  auto allowed = old->may_respawn();
  std::filesystem::path binary = old->binary();
  std::filesystem::path root = old->root();
  old.reset();  // killed and reaped
  if (!allowed) {
    show_message(1, fmt::format("vantrel: rust-analyzer unavailable ({}); running degraded", allowed.error()));
    return;
  }
  // Until the new child answers its initialize request the proxy answers
  // degraded, and the documents the editor opens or changes meanwhile reach
  // the child when it is shown every open Rust document.
  restart_ = std::make_unique<RaRestart>(binary, root, init_params_, inbox_.sender(), next_serial_++);
}

void Proxy::on_ra_started(RaStarted started) {
  if (!restart_ || started.child != restart_->serial()) return;
  restart_.reset();  // its thread ended with this event
  if (!started.ra) {
    show_message(1, fmt::format("vantrel: rust-analyzer unavailable ({}); running degraded", started.failure));
    return;
  }
  ra_ = std::move(started.ra);
  for (const auto& [path, version] : state_.open_docs()) {
    if (path.extension() != ".rs") continue;
    std::optional<std::string> text = state_.read_text(path);
    if (!text) continue;
    write_ra({{"jsonrpc", "2.0"},
              {"method", "textDocument/didOpen"},
              {"params",
               {{"textDocument",
                 {{"uri", path_to_uri(path)}, {"languageId", "rust"}, {"version", version}, {"text", *text}}}}}});
    if (!ra_) return;  // the new child is gone already
  }
  show_message(2, "vantrel: rust-analyzer crashed and was restarted");
}

void Proxy::show_message(int type, const std::string& text) {
  editor_.send(notification("window/showMessage", {{"type", type}, {"message", text}}));
}

json Proxy::merged_params(const std::string& uri, std::optional<json> version) const {
  json diagnostics = json::array();
  if (auto found = ra_diagnostics_.find(uri); found != ra_diagnostics_.end())
    for (const json& d : found->second) diagnostics.push_back(d);
  if (auto found = own_diagnostics_.find(uri); found != own_diagnostics_.end())
    for (const json& d : found->second) diagnostics.push_back(d);
  json params = {{"uri", uri}, {"diagnostics", std::move(diagnostics)}};
  if (version) params["version"] = *version;
  return params;
}

void Proxy::on_disk_changed(const DiskChanged& changed) {
  bool any = changed.lost;
  if (changed.lost) state_.mark_dirty();
  for (const std::filesystem::path& path : changed.paths) {
    // The editor's buffer is what the analysis reads of an open file, and
    // the generated packages are the analysis's own writes.
    if (state_.is_open(path)) continue;
    bool generated = false;
    for (const engine::PackageConfig& package : state_.config().packages)
      if (engine::usage::lies_under(path, state_.root() / state_.config().package_dir(package.ts))) generated = true;
    if (generated) continue;
    state_.mark_dirty(path);
    any = true;
  }
  if (any) refresh();
}

void Proxy::refresh() {
  if (state_.dirty()) worker_->request(state_.take_input());
}

void Proxy::on_rebuild_done(RebuildOutcome outcome) {
  std::optional<Snapshot> retired;
  PublishList groups = state_.install(std::move(outcome), &retired);
  if (retired) worker_->retire(std::move(*retired));
  for (const auto& [path, diagnostics] : groups) {
    IndexedText text(state_.read_text(path).value_or(""));
    std::vector<json> list;
    for (const auto& d : diagnostics) list.push_back(own_diagnostic_json(d, text, state_.utf16()));
    std::string uri = path_to_uri(path);
    if (list.empty()) own_diagnostics_.erase(uri);
    else own_diagnostics_[uri] = std::move(list);
    editor_.send(notification("textDocument/publishDiagnostics", merged_params(uri, std::nullopt)));
  }
  publish_snapshot();
  answer_parked(/*all=*/false);
}

void Proxy::publish_snapshot() {
  if (!hub_ || state_.generation() == published_generation_) return;
  // Without a plugin to hear it, a snapshot would only cost time and memory
  // on every rebuild; the stale one is dropped and the next plugin to connect
  // asks for a fresh one.
  if (!hub_->has_plugin_session()) {
    hub_->clear_snapshot();
    return;
  }
  if (auto snapshot = plugin_snapshot(state_)) {
    hub_->set_snapshot(*snapshot);
    published_generation_ = state_.generation();
  }
}

void Proxy::write_ra(const json& message) {
  if (!ra_) return;
  if (!ra_->write(message)) on_ra_exit();
}

}  // namespace vantrel::ls
