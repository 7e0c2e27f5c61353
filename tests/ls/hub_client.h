// A plain TCP client of the plugin hub for tests: it speaks lines of JSON
// over a socket to 127.0.0.1, the way the TypeScript plugin does.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vantrel::ls::testing {

using json = nlohmann::json;

/// A hub client that speaks lines over a socket.
class Client {
 public:
  explicit Client(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { ::close(fd_); }

  bool connected() const { return connected_; }

  /// Sends bytes as they are; false once the server closed.
  bool send_raw(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }
  void send(const json& message) { send_raw(message.dump() + "\n"); }
  void finish_sending() { ::shutdown(fd_, SHUT_WR); }

  /// The next line within `seconds`; nothing when none came or the
  /// connection ended.
  std::optional<std::string> line(double seconds = 10) {
    for (;;) {
      size_t newline = buffer_.find('\n');
      if (newline != std::string::npos) {
        std::string text = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        return text;
      }
      if (!fill(seconds)) return std::nullopt;
    }
  }
  std::optional<json> message(double seconds = 10) {
    auto text = line(seconds);
    if (!text) return std::nullopt;
    return json::parse(*text);
  }

  /// Whether the server closes the connection (within 10 s) without having
  /// sent anything more.
  bool closed_silently() {
    while (fill(10)) {
    }
    return ended_ && buffer_.empty();
  }

 private:
  bool fill(double seconds) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return false;
    char chunk[65536];
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  bool ended_ = false;
  std::string buffer_;
};

}  // namespace vantrel::ls::testing
