// The proxy in front of a scripted stand-in for rust-analyzer
// (ra_standin.mjs): what is forwarded and changed on the way, how a child's
// death is answered, and that no child outlives its proxy.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "lsp_session.h"
#include "ls/analysis_worker.h"
#include "ls/convert.h"

namespace vantrel::ls::testing {
namespace {

namespace fs = std::filesystem;

/// Whether a process with this id still exists (a zombie counts).
bool process_exists(pid_t pid) { return fs::exists("/proc/" + std::to_string(pid)); }

class ProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
    // The copy's second argument is "proxy-" plus the running test's name, so each test asks for
    // its own copy.
    workspace_.emplace("tests/fixtures/ls-workspace",
                       std::string("proxy-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The log path is the workspace root with ".standin.log" appended, so the file sits beside the
    // copy, not inside it. Removing it first keeps lines from an earlier run out of standin_log().
    log_ = workspace_->root().string() + ".standin.log";
    fs::remove(log_);
  }
  // When SetUp skipped before log_ was assigned, log_ is empty and nothing is removed.
  void TearDown() override {
    if (!log_.empty()) fs::remove(log_);
  }

  /// Starts `vantrel lsp` with the stand-in and the given variables.
  std::unique_ptr<LspSession> start(const std::vector<std::pair<std::string, std::string>>& env) {
    // An absolute path built from the compile-time source directory, so the script is found
    // whatever directory the proxy runs in.
    std::string standin = std::string(VANTREL_SOURCE_DIR) + "/tests/ls/ra_standin.mjs";
    ::setenv("VANTREL_RUST_ANALYZER", standin.c_str(), 1);
    ::setenv("STANDIN_LOG", log_.c_str(), 1);
    // The variables are set in this process just before the session is constructed and unset right
    // after. Only the proxy started here inherits them, and no later test sees them. The third
    // argument 1 overwrites any earlier value.
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    auto session = std::make_unique<LspSession>(std::vector<std::string>{"lsp"}, workspace_->root());
    // The per-test variables are removed first, then the two that every session gets.
    for (const auto& [name, value] : env) ::unsetenv(name.c_str());
    ::unsetenv("STANDIN_LOG");
    ::unsetenv("VANTREL_RUST_ANALYZER");
    return session;
  }

  // With watchers true, the client claims dynamic registration for watched files. The first test
  // relies on this to get a watcher registration after "initialized". processId 4242 is the
  // editor's id, which the proxy is expected to replace with its own when forwarding.
  json initialize_request(bool watchers = false) const {
    json capabilities = json::object();
    if (watchers) capabilities["workspace"]["didChangeWatchedFiles"]["dynamicRegistration"] = true;
    return {{"jsonrpc", "2.0"},
            {"id", 1},
            {"method", "initialize"},
            {"params", {{"processId", 4242}, {"rootUri", path_to_uri(workspace_->root())}, {"capabilities", capabilities}}}};
  }

  /// Every message the stand-ins received, with their pids.
  std::vector<json> standin_log() const {
    // Each log line is one JSON object with "pid" and "message". json::parse throws on a
    // half-written line, so callers read the log only after the child writing it has exited.
    std::vector<json> entries;
    std::ifstream in(log_);
    std::string line;
    while (std::getline(in, line)) entries.push_back(json::parse(line));
    return entries;
  }

  // Turns a path relative to the current workspace copy into a URI.
  std::string uri(const std::string& relative) const { return path_to_uri(workspace_->root() / relative); }

  /// Replaces the small workspace with another fixture.
  void use_fixture(const std::string& fixture) {
    // The old copy is dropped before the new one is made under the same test-derived name.
    workspace_.reset();
    workspace_.emplace(fixture, std::string("proxy-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  json position_request(int id, const std::string& method, const std::string& uri, int line, int character) const {
    return {{"jsonrpc", "2.0"},
            {"id", id},
            {"method", method},
            {"params", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}}}};
  }

  // Optional so that use_fixture can destroy and rebuild it in place.
  std::optional<WorkspaceCopy> workspace_;
  std::string log_;
};

// value() with a default of "" makes responses, which have no "method", compare false instead of
// throwing.
bool is_method(const json& m, const std::string& method) { return m.value("method", "") == method; }

TEST_F(ProxyTest, ForwardsTrafficAndMergesDiagnostics) {
  auto session = start({{"STANDIN_CONFIG_ITEMS", "3"}});
  session->send(initialize_request(/*watchers=*/true));
  auto init = session->next();
  ASSERT_TRUE(init);
  // rust-analyzer's capabilities, with references, whose answer the server
  // gives where rust-analyzer has none.
  EXPECT_EQ((*init)["result"],
            (json{{"capabilities", {{"hoverProvider", true}, {"definitionProvider", true}, {"referencesProvider", true}}},
                  {"serverInfo", {{"name", "vantrel-ls"}, {"version", "0.0.11"}}}}));
  session->send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
  // With rust-analyzer watching Rust files, the proxy watches only what it
  // alone needs.
  auto registration = session->next();
  ASSERT_TRUE(registration);
  // The client supports dynamic registration and rust-analyzer covers Rust files, so the proxy
  // registers only TypeScript files and vantrel.toml.
  EXPECT_EQ((*registration)["params"]["registrations"][0]["registerOptions"]["watchers"],
            (json{{{"globPattern", "**/*.ts"}}, {{"globPattern", "**/vantrel.toml"}}}));
  // The editor's reply to the proxy's registration request. The loop below checks that this reply
  // never reaches the child.
  session->send({{"jsonrpc", "2.0"}, {"id", "vantrel:register-watchers"}, {"result", nullptr}});
  std::string handlers = uri("crates/api/src/handlers.rs");
  std::ifstream file(workspace_->root() / "crates/api/src/handlers.rs");
  // Reads the whole fixture file into a string through stream iterators.
  std::string text((std::istreambuf_iterator<char>(file)), {});
  // An unsaved edit with an extraction error: the stand-in's diagnostic and
  // the tool's arrive together.
  std::string broken = text;
  // "get," is four characters. If the fixture lacked it, find would return npos and replace would
  // throw std::out_of_range.
  broken.replace(broken.find("get,"), 4, "fetch,");
  session->send({{"jsonrpc", "2.0"},
                 {"method", "textDocument/didOpen"},
                 {"params", {{"textDocument", {{"uri", handlers}, {"languageId", "rust"}, {"version", 1}, {"text", broken}}}}}});
  // Earlier publications may carry only one source's diagnostics, so this waits for the one
  // holding both.
  auto merged = session->next_matching([&](const json& m) {
    return is_method(m, "textDocument/publishDiagnostics") && m["params"]["diagnostics"].size() == 2;
  });
  ASSERT_TRUE(merged);
  EXPECT_EQ((*merged)["params"]["uri"], handlers);
  // The child's diagnostic comes first and the tool's is appended after it.
  EXPECT_EQ((*merged)["params"]["diagnostics"][0]["message"], "standin diagnostic");
  EXPECT_EQ((*merged)["params"]["diagnostics"][1]["source"], "vantrel");
  EXPECT_EQ((*merged)["params"]["diagnostics"][1]["code"], "invalid-api-item");

  session->send({{"jsonrpc", "2.0"},
                 {"id", 2},
                 {"method", "textDocument/hover"},
                 {"params", {{"textDocument", {{"uri", handlers}}}, {"position", {{"line", 0}, {"character", 0}}}}}});
  // next_matching skips notifications such as diagnostics until the response with id 2 arrives.
  auto hover = session->next_matching([](const json& m) { return m.contains("id") && m["id"] == 2; });
  ASSERT_TRUE(hover);
  EXPECT_EQ((*hover)["result"]["contents"]["value"], "standin hover");

  // Taken now, while the proxy is running, to check later that the forwarded initialize carries
  // this pid.
  pid_t server_pid = session->pid();
  session->send({{"jsonrpc", "2.0"}, {"id", 3}, {"method", "shutdown"}});
  auto shutdown = session->next_matching([](const json& m) { return m.contains("id") && m["id"] == 3; });
  ASSERT_TRUE(shutdown);
  EXPECT_EQ((*shutdown)["result"], nullptr);
  // After shutdown the proxy answers requests itself and forwards nothing.
  session->send({{"jsonrpc", "2.0"},
                 {"id", 4},
                 {"method", "textDocument/hover"},
                 {"params", {{"textDocument", {{"uri", handlers}}}, {"position", {{"line", 0}, {"character", 0}}}}}});
  auto refused = session->next_matching([](const json& m) { return m.contains("id") && m["id"] == 4; });
  ASSERT_TRUE(refused);
  // -32600 is JSON-RPC's "Invalid Request".
  EXPECT_EQ((*refused)["error"]["code"], -32600);
  // "exit" kills the child, so it waits until the child logged the proxy's
  // own shutdown (bounded, so a lost message fails below instead of hanging).
  auto child_saw_shutdown = [&] {
    // Read as text: the child may be in the middle of writing a line.
    std::ifstream in(log_);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    return text.find(R"("method":"shutdown")") != std::string::npos;
  };
  // Polls at most 1000 times with 10 ms sleeps, about ten seconds in all.
  for (int i = 0; i < 1000 && !child_saw_shutdown(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  session->send({{"jsonrpc", "2.0"}, {"method", "exit"}});
  // After shutdown and then exit, the proxy is expected to exit with status 0.
  EXPECT_EQ(session->finish(), 0);

  std::vector<json> received = standin_log();
  ASSERT_FALSE(received.empty());
  // Only one child runs in this test, so the first entry's pid is its pid.
  pid_t standin_pid = received[0]["pid"].get<pid_t>();
  // The child is gone, and not even left as a zombie, once the proxy has finished.
  EXPECT_FALSE(process_exists(standin_pid));
  const json& initialize = received[0]["message"];
  // The child gets the proxy's own initialize request, with id "vantrel:init" rather than the
  // editor's id 1, and with the proxy's pid instead of 4242.
  EXPECT_EQ(initialize["id"], "vantrel:init");
  EXPECT_EQ(initialize["params"]["processId"], server_pid);
  // The second message the child received is the proxy's answer to the child's configuration
  // request: three nulls, matching STANDIN_CONFIG_ITEMS.
  EXPECT_EQ(received[1]["message"]["id"], "standin-config");
  EXPECT_EQ(received[1]["message"]["result"], (json{nullptr, nullptr, nullptr}));
  int initialized = 0;
  bool did_open = false, shutdown_forwarded = false;
  for (const json& entry : received) {
    const json& m = entry["message"];
    if (is_method(m, "initialized")) {
      ++initialized;
      EXPECT_EQ(m["params"], json::object());
    }
    if (is_method(m, "textDocument/didOpen")) did_open = true;
    EXPECT_NE(m.value("id", json()), "vantrel:register-watchers");  // the proxy's own answer stays with it
    // The last shutdown the child saw decides the flag. It must carry the proxy's id, not the
    // editor's id 3.
    if (is_method(m, "shutdown")) shutdown_forwarded = m["id"] == "vantrel:shutdown";
  }
  // Exactly one "initialized" reached the child, with empty params.
  EXPECT_EQ(initialized, 1);  // the proxy's own, not the editor's
  EXPECT_TRUE(did_open);
  EXPECT_TRUE(shutdown_forwarded);
}

TEST_F(ProxyTest, ExtendsTheChildsHoverReferencesAndRenameWithTheContract) {
  // This fixture has a Rust handler and a TypeScript app that calls it.
  use_fixture("tests/fixtures/ls-xlang");
  std::string handlers = uri("crates/api/src/handlers.rs");
  std::string app = uri("app/src/main.ts");
  // Builds a single-line LSP range from a line and a start and end character.
  auto at = [](int line, int start, int end) {
    return json{{"start", {{"line", line}, {"character", start}}}, {"end", {{"line", line}, {"character", end}}}};
  };
  // The child already knows one of the app's calls; it must not come twice.
  json known = {{"uri", app}, {"range", at(4, 46, 53)}};
  // Its rename answer is always the Rust side of renaming the type User.
  json type_renamed = {{"changes", {{handlers, {{{"range", at(2, 11, 15)}, {"newText", "Person"}}}}}}};
  auto session = start({{"STANDIN_REFERENCES", json::array({known}).dump()}, {"STANDIN_RENAME", type_renamed.dump()}});
  session->send(initialize_request());
  // Only the arrival of the initialize response is checked here.
  ASSERT_TRUE(session->next());
  session->send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});

  session->send(position_request(2, "textDocument/hover", handlers, 34, 15));
  auto hover = session->next_matching([](const json& m) { return m.contains("id") && m["id"] == 2; });
  ASSERT_TRUE(hover);
  // The contract part follows a "---" rule, in markdown. "3 usage(s)" matches the three app
  // locations in the references answer below: the known one plus two more.
  EXPECT_EQ((*hover)["result"]["contents"]["value"],
            "standin hover\n\n---\n\n**GET /users/{id}**\n\n`api::handlers::get_user`\n\nFetches one user.\n\nErrors: "
            "NotFound (404), Forbidden (403)\n\nTypeScript: `users.getUser` — 3 usage(s)");

  session->send(position_request(3, "textDocument/references", handlers, 34, 15));
  auto references = session->next_matching([](const json& m) { return m.contains("id") && m["id"] == 3; });
  ASSERT_TRUE(references);
  // The child's own location comes first, followed by the contract's locations that the child did
  // not already give.
  EXPECT_EQ((*references)["result"], (json{known,
                                           {{"uri", app}, {"range", at(0, 9, 16)}},
                                           {{"uri", app}, {"range", at(3, 32, 39)}}}));

  // A rename on the handler's name adds the app's calls to the child's edit,
  // in the child's own form.
  auto edits = [](const std::string& text, std::vector<json> ranges) {
    json list = json::array();
    for (json& r : ranges) list.push_back({{"range", std::move(r)}, {"newText", text}});
    return list;
  };
  json rename = position_request(6, "textDocument/rename", handlers, 34, 15);
  rename["params"]["newName"] = "fetch_user";
  session->send(rename);
  auto renamed = session->next_matching([](const json& m) { return m.contains("id") && m["id"] == 6; });
  ASSERT_TRUE(renamed);
  json expected = type_renamed;
  // The app's edits include the call at (4,46–53) that the child reported only as a reference.
  // They are listed in document order.
  expected["changes"][app] = edits("fetchUser", {at(0, 9, 16), at(3, 32, 39), at(4, 46, 53)});
  EXPECT_EQ((*renamed)["result"], expected);
  // Started on a mention that is no declaration (User in the handler's
  // return type), the item is the one whose name the child's edit replaces.
  rename = position_request(7, "textDocument/rename", handlers, 34, 77);
  rename["params"]["newName"] = "Person";
  session->send(rename);
  renamed = session->next_matching([](const json& m) { return m.contains("id") && m["id"] == 7; });
  ASSERT_TRUE(renamed);
  expected["changes"][app] = edits("Person", {at(1, 14, 18), at(4, 25, 29)});
  EXPECT_EQ((*renamed)["result"], expected);

  // A position on no contract item leaves the child's answers as they are.
  session->send(position_request(4, "textDocument/hover", handlers, 0, 0));
  auto plain = session->next_matching([](const json& m) { return m.contains("id") && m["id"] == 4; });
  ASSERT_TRUE(plain);
  EXPECT_EQ((*plain)["result"]["contents"]["value"], "standin hover");
  session->send(position_request(5, "textDocument/references", handlers, 0, 0));
  auto untouched = session->next_matching([](const json& m) { return m.contains("id") && m["id"] == 5; });
  ASSERT_TRUE(untouched);
  // Only the child's reference, with nothing added.
  EXPECT_EQ((*untouched)["result"], json::array({known}));
  session->send_shutdown_and_exit();
  EXPECT_EQ(session->finish(), 0);
}

TEST_F(ProxyTest, APlainTextHoverGetsTheContractInPlainText) {
  use_fixture("tests/fixtures/ls-xlang");
  auto session = start({{"STANDIN_HOVER_KIND", "plaintext"}});
  session->send(initialize_request());
  ASSERT_TRUE(session->next());
  session->send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
  session->send(position_request(2, "textDocument/hover", uri("crates/api/src/handlers.rs"), 34, 15));
  auto hover = session->next_matching([](const json& m) { return m.contains("id") && m["id"] == 2; });
  ASSERT_TRUE(hover);
  EXPECT_EQ((*hover)["result"]["contents"],
            (json{{"kind", "plaintext"},
                  {"value",
                   "standin hover\n\n---\n\nGET /users/{id}\n\napi::handlers::get_user\n\nFetches one user.\n\nErrors: "
                   "NotFound (404), Forbidden (403)\n\nTypeScript: users.getUser — 3 usage(s)"}}));
  session->send_shutdown_and_exit();
  EXPECT_EQ(session->finish(), 0);
}

TEST_F(ProxyTest, ACrashLoopEndsInDegradedModeWithAnswersForWhatWasInFlight) {
  // The test expects this setting to make the child exit repeatedly, enough for the proxy to stop
  // respawning it.
  auto session = start({{"STANDIN_EXIT_AFTER", "3"}});
  session->send(initialize_request());
  ASSERT_TRUE(session->next());
  session->send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
  // A method the proxy does not handle itself. The request is still in flight when the child dies,
  // and the proxy must answer it.
  session->send({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "custom/never"}, {"params", json::object()}});
  auto in_flight = session->next_matching([](const json& m) { return m.contains("id") && m["id"] == 2; });
  ASSERT_TRUE(in_flight);
  // -32603 is JSON-RPC's "Internal error". The message tells the editor a retry may succeed.
  EXPECT_EQ((*in_flight)["error"], (json{{"code", -32603}, {"message", "rust-analyzer exited; retry shortly"}}));
  auto message = session->next_matching([](const json& m) { return is_method(m, "window/showMessage"); });
  ASSERT_TRUE(message);
  // Message type 1 is Error in LSP.
  EXPECT_EQ((*message)["params"],
            (json{{"type", 1},
                  {"message",
                   "vantrel: rust-analyzer unavailable (rust-analyzer is crash-looping; not respawning yet); running "
                   "degraded"}}));
  // at(0) throws if the child logged nothing.
  pid_t standin_pid = standin_log().at(0)["pid"].get<pid_t>();
  EXPECT_FALSE(process_exists(standin_pid));  // killed and reaped before the message went out

  // From now on the proxy answers itself.
  session->send({{"jsonrpc", "2.0"}, {"id", 3}, {"method", "textDocument/completion"}, {"params", json::object()}});
  auto completion = session->next_matching([](const json& m) { return m.contains("id") && m["id"] == 3; });
  ASSERT_TRUE(completion);
  // In degraded mode, requests the proxy cannot answer get -32601, "Method not found".
  EXPECT_EQ((*completion)["error"]["code"], -32601);
  session->send_shutdown_and_exit();
  EXPECT_EQ(session->finish(), 0);
}

TEST_F(ProxyTest, ACrashAfterTheGuardRespawnsAndReplaysOpenRustDocuments) {
  // Unlike the crash loop above, this setting is expected to give a single crash followed by one
  // respawn.
  auto session = start({{"STANDIN_EXIT_AFTER", "11"}});
  session->send(initialize_request());
  ASSERT_TRUE(session->next());
  session->send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
  // An unsaved Rust document with version 7. The new child must receive it exactly as sent.
  session->send({{"jsonrpc", "2.0"},
                 {"method", "textDocument/didOpen"},
                 {"params",
                  {{"textDocument",
                    {{"uri", uri("crates/api/src/lib.rs")}, {"languageId", "rust"}, {"version", 7}, {"text", "mod handlers;\n// unsaved\n"}}}}}});
  // A TypeScript document, which must not be replayed to rust-analyzer.
  session->send({{"jsonrpc", "2.0"},
                 {"method", "textDocument/didOpen"},
                 {"params",
                  {{"textDocument",
                    {{"uri", uri("app/src/main.ts")}, {"languageId", "typescript"}, {"version", 1}, {"text", "export {};\n"}}}}}});
  auto message = session->next_matching([](const json& m) { return is_method(m, "window/showMessage"); });
  ASSERT_TRUE(message);
  // Message type 2 is Warning: a restart is less serious than degraded mode.
  EXPECT_EQ((*message)["params"], (json{{"type", 2}, {"message", "vantrel: rust-analyzer crashed and was restarted"}}));
  // The new child answers; by then it has logged the replayed documents.
  session->send({{"jsonrpc", "2.0"},
                 {"id", 9},
                 {"method", "textDocument/hover"},
                 {"params", {{"textDocument", {{"uri", uri("crates/api/src/lib.rs")}}}, {"position", {{"line", 0}, {"character", 0}}}}}});
  // Only a respawned child can answer this, so the replay has already happened by then.
  auto hover = session->next_matching([](const json& m) { return m.contains("id") && m["id"] == 9; });
  ASSERT_TRUE(hover);
  EXPECT_EQ((*hover)["result"]["contents"]["value"], "standin hover");
  session->send_shutdown_and_exit();
  EXPECT_EQ(session->finish(), 0);

  std::vector<json> received = standin_log();
  pid_t first = received.at(0)["pid"].get<pid_t>();
  std::vector<json> replayed;
  pid_t second = 0;
  for (const json& entry : received) {
    // Entries from the first child are skipped. second ends as the pid of the last other entry.
    if (entry["pid"].get<pid_t>() == first) continue;
    second = entry["pid"].get<pid_t>();
    if (is_method(entry["message"], "textDocument/didOpen")) replayed.push_back(entry["message"]["params"]);
  }
  ASSERT_NE(second, 0);
  // Exactly one didOpen reached the new child.
  ASSERT_EQ(replayed.size(), 1u);  // the TypeScript document is not sent
  EXPECT_EQ(replayed[0]["textDocument"], (json{{"uri", uri("crates/api/src/lib.rs")},
                                               {"languageId", "rust"},
                                               {"version", 7},
                                               {"text", "mod handlers;\n// unsaved\n"}}));
  // Neither child outlives the proxy.
  EXPECT_FALSE(process_exists(first));
  EXPECT_FALSE(process_exists(second));
}

TEST_F(ProxyTest, ABurstOfEditsNeverHoldsBackRustAnalyzersAnswers) {
  // Every rebuild stage is held back a second: rust-analyzer's answers must
  // not wait for any of it, and the tool's answers only for the rebuild of
  // the last edit.
  auto session = start({{kStageDelayVariable, "1000"}});
  session->send(initialize_request());
  ASSERT_TRUE(session->next());
  session->send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
  std::string handlers = uri("crates/api/src/handlers.rs");
  std::ifstream file(workspace_->root() / "crates/api/src/handlers.rs");
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  // Each version has its own unknown method, so a rebuild of any but the
  // last would show in the published diagnostics.
  auto version_text = [&](int version) {
    std::string broken = text;
    // Each version replaces "get," with a different name, for example "fetch21," for the last one.
    // This lets the published text show which version was analysed.
    broken.replace(broken.find("get,"), 4, "fetch" + std::to_string(version) + ",");
    return broken;
  };
  session->send({{"jsonrpc", "2.0"},
                 {"method", "textDocument/didOpen"},
                 {"params", {{"textDocument", {{"uri", handlers}, {"languageId", "rust"}, {"version", 1}, {"text", version_text(1)}}}}}});
  // Versions 2 through 21 are sent as twenty full-text didChange notifications right after the
  // didOpen.
  const int last = 21;
  for (int version = 2; version <= last; ++version)
    session->send({{"jsonrpc", "2.0"},
                   {"method", "textDocument/didChange"},
                   {"params",
                    {{"textDocument", {{"uri", handlers}, {"version", version}}},
                     {"contentChanges", {{{"text", version_text(version)}}}}}}});
  // Only rust-analyzer answers a completion; the tool's hover part needs
  // the analysis of the last version.
  session->send(position_request(50, "textDocument/completion", handlers, 0, 0));
  // Hover has both a child part and a tool part, so its answer waits for the tool's analysis.
  session->send(position_request(51, "textDocument/hover", handlers, 0, 0));

  // A publication counts as the tool's own when any of its diagnostics has source "vantrel".
  auto is_own_publication = [](const json& m) {
    if (!is_method(m, "textDocument/publishDiagnostics")) return false;
    for (const json& d : m["params"]["diagnostics"])
      if (d.value("source", "") == "vantrel") return true;
    return false;
  };
  std::vector<std::string> order;
  std::optional<json> first_own;
  // Stops after three recorded events. A failed next() ends the test through ASSERT_TRUE rather
  // than looping.
  while (order.size() < 3) {
    auto message = session->next();
    ASSERT_TRUE(message);
    if (message->value("id", json()) == 50) order.push_back("completion");
    if (message->value("id", json()) == 51) order.push_back("hover");
    // Only the first own publication is recorded, so later republishing cannot add to order.
    if (is_own_publication(*message) && !first_own) {
      first_own = *message;
      order.push_back("rebuilt");
    }
  }
  // The completion comes before the first rebuild, so the child's answers did not wait on
  // rebuilds. The hover comes only after the rebuild.
  EXPECT_EQ(order, (std::vector<std::string>{"completion", "rebuilt", "hover"}));
  ASSERT_TRUE(first_own);
  std::string published = (*first_own)["params"].dump();
  // The first rebuild already contains "fetch21", so no earlier version was rebuilt and published
  // first.
  EXPECT_NE(published.find("fetch" + std::to_string(last)), std::string::npos) << published;
  session->send_shutdown_and_exit();
  EXPECT_EQ(session->finish(), 0);

  // Every edit reached rust-analyzer, in order, ahead of the completion.
  std::vector<int> expected;
  // Expects versions 2 through 21, in that order.
  for (int version = 2; version <= last; ++version) expected.push_back(version);
  std::vector<int> versions;
  std::optional<std::vector<int>> before_completion;
  for (const json& entry : standin_log()) {
    const json& m = entry["message"];
    if (is_method(m, "textDocument/didChange")) versions.push_back(m["params"]["textDocument"]["version"]);
    // Keeps a copy of the versions seen up to the completion. An edit logged after the completion
    // would make this copy shorter than the full list.
    if (is_method(m, "textDocument/completion")) before_completion = versions;
  }
  EXPECT_EQ(versions, expected);
  // All twenty edits reached the child before the completion did.
  EXPECT_EQ(before_completion, expected);
}

TEST_F(ProxyTest, AChildThatCannotStartLeavesTheProxyDegraded) {
  ::setenv("VANTREL_RUST_ANALYZER", "/nonexistent/rust-analyzer", 1);
  // The environment variable wins over --rust-analyzer, as the expected message naming
  // /nonexistent/rust-analyzer shows.
  LspSession session({"lsp", "--rust-analyzer", "/also/ignored"}, workspace_->root());
  ::unsetenv("VANTREL_RUST_ANALYZER");
  session.send(initialize_request());
  auto init = session.next();
  ASSERT_TRUE(init);
  // Even without a child, initialize returns the proxy's own capabilities, including UTF-16
  // positions.
  EXPECT_EQ((*init)["result"]["capabilities"]["positionEncoding"], "utf-16");
  session.send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
  // The startup failure is reported only after "initialized".
  auto message = session.next_matching([](const json& m) { return is_method(m, "window/showMessage"); });
  ASSERT_TRUE(message);
  EXPECT_EQ((*message)["params"],
            (json{{"type", 1},
                  {"message",
                   "vantrel: failed to start rust-analyzer (failed to spawn `/nonexistent/rust-analyzer`: No such file "
                   "or directory); running degraded"}}));
  // finish() is called with no shutdown or exit sent, and status 0 is still expected.
  EXPECT_EQ(session.finish(), 0);
}

}  // namespace
}  // namespace vantrel::ls::testing
