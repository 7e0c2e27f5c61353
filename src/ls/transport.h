// The editor connection: header-framed JSON-RPC messages ("Content-Length"
// header, blank line, JSON body) on two file descriptors, read and written by
// two threads of their own so that the main loop never blocks on the editor.
//
// Bad input is judged per frame. A frame that arrived whole but is not a
// usable message (not JSON, not an object, an object that is neither a
// request, a notification nor a response) leaves the stream in step: it
// becomes an EditorBadMessage that the server answers, and reading goes on.
// A header that does not say where the body ends (no Content-Length, a
// length that is not a decimal number, one above kMaxBody, an endless header)
// or a body cut off by the end of input loses the framing: reading stops
// with EditorClosed carrying the reason.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/channel.h"
#include "base/result.h"
#include "ls/event.h"

namespace vantrel::ls {

/// The largest body accepted. Bodies grow with the bytes that really arrive,
/// never with what a header claims.
inline constexpr size_t kMaxBody = size_t{64} << 20;
/// The largest header block accepted (all header lines together).
inline constexpr size_t kMaxHeader = 8192;

/// Reads up to `size` bytes into `buffer`: the count, 0 at end of input, or a
/// negative value on a read error.
using ReadSome = std::function<ptrdiff_t(char* buffer, size_t size)>;

/// Splits a byte stream into frame bodies.
class FrameReader {
 public:
  explicit FrameReader(ReadSome read_some) : read_some_(std::move(read_some)) {}

  /// The next body; nothing at a clean end of input (between frames); the
  /// failure text when the framing is lost.
  base::Result<std::optional<std::string>, std::string> next();

 private:
  /// Makes at least one more byte available; false at end of input or error.
  bool fill();

  ReadSome read_some_;
  std::string buffer_;
  size_t pos_ = 0;
  bool read_error_ = false;
};

/// The header and body of one message.
std::string encode_frame(std::string_view body);

/// Turns a frame body into the event it stands for: a message, or an error
/// to answer.
Event decode_message(std::string_view body);

/// The reader and writer threads on two descriptors. Messages read go into
/// `inbox` as EditorMessage/EditorBadMessage, ending with one EditorClosed.
class Transport {
 public:
  Transport(int in_fd, int out_fd, base::Sender<Event> inbox);
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  /// Queues a message for the editor. Ignored once the editor is gone.
  void send(const json& message) const;

  /// Lets the writer finish what is queued and waits for it. The reader is
  /// left to end with its input (the process is about to end; an editor that
  /// keeps its pipe open must not hold the server).
  void finish();

 private:
  std::optional<base::Sender<std::string>> out_;
  std::thread reader_;
  std::thread writer_;
};

}  // namespace vantrel::ls
