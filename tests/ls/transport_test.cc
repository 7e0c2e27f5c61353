// Framing and message decoding: what arrives whole is judged as a message;
// what loses the framing ends the stream with a reason.
#include "ls/transport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vantrel::ls {
namespace {

/// Serves `input` in pieces of at most `step` bytes.
ReadSome serve(std::string input, size_t step = 7) {
  // The input and read position live in shared pointers because the returned function is copied
  // into FrameReader, and the position must persist across calls.
  auto data = std::make_shared<std::string>(std::move(input));
  auto pos = std::make_shared<size_t>(0);
  return [data, pos, step](char* buffer, size_t size) -> ptrdiff_t {
    // Each read returns the smallest of the buffer size, the step and what remains; once
    // everything is served it returns 0, which the reader takes as end of input. A 16-byte input
    // with step 7 gives reads of 7, 7, 2, then 0.
    size_t n = std::min({size, step, data->size() - *pos});
    std::memcpy(buffer, data->data() + *pos, n);
    *pos += n;
    return static_cast<ptrdiff_t>(n);
  };
}

// Collects bodies until a clean end or a failure; failure is written only on error, so callers
// pass an empty string.
std::vector<std::string> bodies_until_end(const std::string& input, std::string* failure) {
  FrameReader reader(serve(input));
  std::vector<std::string> bodies;
  for (;;) {
    auto next = reader.next();
    // next() yields either an error, copied into failure, or an optional body, where an empty
    // optional is a clean end.
    if (!next) {
      *failure = next.error();
      return bodies;
    }
    if (!next.value()) return bodies;
    bodies.push_back(**next);
  }
}

TEST(FrameReader, SplitsFramesWhateverTheChunking) {
  // The second frame has a lowercase header name, two spaces before its value and an extra
  // Content-Type header; the third has an empty body. Steps of 1, 3 and 1000 split headers and
  // bodies at different points.
  std::string input = encode_frame("{\"a\":1}") + "Content-Type: x\r\ncontent-length:  2\r\n\r\n[]" + encode_frame("");
  for (size_t step : {1, 3, 1000}) {
    FrameReader reader(serve(input, step));
    EXPECT_EQ(**reader.next(), "{\"a\":1}");
    EXPECT_EQ(**reader.next(), "[]");
    EXPECT_EQ(**reader.next(), "");
    auto end = reader.next();
    ASSERT_TRUE(end);
    EXPECT_FALSE(end.value());
  }
}

TEST(FrameReader, FramesEndingExactlyAtAReadBoundary) {
  // A pipe often delivers one whole frame per read.
  auto frames = std::make_shared<std::vector<std::string>>(
      std::vector<std::string>{encode_frame("{\"a\":1}"), encode_frame("{\"b\":22}"), "Content-Length: 2\r\n", "\r\n[]"});
  auto index = std::make_shared<size_t>(0);
  // The reader ignores the requested size and copies a whole frame, so each read ends exactly on a
  // frame boundary; the last frame arrives as its header line, then the blank line with the body.
  FrameReader reader([frames, index](char* buffer, size_t) -> ptrdiff_t {
    if (*index == frames->size()) return 0;
    const std::string& frame = (*frames)[(*index)++];
    std::memcpy(buffer, frame.data(), frame.size());
    return static_cast<ptrdiff_t>(frame.size());
  });
  EXPECT_EQ(**reader.next(), "{\"a\":1}");
  EXPECT_EQ(**reader.next(), "{\"b\":22}");
  EXPECT_EQ(**reader.next(), "[]");
  EXPECT_FALSE(reader.next().value());
}

TEST(FrameReader, LosingTheFramingEndsWithAReason) {
  struct Case {
    std::string input;
    std::string failure;
  };
  // 67108865 is one past the limit; the 23-digit value overflows 64 bits yet is still reported as
  // exceeding the limit, not as a non-number.
  const Case cases[] = {
      {"Content-Type: x\r\n\r\n{}", "message header without Content-Length"},
      {"Content-Length: abc\r\n\r\n{}", "Content-Length `abc` is not a non-negative decimal number"},
      {"Content-Length: -5\r\n\r\n{}", "Content-Length `-5` is not a non-negative decimal number"},
      {"Content-Length: 12x\r\n\r\n{}", "Content-Length `12x` is not a non-negative decimal number"},
      {"Content-Length: 67108865\r\n\r\n{}", "Content-Length 67108865 exceeds the limit of 67108864 bytes"},
      {"Content-Length: 99999999999999999999999\r\n\r\n", "Content-Length 99999999999999999999999 exceeds the limit of 67108864 bytes"},
      {"Content-Length: 10\r\n\r\n{}", "input ended after 2 of the 10 body bytes the header announced"},
      {"Content-Length: 10\r\n", "input ended inside a message header"},
      {std::string(9000, 'x'), "message header longer than 8192 bytes"},
  };
  for (const Case& c : cases) {
    std::string failure;
    bodies_until_end(c.input, &failure);
    EXPECT_EQ(failure, c.failure) << c.input.substr(0, 60);
  }
}

TEST(FrameReader, AHugeClaimAllocatesOnlyWhatArrives) {
  // 64 MiB announced, 3 bytes sent: the reader must fail on the end of input
  // without having reserved the announced size (ASan would flag a 64 MiB
  // allocation as fine, so the check is that it ends promptly and cleanly).
  std::string failure;
  bodies_until_end("Content-Length: 67108864\r\n\r\nabc", &failure);
  EXPECT_EQ(failure, "input ended after 3 of the 67108864 body bytes the header announced");
}

TEST(FrameReader, TrailingBlankLinesAreACleanEnd) {
  std::string failure;
  // The trailing blank line after the last frame is taken as the end of input, not as the start of
  // a broken header.
  auto bodies = bodies_until_end(encode_frame("{}") + "\r\n", &failure);
  EXPECT_EQ(bodies.size(), 1u);
  EXPECT_EQ(failure, "");
}

TEST(DecodeMessage, JudgesEachBody) {
  struct Case {
    std::string body;
    int code;  // 0: a message
    json id;
  };
  // The codes are the JSON-RPC parse error (-32700) and invalid request (-32600); the id is echoed
  // only when it is usable, so an object id yields null.
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","id":1,"method":"x"})", 0, nullptr},
      {R"({"jsonrpc":"2.0","method":"x"})", 0, nullptr},
      {R"({"jsonrpc":"2.0","id":"a","result":null})", 0, nullptr},
      {"not json", -32700, nullptr},
      {"", -32700, nullptr},
      {"[1,2]", -32700, nullptr},
      {"\"text\"", -32700, nullptr},
      {R"({"jsonrpc":"2.0","id":7})", -32600, 7},
      {R"({"jsonrpc":"2.0","id":7,"method":3})", -32600, 7},
      {R"({"jsonrpc":"2.0","id":{},"method":"x"})", -32600, nullptr},
  };
  for (const Case& c : cases) {
    Event event = decode_message(c.body);
    if (c.code == 0) {
      EXPECT_TRUE(std::holds_alternative<EditorMessage>(event)) << c.body;
    } else {
      ASSERT_TRUE(std::holds_alternative<EditorBadMessage>(event)) << c.body;
      EXPECT_EQ(std::get<EditorBadMessage>(event).code, c.code) << c.body;
      EXPECT_EQ(std::get<EditorBadMessage>(event).id, c.id) << c.body;
    }
  }
}

}  // namespace
}  // namespace vantrel::ls
