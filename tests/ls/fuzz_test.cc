// Random and mutated frames against the built server: whatever arrives, it
// must answer or close cleanly (exit status 0 or 1, never a signal), and
// everything it writes must be well-framed JSON. The seed is fixed and the
// number of sessions bounded, so a failure reproduces.
#include <gtest/gtest.h>

#include <random>

#include "lsp_session.h"
#include "ls/convert.h"

namespace vantrel::ls::testing {
namespace {

constexpr uint32_t kSeed = 20261212;
constexpr int kSessions = 150;
constexpr int kFramesPerSession = 12;

/// Well-formed messages a session is built from before mutation.
std::vector<std::string> seeds(const std::string& root_uri) {
  std::string doc = root_uri + "/crates/api/src/handlers.rs";
  return {
      json{{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}}.dump(),
      json{{"jsonrpc", "2.0"}, {"id", 2}, {"method", "textDocument/hover"},
           {"params", {{"textDocument", {{"uri", doc}}}, {"position", {{"line", 3}, {"character", 4}}}}}}.dump(),
      json{{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
           {"params", {{"textDocument", {{"uri", doc}, {"languageId", "rust"}, {"version", 1}, {"text", "#[api(get, \"/x\")]\npub async fn f() {}\n"}}}}}}.dump(),
      json{{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
           {"params", {{"textDocument", {{"uri", doc}, {"version", 2}}},
                       {"contentChanges", {{{"range", {{"start", {{"line", 0}, {"character", 2}}}, {"end", {{"line", 9}, {"character", 0}}}}}, {"text", "é😀"}}}}}}}.dump(),
      json{{"jsonrpc", "2.0"}, {"id", "r"}, {"method", "textDocument/rename"},
           {"params", {{"textDocument", {{"uri", doc}}}, {"position", {{"line", 0}, {"character", 0}}}, {"newName", "x"}}}}.dump(),
      json{{"jsonrpc", "2.0"}, {"id", 5}, {"method", "shutdown"}}.dump(),
      json{{"jsonrpc", "2.0"}, {"id", 6}, {"result", nullptr}}.dump(),
  };
}

std::string mutate(std::string text, std::mt19937& rng) {
  int edits = std::uniform_int_distribution<int>(1, 4)(rng);
  for (int i = 0; i < edits && !text.empty(); ++i) {
    size_t at = std::uniform_int_distribution<size_t>(0, text.size() - 1)(rng);
    switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
      case 0: text[at] = static_cast<char>(rng()); break;                          // flip a byte
      case 1: text.erase(at, std::uniform_int_distribution<size_t>(1, 8)(rng)); break;  // drop bytes
      case 2: text.insert(at, 1, "{}[]\",:0-9e\\\xff"[rng() % 14]); break;       // insert syntax
      default: text.insert(at, text.substr(at, 16)); break;                       // duplicate a piece
    }
  }
  return text;
}

/// One frame: usually a mutated message with a correct length; when
/// `may_break`, sometimes random bytes or a damaged header.
std::string random_frame(const std::vector<std::string>& pool, std::mt19937& rng, bool may_break) {
  std::string body = pool[rng() % pool.size()];
  int kind = std::uniform_int_distribution<int>(0, may_break ? 9 : 7)(rng);
  if (kind < 6) return encode_frame(mutate(body, rng));
  if (kind < 8) return encode_frame(body);
  if (kind == 8) {
    std::string bytes(std::uniform_int_distribution<size_t>(0, 64)(rng), '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
  }
  return mutate(encode_frame(body), rng);  // the header itself damaged
}

TEST(Fuzz, TheServerAnswersOrClosesCleanly) {
  WorkspaceCopy workspace("tests/fixtures/ls-workspace", "fuzz");
  std::string root_uri = path_to_uri(workspace.root());
  std::vector<std::string> pool = seeds(root_uri);
  std::string init = json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"},
                          {"params", {{"rootUri", root_uri}, {"capabilities", json::object()}}}}.dump();
  std::mt19937 rng(kSeed);
  ::setenv("VANTREL_RUST_ANALYZER", "off", 1);
  int status_zero = 0, status_one = 0;
  for (int s = 0; s < kSessions; ++s) {
    LspSession session({"lsp"}, workspace.root());
    ASSERT_TRUE(session.started());
    // Most sessions start properly, so that the main loop sees the damage.
    // One session in four may also lose its framing.
    bool may_break = s % 4 == 0;
    session.send_raw(s % 5 == 0 ? random_frame(pool, rng, may_break) : encode_frame(init));
    for (int f = 0; f < kFramesPerSession; ++f)
      if (!session.send_raw(random_frame(pool, rng, may_break))) break;
    std::vector<json> out;
    int status = session.finish(&out);
    EXPECT_TRUE(status == 0 || status == 1) << "session " << s << " ended with " << status << "\n"
                                            << session.stderr_text();
    for (const json& message : out) EXPECT_FALSE(message.is_discarded()) << "session " << s;
    // Under the sanitizers a detected fault also ends with status 1.
    std::string err = session.stderr_text();
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << "session " << s << "\n" << err;
    EXPECT_EQ(err.find("runtime error"), std::string::npos) << "session " << s << "\n" << err;
    (status == 0 ? status_zero : status_one)++;
  }
  ::unsetenv("VANTREL_RUST_ANALYZER");
  // Both endings occur, so the cases reach past the framing.
  EXPECT_GT(status_zero, 0);
  EXPECT_GT(status_one, 0);
  RecordProperty("status_zero", status_zero);
  RecordProperty("status_one", status_one);
}

}  // namespace
}  // namespace vantrel::ls::testing
