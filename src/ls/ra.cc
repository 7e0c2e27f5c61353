/*
 * Finds, starts and talks to the rust-analyzer child. resolve_binary picks the executable from an
 * environment variable, the option, PATH and finally rustup. spawn starts the process and a
 * detached reader thread that posts the child's messages, tagged with its serial, to an inbox
 * through a shared route. It then runs the initialize handshake on the calling thread, answering
 * the child's own requests until the initialize answer arrives. reroute later moves that route to
 * another inbox, carrying over the events the handshake left, and the destructor kills and reaps
 * the process.
 */
#include "ls/ra.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include <fmt/format.h>

#include "base/utf8.h"
#include "ls/convert.h"
#include "ls/transport.h"

namespace vantrel::ls {
namespace {

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool regular_file_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

/// The executable's path according to `rustup which rust-analyzer`.
std::optional<std::filesystem::path> ask_rustup() {
  const char* path_var = std::getenv("PATH");
  if (!path_var) return std::nullopt;
  std::optional<std::filesystem::path> rustup;
  std::string_view dirs(path_var);
  // Walks the colon-separated PATH entries in order, skipping empty ones, and stops at the first
  // directory holding a regular file named rustup; "/a::/b" checks /a, then /b.
  while (!rustup) {
    size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    if (!dir.empty() && regular_file_exists(std::filesystem::path(dir) / "rustup"))
      rustup = std::filesystem::path(dir) / "rustup";
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  if (!rustup) return std::nullopt;
  auto child = base::spawn_piped({rustup->string(), "which", "rust-analyzer"}, "");
  if (!child) return std::nullopt;
  ::close(child->stdin_fd);
  child->stdin_fd = -1;
  std::string out = base::read_all_bounded(child->stdout_fd, 64 * 1024);
  // Reaps the process; a nonzero exit or output that is not UTF-8 gives no path.
  if (base::wait_for_exit(*child) != 0 || !base::valid_utf8(out)) return std::nullopt;
  size_t first = out.find_first_not_of(" \t\r\n");
  size_t last = out.find_last_not_of(" \t\r\n");
  // Surrounding whitespace is trimmed, so "  /x/rust-analyzer\n" becomes "/x/rust-analyzer";
  // output that is all whitespace gives no path.
  if (first == std::string::npos) return std::nullopt;
  std::filesystem::path path(out.substr(first, last - first + 1));
  if (!regular_file_exists(path)) return std::nullopt;
  return path;
}

/// Starts the thread that turns the child's output into events. It owns the
/// read end of the pipe and ends by itself when the child's output closes.
void start_reader(int fd, std::shared_ptr<RaRoute> route, uint64_t serial) {
  std::thread([fd, route = std::move(route), serial] {
    // Sent under the route's lock, so that a reroute never lets a later
    // message overtake an earlier one.
    auto post = [&route](Event event) {
      std::lock_guard lock(route->mutex);
      return route->inbox.send(std::move(event));
    };
    // Reads are retried on EINTR; any other error or end of input goes back to FrameReader
    // unchanged.
    FrameReader frames([fd](char* buffer, size_t size) -> ptrdiff_t {
      for (;;) {
        ssize_t n = ::read(fd, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        return n;
      }
    });
    for (;;) {
      auto body = frames.next();
      // Ends on a read failure or when the stream ends without a frame.
      if (!body || !body.value()) break;
      json message = json::parse(**body, nullptr, /*allow_exceptions=*/false);
      if (message.is_discarded() || !message.is_object()) break;  // the child's framing is broken
      // A refused send, such as a closed inbox, also ends the loop.
      if (!post(RaMessage{serial, std::move(message)})) break;
    }
    ::close(fd);
    // RaClosed follows every way out of the loop, after the read end is closed.
    post(RaClosed{serial});
  }).detach();
}

// Only RaMessage and RaClosed carry a child serial; every other event is left for the handshake's
// caller.
bool belongs_to(const Event& event, uint64_t serial) {
  if (const auto* m = std::get_if<RaMessage>(&event)) return m->child == serial;
  if (const auto* c = std::get_if<RaClosed>(&event)) return c->child == serial;
  return false;
}

}  // namespace

// The variable wins over everything, and "off" disables the child with no further lookup; neither
// its path nor the option's is checked for existence. Otherwise each PATH directory is tried for
// rust-analyzer, then rust-analyzer.exe, before asking rustup.
std::optional<std::filesystem::path> resolve_binary(const std::optional<std::string>& option) {
  if (const char* env = std::getenv("VANTREL_RUST_ANALYZER")) {
    if (std::string_view(env) == "off") return std::nullopt;
    return std::filesystem::path(env);
  }
  if (option) return std::filesystem::path(*option);
  if (const char* path_var = std::getenv("PATH")) {
    std::string_view dirs(path_var);
    for (;;) {
      size_t colon = dirs.find(':');
      std::string_view dir = dirs.substr(0, colon);
      if (!dir.empty()) {
        std::filesystem::path base(dir);
        if (regular_file_exists(base / "rust-analyzer")) return base / "rust-analyzer";
        if (regular_file_exists(base / "rust-analyzer.exe")) return base / "rust-analyzer.exe";
      }
      if (colon == std::string_view::npos) break;
      dirs.remove_prefix(colon + 1);
    }
  }
  return ask_rustup();
}

base::Result<std::unique_ptr<RaChild>, std::string> RaChild::spawn(const std::filesystem::path& binary,
                                                                   const std::filesystem::path& root,
                                                                   const json& init_params, Inbox& inbox,
                                                                   uint64_t serial) {
  auto process = base::spawn_piped({binary.string()}, root);
  if (!process) return base::err(fmt::format("failed to spawn `{}`: {}", binary.string(), process.error()));
  // From here on the child is killed and reaped on every failure path: the
  // RaChild owns it.
  auto route = std::make_shared<RaRoute>(inbox.sender());
  // The RaChild is built before the descriptor checks so that its destructor kills and reaps the
  // process on those failures too.
  std::unique_ptr<RaChild> child(new RaChild(binary, root, *process, serial, route));
  if (process->stdin_fd < 0) return base::err(std::string("rust-analyzer stdin unavailable"));
  if (process->stdout_fd < 0) return base::err(std::string("rust-analyzer stdout unavailable"));
  // The reader starts before initialize is written, so the answer cannot arrive unread.
  start_reader(process->stdout_fd, route, serial);
  child->started_at_ = std::chrono::steady_clock::now();

  json params = init_params;
  // processId is set to this server's pid, and only when the params are an object.
  if (params.is_object()) params["processId"] = static_cast<int64_t>(::getpid());
  auto written = child->write({{"jsonrpc", "2.0"}, {"id", "vantrel:init"}, {"method", "initialize"}, {"params", params}});
  if (!written) return base::err(std::move(written).error());
  auto deadline = std::chrono::steady_clock::now() + kInitializeDeadline;
  std::string timeout = fmt::format("rust-analyzer did not answer within {}s", kInitializeDeadline.count());
  for (;;) {
    // Waits only for this child's events; a timeout and the child's end both give the same timeout
    // text.
    auto event = inbox.recv_matching(deadline, [serial](const Event& e) { return belongs_to(e, serial); });
    if (!event || std::holds_alternative<RaClosed>(*event)) return base::err(timeout);
    const json& message = std::get<RaMessage>(*event).message;
    bool has_id = message.contains("id");
    if (message.contains("method") && has_id) {
      json result = nullptr;
      if (message["method"] == "workspace/configuration") {
        const json::json_pointer items("/params/items");
        // The child's requests are answered with null, except workspace/configuration, which gets
        // one null per item; three items give [null, null, null], and missing items give a single
        // null.
        size_t count = message.contains(items) && message.at(items).is_array() ? message.at(items).size() : 1;
        result = json::array();
        for (size_t i = 0; i < count; ++i) result.push_back(nullptr);
      }
      auto answered = child->write({{"jsonrpc", "2.0"}, {"id", message["id"]}, {"result", result}});
      if (!answered) return base::err(std::move(answered).error());
      continue;
    }
    // Notifications and answers to other ids are skipped.
    if (!has_id || message["id"] != "vantrel:init") continue;
    if (message.contains("error")) {
      const json& error = message["error"];
      // Uses the error's message when it is a string, else the whole error as JSON text.
      std::string text = error.is_object() && error.contains("message") && error["message"].is_string()
                             ? error["message"].get<std::string>()
                             : error.dump();
      return base::err(fmt::format("rust-analyzer initialize failed: {}", text));
    }
    // A missing result is stored as null.
    child->init_result_ = message.contains("result") ? message["result"] : json(nullptr);
    break;
  }
  auto initialized = child->write({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
  if (!initialized) return base::err(std::move(initialized).error());
  return child;
}

base::Result<base::Unit, std::string> RaChild::may_respawn() const {
  // Elapsed time is truncated to whole seconds before the comparison with kCrashLoopGuard.
  auto ran = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_at_);
  if (ran < kCrashLoopGuard) return base::err(std::string("rust-analyzer is crash-looping; not respawning yet"));
  return base::Unit{};
}

void RaChild::reroute(const base::Sender<Event>& inbox, Inbox& from, Event first) {
  // Holding the route's lock blocks the reader's posts, so no child message can land between the
  // queued events and the switch.
  std::lock_guard lock(route_->mutex);
  // What the handshake left is taken before `first` is posted: once the
  // server has `first` it may post to `from` itself (a finished restart
  // closes its handshake), and that close must never reach the server as
  // the new child's end.
  std::vector<Event> queued;
  while (std::optional<Event> event = from.try_recv()) queued.push_back(std::move(*event));
  inbox.send(std::move(first));
  for (Event& event : queued) inbox.send(std::move(event));
  // The route is switched last, still under the lock, so the reader's next post follows everything
  // moved here.
  route_->inbox = inbox;
}

RaChild::~RaChild() { base::kill_and_reap(process_); }

base::Result<base::Unit, std::string> RaChild::write(const json& message) {
  // The replace handler substitutes invalid UTF-8 in strings instead of throwing during dump.
  std::string frame = encode_frame(message.dump(-1, ' ', false, json::error_handler_t::replace));
  auto written = base::write_all(process_.stdin_fd, frame);
  if (!written) return base::err(fmt::format("rust-analyzer write failed: {}", written.error()));
  return base::Unit{};
}

}  // namespace vantrel::ls
