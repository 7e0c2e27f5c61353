// The hub's threads: one accept thread and one thread per connection, all
// sharing one record with the main thread. Locks, when nested, are always
// taken in the order snapshot, then sessions, then a session's writer or its
// pending queries (never those two together), so no two threads can wait on
// each other.
//
// Shutting down must not hang and must not leave a thread behind that
// touches freed memory: the destructor shuts the listener and every open
// connection down (which wakes the threads blocked in accept or read), then
// joins them all before the shared record goes away.
#include "ls/plugin.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "ls/announcement.h"

namespace vantrel::ls {
namespace {

using json = nlohmann::json;

/// A write that the peer does not take within this time fails, so a plugin
/// that stops reading cannot stall the main thread for long.
constexpr int kSendTimeoutSeconds = 5;

std::string errno_text(int code) { return std::error_code(code, std::generic_category()).message(); }

/// One accepted connection that passed the hello.
struct Session {
  explicit Session(int fd, bool editor) : fd(fd), editor(editor) {}

  std::mutex writer;  ///< guards writes to `fd` and its closing
  int fd;             ///< -1 once closed
  std::mutex pending_mutex;
  std::map<uint64_t, base::Sender<json>> pending;  ///< query id → the waiting query
  std::atomic<bool> alive{true};
  const bool editor;
};

/// What the hub, the accept thread and the session threads share.
struct Shared {
  std::string token;
  HubLimits limits;

  std::mutex snapshot_mutex;
  std::optional<std::string> snapshot;

  std::mutex sessions_mutex;
  std::vector<std::shared_ptr<Session>> sessions;  ///< connection order; dead ones stay, skipped

  std::atomic<uint64_t> next_query_id{0};

  /// Every socket still open (the listener and each connection), so that
  /// shutting down can wake the threads blocked on them. A thread closes its
  /// socket only under this lock, after taking it out of the set, so a number
  /// here is never one the system already gave to another file.
  std::mutex sockets_mutex;
  std::set<int> sockets;
  bool stopping = false;

  /// Session threads with their end flags. Only the accept thread adds and
  /// reaps them (a plugin that reconnects often must not pile up ended
  /// threads); the hub joins the rest after the accept thread ended.
  struct SessionThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  std::vector<SessionThread> threads;
};

/// Writes `text` and "\n" to the session, under its writer lock. A failed or
/// timed-out write may have left half a line behind, so the connection is
/// shut down; its thread then ends the session.
base::Result<base::Unit, std::string> write_locked(Session& session, const std::string& text);

base::Result<base::Unit, std::string> write_line(Session& session, const std::string& text) {
  std::lock_guard lock(session.writer);
  return write_locked(session, text);
}

/// `write_line` for a caller that holds the writer lock.
base::Result<base::Unit, std::string> write_locked(Session& session, const std::string& text) {
  if (session.fd < 0) return base::err(std::string("connection closed"));
  std::string line = text + "\n";
  size_t written = 0;
  while (written < line.size()) {
    ssize_t sent = ::send(session.fd, line.data() + written, line.size() - written, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) {
      std::string why = errno_text(sent < 0 ? errno : EPIPE);
      ::shutdown(session.fd, SHUT_RDWR);
      return base::err(std::move(why));
    }
    written += static_cast<size_t>(sent);
  }
  return base::Unit{};
}

/// Closes a connection socket that is not (or no longer) in a Session.
void close_socket(Shared& shared, int fd) {
  std::lock_guard lock(shared.sockets_mutex);
  shared.sockets.erase(fd);
  ::close(fd);
}

/// Reads "\n"-terminated lines through an 8192-byte buffer, refusing a line
/// longer than the limit instead of growing without bound. It never reads
/// more than the limit allows (the longest line and its "\n"), so a limit of
/// a few kilobytes bounds what a stranger can make the server read.
class LineReader {
 public:
  LineReader(int fd, size_t limit) : fd_(fd), limit_(limit) {}

  void set_limit(size_t limit) { limit_ = limit; }
  /// A time after which waiting for input fails; nothing to wait forever.
  void set_deadline(std::optional<std::chrono::steady_clock::time_point> deadline) { deadline_ = deadline; }

  /// The next line without its "\n"; nothing at the end of input, on a read
  /// error, past the deadline, or when a line grows past the limit.
  std::optional<std::string> next() {
    for (;;) {
      size_t newline = buffer_.find('\n', scanned_);
      if (newline != std::string::npos) {
        std::string line = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        scanned_ = 0;
        return line;
      }
      scanned_ = buffer_.size();
      if (buffer_.size() > limit_) return std::nullopt;
      if (!wait_for_input()) return std::nullopt;
      char chunk[8192];
      size_t room = std::min(sizeof chunk, limit_ + 1 - buffer_.size());
      ssize_t got = ::read(fd_, chunk, room);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(got));
    }
  }

 private:
  /// Whether input (or its end) arrived before the deadline.
  bool wait_for_input() const {
    if (!deadline_) return true;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd wanted{fd_, POLLIN, 0};
      int ready = ::poll(&wanted, 1, static_cast<int>(std::min<int64_t>(left.count(), INT_MAX)));
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return false;
    }
  }

  int fd_;
  size_t limit_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::string buffer_;
  size_t scanned_ = 0;  ///< bytes of buffer_ known to hold no "\n"
};

std::string string_field(const json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

/// A "renameLanded" line as an event: string fields, missing or mistyped
/// ones empty; only the string elements of "files".
PluginEvent rename_event(const json& message) {
  PluginEvent event{string_field(message, "symbol"), string_field(message, "newName"), {}};
  auto files = message.find("files");
  if (files != message.end() && files->is_array())
    for (const json& file : *files)
      if (file.is_string()) event.files.push_back(file.get<std::string>());
  return event;
}

/// Hands a reply to the query waiting for it; late or unknown replies are
/// dropped.
void deliver_reply(Session& session, uint64_t id, const json& message) {
  std::optional<base::Sender<json>> waiting;
  {
    std::lock_guard lock(session.pending_mutex);
    auto found = session.pending.find(id);
    if (found == session.pending.end()) return;
    waiting.emplace(std::move(found->second));
    session.pending.erase(found);
  }
  auto result = message.find("result");
  waiting->send(result != message.end() ? *result : json(nullptr));
}

/// The body of a session thread: the hello, then replies and rename events
/// until the connection ends.
void serve_plugin(int fd, std::shared_ptr<Shared> shared, base::Sender<Event> events) {
  // Until the hello shows the token, the peer may be any local program: it
  // gets a few kilobytes and a few seconds to say it, then the connection
  // closes.
  LineReader reader(fd, std::max<size_t>(shared->limits.hello_bytes, 1) - 1);
  reader.set_deadline(std::chrono::steady_clock::now() + shared->limits.hello_time);
  std::optional<std::string> first = reader.next();
  json hello = first ? json::parse(*first, nullptr, false) : json();
  if (!hello.is_object() || hello.value("method", json()) != "hello" || hello.value("token", json()) != shared->token) {
    close_socket(*shared, fd);
    return;
  }
  // A plugin may stay quiet for hours between renames.
  reader.set_limit(kMaxPluginLine);
  reader.set_deadline(std::nullopt);
  auto session = std::make_shared<Session>(fd, hello.value("kind", json()) == "editor");
  {
    // The session is listed before its client hears anything, so that a
    // query right after the snapshot finds it; its writer stays locked from
    // the listing until the snapshot is written, so that nothing overtakes
    // the snapshot line; and the snapshot lock is held throughout, so that a
    // snapshot stored meanwhile reaches it either here or by the broadcast.
    // (A failed write shuts the connection down and the loop below ends.)
    std::lock_guard snapshot_lock(shared->snapshot_mutex);
    std::unique_lock sessions_lock(shared->sessions_mutex);
    shared->sessions.push_back(session);
    std::lock_guard writer_lock(session->writer);
    sessions_lock.unlock();
    if (!session->editor) {
      if (shared->snapshot) (void)write_locked(*session, *shared->snapshot);
      else events.send(PluginConnected{});
    }
  }
  while (std::optional<std::string> line = reader.next()) {
    json message = json::parse(*line, nullptr, false);
    if (!message.is_object()) continue;
    auto id = message.find("id");
    if (id != message.end() && id->is_number_integer()) {
      if (id->is_number_unsigned()) deliver_reply(*session, id->get<uint64_t>(), message);
      continue;
    }
    if (message.value("method", json()) != "renameLanded") continue;
    PluginEvent event = rename_event(message);
    if (!event.symbol.empty() && !event.new_name.empty()) events.send(std::move(event));
  }
  session->alive = false;
  {
    // Queries still waiting on this connection learn at once that no answer
    // comes.
    std::lock_guard lock(session->pending_mutex);
    session->pending.clear();
  }
  std::lock_guard writer_lock(session->writer);
  close_socket(*shared, fd);
  session->fd = -1;
}

void accept_loop(int listener, std::shared_ptr<Shared> shared, base::Sender<Event> events) {
  for (;;) {
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      break;
    }
    std::erase_if(shared->threads, [](Shared::SessionThread& t) {
      if (!*t.ended) return false;
      t.thread.join();
      return true;
    });
    // Every connection costs a thread; past the cap the newcomer is closed
    // at once, and the connections already open go on.
    if (shared->threads.size() >= shared->limits.connections) {
      ::close(fd);
      continue;
    }
    timeval limit{kSendTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    {
      std::lock_guard lock(shared->sockets_mutex);
      if (shared->stopping) {
        ::close(fd);
        break;
      }
      shared->sockets.insert(fd);
    }
    try {
      auto ended = std::make_shared<std::atomic<bool>>(false);
      std::thread thread([fd, shared, events, ended] {
        serve_plugin(fd, shared, events);
        *ended = true;
      });
      shared->threads.push_back({std::move(thread), std::move(ended)});
    } catch (const std::system_error&) {
      close_socket(*shared, fd);  // no thread for it: the client sees the connection end
    }
  }
  close_socket(*shared, listener);
}

class LoopbackHub final : public PluginHub {
 public:
  LoopbackHub(std::filesystem::path announcement, std::string announced, std::shared_ptr<Shared> shared,
              std::thread acceptor)
      : announcement_(std::move(announcement)), announced_(std::move(announced)), shared_(std::move(shared)),
        acceptor_(std::move(acceptor)) {}

  ~LoopbackHub() override {
    {
      std::lock_guard lock(shared_->sockets_mutex);
      shared_->stopping = true;
      for (int fd : shared_->sockets) ::shutdown(fd, SHUT_RDWR);
    }
    acceptor_.join();
    for (Shared::SessionThread& session : shared_->threads) session.thread.join();
    remove_if_unchanged(announcement_, announced_);
  }

  void set_snapshot(const json& snapshot) override {
    std::string text = snapshot.dump();
    std::lock_guard snapshot_lock(shared_->snapshot_mutex);
    shared_->snapshot = text;
    std::lock_guard sessions_lock(shared_->sessions_mutex);
    for (const auto& session : shared_->sessions)
      if (session->alive && !session->editor) (void)write_line(*session, text);
  }

  void clear_snapshot() override {
    std::lock_guard snapshot_lock(shared_->snapshot_mutex);
    shared_->snapshot.reset();
  }

  bool has_plugin_session() override {
    std::lock_guard lock(shared_->sessions_mutex);
    for (const auto& session : shared_->sessions)
      if (session->alive && !session->editor) return true;
    return false;
  }

  void request_saves(const std::vector<std::string>& files) override {
    if (files.empty()) return;
    std::string text = json{{"files", files}, {"method", "saveFiles"}}.dump();
    std::lock_guard lock(shared_->sessions_mutex);
    for (const auto& session : shared_->sessions)
      if (session->alive && session->editor) (void)write_line(*session, text);
  }

  base::Result<std::vector<PluginLocation>, std::string> query_rename_locations(const std::string& file,
                                                                                uint32_t utf16_offset,
                                                                                double timeout_seconds) override {
    uint64_t id = shared_->next_query_id++;
    std::string text =
        json{{"file", file}, {"id", id}, {"kind", "renameLocations"}, {"method", "query"}, {"position", utf16_offset}}
            .dump();
    auto [sender, receiver] = base::channel<json>();
    std::shared_ptr<Session> session;
    {
      std::lock_guard lock(shared_->sessions_mutex);
      for (auto it = shared_->sessions.rbegin(); it != shared_->sessions.rend(); ++it) {
        if ((*it)->alive && !(*it)->editor) {
          session = *it;
          break;
        }
      }
      if (!session) return base::err(std::string("no TypeScript plugin connected"));
      {
        std::lock_guard pending_lock(session->pending_mutex);
        session->pending.emplace(id, std::move(sender));
      }
      if (auto written = write_line(*session, text); !written) {
        std::lock_guard pending_lock(session->pending_mutex);
        session->pending.erase(id);
        return base::err(fmt::format("plugin write failed: {}", written.error()));
      }
    }
    // Bounded so that the conversion to clock ticks cannot overflow.
    auto limit = std::chrono::duration<double>(timeout_seconds > 0 ? std::min(timeout_seconds, 1e9) : 0.0);
    auto reply = receiver.recv_for(std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit));
    if (!reply) {
      std::lock_guard pending_lock(session->pending_mutex);
      session->pending.erase(id);
      return base::err(std::string("TypeScript plugin did not answer in time"));
    }
    return plugin_locations(*reply);
  }

 private:
  std::filesystem::path announcement_;
  std::string announced_;
  std::shared_ptr<Shared> shared_;
  std::thread acceptor_;
};

/// A loopback listener on a port the system picks; -1 on failure.
int listen_on_loopback(uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

void from_json(const json& j, PluginLocation& location) {
  auto offset = [&](const char* key) {
    const json& value = j.at(key);
    if (!value.is_number_unsigned() || value.get<uint64_t>() > UINT32_MAX)
      throw std::invalid_argument(fmt::format("\"{}\" must be an unsigned 32-bit integer, got {}", key, value.dump()));
    return value.get<uint32_t>();
  };
  location.file = j.at("file").get<std::string>();
  location.start = offset("start");
  location.length = offset("length");
}

base::Result<std::vector<PluginLocation>, std::string> plugin_locations(const json& result) {
  try {
    return result.get<std::vector<PluginLocation>>();
  } catch (const std::exception& e) {
    return base::err(fmt::format("plugin returned invalid locations: {}", e.what()));
  }
}

std::unique_ptr<PluginHub> PluginHub::start(const std::filesystem::path& root, base::Sender<Event> events,
                                             HubLimits limits) {
  uint16_t port = 0;
  int listener = listen_on_loopback(port);
  if (listener < 0) return nullptr;
  std::optional<std::string> token = random_token();
  std::filesystem::path announcement = root / "target" / "vantrel" / "ls.json";
  std::string announced = token ? announcement_text(::getpid(), port, *token) : std::string();
  if (!token || !write_private_file(announcement, announced)) {
    ::close(listener);
    return nullptr;
  }
  auto shared = std::make_shared<Shared>();
  shared->token = *token;
  shared->limits = limits;
  shared->sockets.insert(listener);
  std::thread acceptor;
  try {
    acceptor = std::thread(accept_loop, listener, shared, std::move(events));
  } catch (const std::system_error&) {
    ::close(listener);
    remove_if_unchanged(announcement, announced);
    return nullptr;
  }
  return std::make_unique<LoopbackHub>(std::move(announcement), std::move(announced), std::move(shared),
                                       std::move(acceptor));
}

}  // namespace vantrel::ls
