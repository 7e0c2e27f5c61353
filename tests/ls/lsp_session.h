// Talking to the built `vantrel lsp` over its standard streams, the way an
// editor does: framed messages in, framed messages out, and the exit status
// and standard error at the end.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/process.h"
#include "ls/transport.h"

namespace vantrel::ls::testing {

using json = nlohmann::json;

class LspSession {
 public:
  /// Starts the binary with `args` in `cwd`; its standard error goes to a
  /// file read back by `stderr_text`.
  LspSession(const std::vector<std::string>& args, const std::filesystem::path& cwd)
      : stderr_path_(std::filesystem::temp_directory_path() /
                     ("vantrel-ls-stderr-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++))) {
    std::vector<std::string> argv = {std::string(VANTREL_BINARY_DIR) + "/vantrel"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto child = base::spawn_piped(argv, cwd, stderr_path_);
    if (child) child_ = *child;
    int fd = child_.stdout_fd;
    // A server that never sends what the test waits for fails the test
    // instead of hanging it.
    frames_.emplace([fd](char* buffer, size_t size) -> ptrdiff_t {
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, 60'000) != 1) return -1;
      return ::read(fd, buffer, size);
    });
  }
  ~LspSession() {
    base::kill_and_reap(child_);
    if (child_.stdout_fd >= 0) ::close(child_.stdout_fd);
    std::filesystem::remove(stderr_path_);
  }

  bool started() const { return child_.pid > 0; }
  pid_t pid() const { return child_.pid; }

  void send(const json& message) { send_raw(encode_frame(message.dump())); }
  /// Sends bytes as they are; false when the server no longer reads.
  bool send_raw(const std::string& bytes) {
    if (child_.stdin_fd < 0) return false;
    return static_cast<bool>(base::write_all(child_.stdin_fd, bytes));
  }
  void close_input() {
    if (child_.stdin_fd >= 0) ::close(child_.stdin_fd);
    child_.stdin_fd = -1;
  }

  /// The next message from the server; nothing at the end of its output.
  std::optional<json> next() {
    auto body = frames_->next();
    if (!body || !body.value()) return std::nullopt;
    return json::parse(**body, nullptr, false);
  }

  /// The next message that `wanted` accepts, skipping others.
  template <class Pred>
  std::optional<json> next_matching(Pred wanted) {
    for (;;) {
      auto message = next();
      if (!message || wanted(*message)) return message;
    }
  }

  /// Ends the session as an editor does: "shutdown", then "exit" (an exit
  /// alone ends with status 1).
  void send_shutdown_and_exit() {
    send({{"jsonrpc", "2.0"}, {"id", "bye"}, {"method", "shutdown"}});
    send({{"jsonrpc", "2.0"}, {"method", "exit"}});
  }

  /// Closes the input, reads the rest of the output, and waits for the exit.
  int finish(std::vector<json>* rest = nullptr) {
    close_input();
    while (auto message = next())
      if (rest) rest->push_back(*message);
    return base::wait_for_exit(child_);
  }

  std::string stderr_text() const {
    std::string text;
    if (FILE* f = std::fopen(stderr_path_.c_str(), "rb")) {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
      std::fclose(f);
    }
    return text;
  }

 private:
  static int& counter() {
    static int value = 0;
    return value;
  }

  std::filesystem::path stderr_path_;
  base::ChildProcess child_;
  std::optional<FrameReader> frames_;
};

/// A fresh copy of a fixture workspace in a temporary directory, removed at
/// the end.
class WorkspaceCopy {
 public:
  explicit WorkspaceCopy(const std::string& fixture, const std::string& tag)
      : root_(std::filesystem::temp_directory_path() / ("vantrel-ls-" + tag + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(root_);
    std::filesystem::copy(std::filesystem::path(VANTREL_SOURCE_DIR) / fixture, root_,
                          std::filesystem::copy_options::recursive);
  }
  ~WorkspaceCopy() { std::filesystem::remove_all(root_); }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace vantrel::ls::testing
