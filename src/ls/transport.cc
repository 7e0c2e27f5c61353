/*
 * Splits the editor's byte stream into JSON-RPC frames, classifies each body, and runs the two
 * threads that connect the descriptors to the server. FrameReader buffers what ReadSome delivers,
 * finds the blank line that ends the header, reads Content-Length and waits for that many body
 * bytes. decode_message sorts a body into a message or an error to answer. Transport's reader
 * thread feeds frames through decode_message into the inbox until a single EditorClosed; its
 * writer thread drains a channel of encoded frames onto the output descriptor until finish drops
 * the sender.
 */
#include "ls/transport.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

namespace vantrel::ls {
namespace {

// Header lines are split on '\n' only, so a CRLF line keeps its '\r', which is stripped here along
// with surrounding spaces and tabs.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Header names compare case-insensitively, so "content-length" is accepted too.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

/// The body length a header block announces, or why it announces none.
base::Result<size_t, std::string> content_length(std::string_view header) {
  // Lines without a colon are skipped, and a later Content-Length line overrides an earlier one.
  std::optional<std::string_view> value;
  while (!header.empty()) {
    size_t end = header.find('\n');
    std::string_view line = header.substr(0, end);
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (iequals(trim(line.substr(0, colon)), "Content-Length")) value = trim(line.substr(colon + 1));
  }
  if (!value) return base::err(std::string("message header without Content-Length"));
  size_t length = 0;
  auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), length);
  // A run of digits too large for size_t is reported as over the limit rather than as malformed; a
  // sign or trailing characters, as in "-5" or "12x", fall through to the next check.
  if (ec == std::errc::result_out_of_range && end == value->data() + value->size())
    return base::err(fmt::format("Content-Length {} exceeds the limit of {} bytes", *value, kMaxBody));
  if (value->empty() || ec != std::errc() || end != value->data() + value->size())
    return base::err(fmt::format("Content-Length `{}` is not a non-negative decimal number", *value));
  // kMaxBody is 64 << 20, that is 67108864 bytes.
  if (length > kMaxBody)
    return base::err(fmt::format("Content-Length {} exceeds the limit of {} bytes", length, kMaxBody));
  return length;
}

// Only strings and integers qualify, so a null, fractional or structured id is not echoed back.
bool is_id(const json& id) { return id.is_string() || id.is_number_integer() || id.is_number_unsigned(); }

}  // namespace

bool FrameReader::fill() {
  if (read_error_) return false;
  // The buffer is only reset when every byte has been consumed, so a partly read frame keeps its
  // bytes.
  if (pos_ > 0 && pos_ == buffer_.size()) {
    buffer_.clear();
    pos_ = 0;
  }
  char chunk[8192];
  for (;;) {
    ptrdiff_t n = read_some_(chunk, sizeof chunk);
    if (n > 0) {
      buffer_.append(chunk, static_cast<size_t>(n));
      return true;
    }
    // A read error sticks: every later fill returns false at once.
    if (n < 0) read_error_ = true;
    return false;
  }
}

base::Result<std::optional<std::string>, std::string> FrameReader::next() {
  // The header block ends at the first blank line ("\r\n\r\n", or "\n\n"
  // from lenient clients).
  size_t header_end = std::string::npos;
  size_t body_start = 0;
  size_t searched = 0;  // bytes after pos_ already searched for the blank line
  for (;;) {
    // The search restarts 3 bytes before the new data, so a "\r\n\r\n" split across two reads is
    // still found; after 100 bytes already searched, it resumes at pos_ + 97.
    size_t from = pos_ + (searched > 3 ? searched - 3 : 0);
    size_t crlf = buffer_.find("\r\n\r\n", from);
    size_t lf = buffer_.find("\n\n", from);
    // The earlier terminator wins: in "A: b\n\nx\r\n\r\n", the "\n\n" ends the header.
    if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) {
      header_end = crlf;
      body_start = crlf + 4;
    } else if (lf != std::string::npos) {
      header_end = lf;
      body_start = lf + 2;
    }
    if (header_end != std::string::npos) break;
    // Checked before each read, so the header can exceed the limit by at most one chunk before it
    // is refused.
    if (buffer_.size() - pos_ > kMaxHeader)
      return base::err(fmt::format("message header longer than {} bytes", kMaxHeader));
    searched = buffer_.size() - pos_;
    if (!fill()) {
      if (read_error_) return base::err(std::string("reading standard input failed"));
      // Whitespace between messages is not a frame.
      bool only_space = std::all_of(buffer_.begin() + static_cast<ptrdiff_t>(pos_), buffer_.end(),
                                    [](char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; });
      if (only_space) return std::optional<std::string>();
      return base::err(std::string("input ended inside a message header"));
    }
  }
  // A complete header that arrived in one large read can still be over the limit; it is refused
  // here.
  if (header_end - pos_ > kMaxHeader) return base::err(fmt::format("message header longer than {} bytes", kMaxHeader));
  auto length = content_length(std::string_view(buffer_).substr(pos_, header_end - pos_));
  if (!length) return base::err(std::move(length).error());
  pos_ = body_start;
  // The body is read in chunks until its length is present, so memory grows with the bytes that
  // arrive, not with what the header claims.
  while (buffer_.size() - pos_ < *length) {
    if (!fill())
      return base::err(fmt::format("input ended after {} of the {} body bytes the header announced",
                                   buffer_.size() - pos_, *length));
  }
  std::string body = buffer_.substr(pos_, *length);
  pos_ += *length;
  // Keep the buffer from growing with everything ever read.
  if (pos_ > 65536) {
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
  return std::optional<std::string>(std::move(body));
}

std::string encode_frame(std::string_view body) {
  std::string frame = fmt::format("Content-Length: {}\r\n\r\n", body.size());
  frame.append(body);
  return frame;
}

// Requests and notifications are recognized by a string "method" with an optional string or
// integer id. Responses need an id with "result" or "error". Everything else becomes an
// EditorBadMessage, which echoes the id when it is usable.
Event decode_message(std::string_view body) {
  json message = json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded()) return EditorBadMessage{-32700, "Parse error: the message is not JSON", nullptr};
  if (!message.is_object())
    return EditorBadMessage{-32700, "Parse error: the message is not a JSON object", nullptr};
  auto method = message.find("method");
  if (method != message.end()) {
    if (!method->is_string()) {
      json id = message.contains("id") && is_id(message["id"]) ? message["id"] : json(nullptr);
      return EditorBadMessage{-32600, "Invalid Request: \"method\" is not a string", id};
    }
    if (message.contains("id") && !is_id(message["id"]))
      return EditorBadMessage{-32600, "Invalid Request: \"id\" is neither a number nor a string", nullptr};
    return EditorMessage{std::move(message)};
  }
  bool response = message.contains("id") && (message.contains("result") || message.contains("error"));
  if (response) return EditorMessage{std::move(message)};
  json id = message.contains("id") && is_id(message["id"]) ? message["id"] : json(nullptr);
  return EditorBadMessage{-32600, "Invalid Request: a request without a method", id};
}

Transport::Transport(int in_fd, int out_fd, base::Sender<Event> inbox) {
  auto [out_sender, out_receiver] = base::channel<std::string>();
  out_ = std::move(out_sender);
  reader_ = std::thread([in_fd, inbox = std::move(inbox)] {
    FrameReader frames([in_fd](char* buffer, size_t size) -> ptrdiff_t {
      for (;;) {
        ssize_t n = ::read(in_fd, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        return n;
      }
    });
    for (;;) {
      auto body = frames.next();
      if (!body) {
        inbox.send(EditorClosed{std::move(body).error()});
        return;
      }
      if (!body.value()) {
        inbox.send(EditorClosed{});
        return;
      }
      // The reader also stops quietly when the inbox refuses an event.
      if (!inbox.send(decode_message(**body))) return;
    }
  });
  writer_ = std::thread([out_fd, receiver = std::move(out_receiver)]() mutable {
    bool broken = false;
    for (;;) {
      auto frame = receiver.recv();
      if (!frame) return;
      // After a failed or zero-byte write, frames are still received but discarded, so the queue
      // keeps emptying.
      if (broken) continue;  // the editor is gone: drain without writing
      std::string_view rest = *frame;
      while (!rest.empty()) {
        ssize_t n = ::write(out_fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          broken = true;
          break;
        }
        rest.remove_prefix(static_cast<size_t>(n));
      }
    }
  });
}

Transport::~Transport() { finish(); }

void Transport::send(const json& message) const {
  if (!out_) return;
  // The replace handler makes invalid UTF-8 in strings come out as replacement characters instead
  // of throwing during the dump.
  out_->send(encode_frame(message.dump(-1, ' ', false, json::error_handler_t::replace)));
}

// Safe to call twice: the sender is already reset, and both joinable checks fail the second time,
// so the destructor after an explicit finish does nothing more.
void Transport::finish() {
  out_.reset();  // the writer ends once it has written what is queued
  if (writer_.joinable()) writer_.join();
  if (reader_.joinable()) reader_.detach();
}

}  // namespace vantrel::ls
