// The Rust side of a rename done in TypeScript: which Rust name follows a
// TypeScript name, the workspace edits it is read from and applied with,
// and the proxy's round trip from the plugin's event to the Rust files (on
// disk, through the editor, or through rust-analyzer).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "ls/convert.h"
#include "ls/features/features.h"
#include "ls/proxy.h"
#include "ls/transport.h"
#include "lsp_session.h"

namespace vantrel::ls {
namespace {

namespace fs = std::filesystem;
using Kind = SymbolTarget::Kind;
using testing::WorkspaceCopy;

// Sets the same rule for serialising and deserialising, so a field renames alike in both
// directions.
model::Field field(const std::string& rust_name, const std::string& wire_name,
                   std::optional<model::RenameRule> rule = std::nullopt) {
  model::Field f;
  f.rust_name = rust_name;
  f.wire_name = wire_name;
  f.rename_all = f.rename_all_de = rule;
  return f;
}

/// A package made by hand, for names the extractor never produces (a
/// TypeScript name other than the Rust one).
PackageSnapshot hand_made_package() {
  PackageSnapshot package;
  model::TypeDecl user;
  user.rust_name = user.ts_name = "User";
  constexpr auto camel = model::RenameRule::CamelCase;
  // Field indexes 0 to 4 are the ones the cases below use: a camelCase wire name, a plain one with
  // no rule, an unrelated serde rename, a one-word name under camelCase, and an UPPERCASE one.
  user.shape.value = model::TypeShape::Struct{{field("display_name", "displayName", camel), field("role", "role"),
                                               field("user_name", "login", camel), field("name", "name", camel),
                                               field("kind", "KIND", model::RenameRule::UpperCase)},
                                              false};
  model::TypeDecl account;
  account.rust_name = "Account";
  // Its TypeScript name differs from its Rust name, so renaming it in TypeScript gives no Rust
  // name.
  account.ts_name = "AccountRecord";
  model::TypeDecl role;
  role.rust_name = role.ts_name = "Role";
  model::EnumVariant guest;
  guest.rust_name = "Guest";
  guest.wire_name = "Guest";
  guest.fields = {field("until", "until")};
  role.shape.value = model::TypeShape::Enum{{guest}, {}};
  model::Contract contract;
  contract.types = {user, account, role};
  model::ErrorDecl error;
  error.rust_name = error.ts_name = "UserError";
  model::ErrorVariant forbidden;
  forbidden.rust_name = forbidden.tag = "Forbidden";
  forbidden.fields = {field("reason", "reason")};
  error.variants = {forbidden};
  model::ErrorDecl renamed_error;
  renamed_error.rust_name = "Oops";
  // Like Account, its TypeScript name differs from the Rust one.
  renamed_error.ts_name = "OopsError";
  contract.errors = {error, renamed_error};
  model::Endpoint endpoint;
  endpoint.rust_name = "get_user";
  endpoint.ts_name = "getUser";
  contract.endpoints = {endpoint};
  package.contract = std::make_shared<const model::Contract>(std::move(contract));
  return package;
}

TEST(RustNameFor, FollowsTheTypeScriptNameOnlyWhereTheRustNameDeterminesIt) {
  PackageSnapshot package = hand_made_package();
  State state(fs::temp_directory_path(), true);
  struct Case {
    SymbolTarget target;
    const char* new_name;
    std::optional<std::string> expected;
  };
  // The new Rust name must map back to exactly the TypeScript name under the member's rule. For
  // example, "SORT_KEY" under UPPERCASE comes from "sort_key", and "fetchUser" comes from
  // "fetch_user" under camelCase. In these cases, names that are not identifiers, variant renames,
  // and renames of an index outside the contract all give nothing.
  const Case cases[] = {
      {{Kind::Endpoint, 0}, "fetchUser", "fetch_user"},
      {{Kind::Endpoint, 0}, "FetchUser", std::nullopt},  // fetch_user comes back as fetchUser
      {{Kind::StructField, 0, 0}, "fullName", "full_name"},  // wire name is the camel form
      {{Kind::StructField, 0, 0}, "FullName", std::nullopt},
      {{Kind::StructField, 0, 1}, "rank", "rank"},  // wire name is the Rust name
      {{Kind::StructField, 0, 2}, "userLogin", std::nullopt},  // an unrelated serde rename
      // One word spells alike in Rust and on the wire; the rule still decides.
      {{Kind::StructField, 0, 3}, "fullName", "full_name"},
      {{Kind::StructField, 0, 3}, "full_name", std::nullopt},  // camelCase never writes "_"
      {{Kind::StructField, 0, 4}, "SORT_KEY", "sort_key"},
      {{Kind::StructField, 0, 1}, "2fast", std::nullopt},
      {{Kind::StructField, 0, 1}, "fetch-user", std::nullopt},
      {{Kind::Type, 0}, "Person", "Person"},
      {{Kind::Type, 1}, "Person", std::nullopt},  // TypeScript name differs from the Rust name
      {{Kind::Type, 7}, "Person", std::nullopt},  // no longer in the contract
      {{Kind::EnumVariant, 2, 0}, "Visitor", std::nullopt},
      {{Kind::EnumVariantField, 2, 0, 0}, "till", "till"},
      {{Kind::Error, 0}, "Failure", "Failure"},
      {{Kind::Error, 1}, "Failure", std::nullopt},
      {{Kind::ErrorVariant, 0, 0}, "Denied", std::nullopt},
      {{Kind::ErrorVariantField, 0, 0, 0}, "why", "why"},
  };
  for (const Case& c : cases) {
    // Only the target changes from case to case; the other symbol fields are the same for every
    // case.
    RustSymbol symbol{c.target, "x", "a.rs", 0, 1};
    EXPECT_EQ(rename::rust_name_for(state, package, symbol, c.new_name), c.expected)
        << static_cast<int>(c.target.kind) << " " << c.new_name;
  }
}

/// The cross-language fixture, analysed.
class RustComplementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy's name is built from the current test's name, so each test gets a distinct one.
    workspace_.emplace("tests/fixtures/ls-xlang", std::string("rncomp-") + current_test());
    state_.emplace(workspace_->root(), true);
    // Analysis runs before the snapshot is read; the asserts then require exactly one analysed
    // package.
    state_->ensure_fresh();
    ASSERT_NE(state_->snapshot(), nullptr);
    ASSERT_EQ(state_->snapshot()->packages.size(), 1u);
  }

  static std::string current_test() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
  const PackageSnapshot& package() const { return state_->snapshot()->packages[0]; }
  fs::path path(const std::string& relative) const { return workspace_->root() / relative; }
  std::string uri(const std::string& relative) const { return path_to_uri(path(relative)); }

  /// The id of the item whose Rust name is `name` in `kind`.
  std::string id_of(Kind kind, const std::string& name) const {
    // Each symbol's byte span is cut from the text of handlers.rs and compared with the name, and
    // the first symbol of the given kind that matches wins.
    std::optional<std::string> text = state_->read_text(path("crates/api/src/handlers.rs"));
    for (const RustSymbol& symbol : package().symbols)
      if (symbol.target.kind == kind && text->substr(symbol.start, symbol.end - symbol.start) == name)
        return std::string(symbol.id);
    // Gives an empty id so the test carries on and fails where that id is used.
    ADD_FAILURE() << name;
    return "";
  }

  std::optional<WorkspaceCopy> workspace_;
  std::optional<State> state_;
};

// An LSP range that stays on one line, from one character column to another.
json at(uint32_t line, uint32_t start, uint32_t end) {
  return {{"start", {{"line", line}, {"character", start}}}, {"end", {{"line", line}, {"character", end}}}};
}

json edit(json range, const std::string& text) { return {{"range", std::move(range)}, {"newText", text}}; }

TEST_F(RustComplementTest, AHandlerRenamedInTypeScriptRenamesTheDeclarationAndItsMounts) {
  // Every range below spans 8 characters, the length of "get_user": 13 to 21, 27 to 35 and 37 to
  // 45. They are the declaration, its mount in handlers.rs and its mount in lib.rs.
  std::string id(package().contract->endpoints.at(0).id.str());
  auto complement = rename::rust_complement(*state_, id, "fetchUser");
  ASSERT_TRUE(complement);
  EXPECT_EQ(complement->rust_name, "fetch_user");
  ASSERT_TRUE(complement->position);
  EXPECT_EQ(complement->position->first, path("crates/api/src/handlers.rs"));
  EXPECT_EQ(complement->position->second, (Position{34, 13}));
  json expected = {{"documentChanges",
                    {{{"textDocument", {{"uri", uri("crates/api/src/handlers.rs")}, {"version", nullptr}}},
                      {"edits", {edit(at(34, 13, 21), "fetch_user"), edit(at(40, 27, 35), "fetch_user")}}},
                     {{"textDocument", {{"uri", uri("crates/api/src/lib.rs")}, {"version", nullptr}}},
                      {"edits", {edit(at(4, 37, 45), "fetch_user")}}}}}};
  // No file is open in the editor, so every version is null.
  EXPECT_EQ(json(complement->edit), expected);
}

TEST_F(RustComplementTest, MembersFollowTheirWireNameAndRefusalsGiveNothing) {
  auto field = rename::rust_complement(*state_, id_of(Kind::StructField, "display_name"), "fullName");
  ASSERT_TRUE(field);
  EXPECT_EQ(field->rust_name, "full_name");
  // Columns 8 to 20 span the 12 characters of "display_name".
  EXPECT_EQ(json(field->edit)["documentChanges"][0]["edits"], json::array({edit(at(5, 8, 20), "full_name")}));
  auto param = rename::rust_complement(*state_, id_of(Kind::PathParam, "id"), "key");
  ASSERT_TRUE(param);
  // A path parameter keeps the new name as written.
  EXPECT_EQ(param->rust_name, "key");

  std::string endpoint(package().contract->endpoints.at(0).id.str());
  // Refused here: a name that does not map back to "fetchUser", names that are not identifiers,
  // renames of variants, and an id that matches no symbol.
  const std::pair<std::string, std::string> refused[] = {
      {endpoint, "FetchUser"},          {endpoint, "2fast"},
      {endpoint, "fetch-user"},      {id_of(Kind::EnumVariant, "Admin"), "Boss"},
      {id_of(Kind::ErrorVariant, "NotFound"), "Missing"},
      {"type:0123456789abcdef", "Person"},
  };
  for (const auto& [symbol, name] : refused)
    EXPECT_EQ(rename::rust_complement(*state_, symbol, name), std::nullopt) << symbol << " " << name;
}

TEST(FilterToRust, KeepsTheRustDocumentsOfEveryEditShape) {
  const std::string rs = "file:///w/a.rs", ts = "file:///w/b.ts";
  json edits = json::array({edit(at(0, 1, 2), "x")});
  json rs_doc = {{"textDocument", {{"uri", rs}, {"version", 3}}}, {"edits", edits}};
  json ts_doc = {{"textDocument", {{"uri", ts}, {"version", nullptr}}}, {"edits", edits}};
  json untitled = {{"textDocument", {{"uri", "untitled:c.rs"}, {"version", nullptr}}}, {"edits", edits}};
  struct Case {
    const char* name;
    json edit;
    json rust;
    json documents;  // document_edits of the edit itself
  };
  // An untitled URI ends in .rs but is still left out of the Rust edit. documentChanges entries
  // that are not text document edits (create, rename) and changeAnnotations are dropped from both
  // results. The "changes" form comes back from document_edits as documentChanges entries with
  // null versions.
  const Case cases[] = {
      {"changes", {{"changes", {{rs, edits}, {ts, edits}}}}, {{"changes", {{rs, edits}}}},
       {{{"textDocument", {{"uri", rs}, {"version", nullptr}}}, {"edits", edits}}, ts_doc}},
      {"document edits",
       {{"documentChanges", {rs_doc, ts_doc, untitled}}, {"changeAnnotations", {{"a", {{"label", "x"}}}}}},
       {{"documentChanges", {rs_doc}}},
       {rs_doc, ts_doc, untitled}},
      {"resource operations",
       {{"documentChanges",
         {{{"kind", "create"}, {"uri", "file:///w/new.rs"}}, rs_doc,
          {{"kind", "rename"}, {"oldUri", rs}, {"newUri", "file:///w/b.rs"}}, ts_doc}}},
       {{"documentChanges", {rs_doc}}},
       {rs_doc, ts_doc}},
      {"malformed",
       {{"changes", 5}, {"documentChanges", {1, {{"textDocument", "x"}, {"edits", edits}}, {{"textDocument", {{"uri", rs}}}, {"edits", {7, edit(json::object(), "y")}}}}}},
       {{"documentChanges", {{{"textDocument", {{"uri", rs}}}, {"edits", {7, edit(json::object(), "y")}}}}}},
       {{{"textDocument", {{"uri", rs}, {"version", nullptr}}}, {"edits", json::array()}}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rename::filter_to_rust(c.edit), c.rust) << c.name;
    EXPECT_EQ(json(rename::document_edits(c.edit)), c.documents) << c.name;
  }
  // Input that is not an object gives an empty edit and no documents.
  EXPECT_EQ(rename::filter_to_rust(json(nullptr)), json::object());
  EXPECT_TRUE(rename::document_edits(json("x")).empty());
}

/// What the proxy asked the plugin hub to save, from the proxy's thread.
struct SaveLog {
  // The proxy's thread writes saves while the test thread reads them, so both go through this
  // lock.
  std::mutex mutex;
  std::vector<std::vector<std::string>> saves;
  // Returns a copy taken under the lock, which the test can compare without holding it.
  std::vector<std::vector<std::string>> taken() {
    std::lock_guard lock(mutex);
    return saves;
  }
};

// Records each save request and ignores snapshots. Rename location queries always fail with "no
// plugin".
class FakeHub : public PluginHub {
 public:
  explicit FakeHub(std::shared_ptr<SaveLog> log) : log_(std::move(log)) {}
  void set_snapshot(const nlohmann::json&) override {}
  void request_saves(const std::vector<std::string>& files) override {
    std::lock_guard lock(log_->mutex);
    log_->saves.push_back(files);
  }
  base::Result<std::vector<PluginLocation>, std::string> query_rename_locations(const std::string&, uint32_t,
                                                                                double) override {
    return base::err(std::string("no plugin"));
  }

 private:
  std::shared_ptr<SaveLog> log_;
};

/// A proxy in this process, with a fake plugin hub and, optionally, the
/// rust-analyzer stand-in; the test is the editor at the other end of two
/// pipes. `run` starts the main loop on a thread of its own; without it the
/// test calls the proxy directly.
class ProxyHarness {
 public:
  explicit ProxyHarness(const fs::path& root, bool with_standin = false) {
    ::signal(SIGPIPE, SIG_IGN);
    // to_proxy_ carries the editor's messages to the proxy, and from_proxy_ carries the proxy's
    // messages back. In each pair, [0] is the read end and [1] the write end.
    EXPECT_EQ(::pipe2(to_proxy_, O_CLOEXEC), 0);  // a child must not hold the editor's end open
    EXPECT_EQ(::pipe2(from_proxy_, O_CLOEXEC), 0);
    // The transport reads the editor's pipe, writes the proxy's replies, and posts what it reads
    // to the inbox.
    transport_.emplace(to_proxy_[0], from_proxy_[1], inbox_.sender());
    int fd = from_proxy_[0];
    // A proxy that never says what the test waits for fails the test
    // instead of hanging it.
    frames_.emplace([fd](char* buffer, size_t size) -> ptrdiff_t {
      pollfd ready{fd, POLLIN, 0};
      // The wait is 60000 ms, one minute. A timeout or poll error returns -1, which ends
      // next_matching with no message.
      if (::poll(&ready, 1, 60'000) != 1) return -1;
      return ::read(fd, buffer, size);
    });
    // The same initialize parameters go to the rust-analyzer child and to the proxy.
    json init = {{"processId", ::getpid()}, {"rootUri", path_to_uri(root)}, {"capabilities", json::object()}};
    std::unique_ptr<RaChild> ra;
    if (with_standin) {
      auto child = RaChild::spawn(fs::path(VANTREL_SOURCE_DIR) / "tests/ls/ra_standin.mjs", root, init, inbox_, 1);
      EXPECT_TRUE(child) << (child ? "" : child.error());
      // If spawning fails, ra stays null and the proxy runs without rust-analyzer.
      if (child) ra = std::move(child).value();
    }
    // The hub shares saves_ with the harness, so saves() sees what the proxy asked for.
    proxy_.emplace(*transport_, inbox_, State(root, true), init, std::move(ra), std::make_unique<FakeHub>(saves_));
    proxy_->refresh();
  }
  ~ProxyHarness() {
    ::close(to_proxy_[1]);  // the editor goes away: the loop ends
    // With the loop running, joining waits for main_loop to see the closed pipe and return.
    if (loop_.joinable()) {
      loop_.join();
    } else {
      // The reader thread ends with this; only then may its descriptor go.
      while (auto event = inbox_.recv())
        if (std::holds_alternative<EditorClosed>(*event)) break;
    }
    ::close(from_proxy_[0]);
    // The proxy was built on the transport, and it is destroyed before the transport is finished.
    proxy_.reset();
    transport_->finish();
    ::close(to_proxy_[0]);
    ::close(from_proxy_[1]);
  }

  void run() {
    // main_loop's result is discarded; the loop ends when the destructor closes the editor's write
    // end.
    loop_ = std::thread([this] { (void)proxy_->main_loop(); });
  }
  Proxy& proxy() { return *proxy_; }
  std::vector<std::vector<std::string>> saves() { return saves_->taken(); }

  // Goes straight into the inbox and does not pass through the editor pipe, so it can overtake
  // messages still waiting in the pipe.
  void post(PluginEvent event) { inbox_.sender().send(std::move(event)); }
  void send(const json& message) {
    std::string frame = encode_frame(message.dump());
    // The whole frame must go out in one write, or the test fails.
    EXPECT_EQ(::write(to_proxy_[1], frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
  }
  /// The next message to the editor that `wanted` accepts.
  template <class Pred>
  std::optional<json> next_matching(Pred wanted) {
    for (;;) {
      auto body = frames_->next();
      // No message comes back when the reader fails, reaches the end of the pipe, or hits the poll
      // timeout.
      if (!body || !body.value()) return std::nullopt;
      json message = json::parse(**body);
      if (wanted(message)) return message;
    }
  }
  /// Sends a request and waits for its answer: everything sent before it
  /// has been handled by then.
  std::optional<json> round_trip(const json& request) {
    send(request);
    // An answer carries the same id and no method. Checking both keeps a proxy request that reuses
    // the id from being taken for the answer.
    return next_matching([&](const json& m) { return m.contains("id") && m["id"] == request["id"] && !m.contains("method"); });
  }

 private:
  int to_proxy_[2] = {-1, -1};
  int from_proxy_[2] = {-1, -1};
  Inbox inbox_;
  std::optional<Transport> transport_;
  std::optional<FrameReader> frames_;
  // Declared before proxy_, so the log is still there while the hub inside the proxy can write to
  // it.
  std::shared_ptr<SaveLog> saves_ = std::make_shared<SaveLog>();
  std::optional<Proxy> proxy_;
  std::thread loop_;
};

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file byte for byte; a file that is missing reads as empty.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_all(const fs::path& path, const std::string& text) {
  // Replaces any earlier contents.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A hover at 0:0. The tests use its answer only to know that everything sent earlier has been
// handled.
json hover_request(int id, const std::string& uri) {
  return {{"jsonrpc", "2.0"},
          {"id", id},
          {"method", "textDocument/hover"},
          {"params", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 0}, {"character", 0}}}}}};
}

TEST_F(RustComplementTest, AClosedFileIsEditedOnDiskInUtf16Columns) {
  // Two edits on one line after a two-byte character, given out of order.
  fs::path file = path("crates/api/src/notes.rs");
  write_all(file, "// x\n/* \xC3\xA9 */ let member = 1;\n");
  ProxyHarness harness(workspace_->root());
  json change = {{"changes",
                  {{uri("crates/api/src/notes.rs"),
                    {edit(at(1, 21, 22), "2"), edit(at(1, 12, 18), "associate"), edit(at(1, 99, 99), "!")}}}}};
  // Called directly, without the main loop. The file is closed, so the edit is written to disk and
  // only the given TypeScript file is asked to be saved.
  harness.proxy().apply_rust_complement(change, {"/app/a.ts"});
  // The column past the end of the line lands at its end.
  EXPECT_EQ(read_all(file), "// x\n/* \xC3\xA9 */ let associate = 2;!\n");
  EXPECT_EQ(harness.saves(), (std::vector<std::vector<std::string>>{{"/app/a.ts"}}));
}

TEST_F(RustComplementTest, OpenFilesGoThroughTheEditorAndAreSavedOnlyOnceApplied) {
  ProxyHarness harness(workspace_->root());
  harness.run();
  std::string handlers = uri("crates/api/src/handlers.rs");
  std::string before = read_all(path("crates/api/src/handlers.rs"));
  harness.send({{"jsonrpc", "2.0"},
                {"method", "textDocument/didOpen"},
                {"params", {{"textDocument", {{"uri", handlers}, {"languageId", "rust"}, {"version", 3}, {"text", before}}}}}});
  // Plugin events skip the editor's pipe: the open must have landed first.
  ASSERT_TRUE(harness.round_trip(hover_request(9, handlers)));
  auto is_apply = [](const json& m) { return m.value("method", "") == "workspace/applyEdit"; };

  // The event carries the symbol id, the new TypeScript name and the TypeScript files to save.
  harness.post({id_of(Kind::StructField, "display_name"), "fullName", {"/app/a.ts"}});
  auto apply = harness.next_matching(is_apply);
  ASSERT_TRUE(apply);
  // Apply request ids count up from 1 across the session.
  EXPECT_EQ((*apply)["id"], "vantrel:apply:1");
  // The file is open at version 3, so the edit names that version and is sent to the editor
  // instead of being written to disk.
  EXPECT_EQ((*apply)["params"],
            (json{{"edit",
                   {{"documentChanges",
                     {{{"textDocument", {{"uri", handlers}, {"version", 3}}},
                       {"edits", {edit(at(5, 8, 20), "full_name")}}}}}}}}));
  // A refused apply leads to no save at all.
  harness.send({{"jsonrpc", "2.0"}, {"id", "vantrel:apply:1"}, {"result", {{"applied", false}}}});
  ASSERT_TRUE(harness.round_trip(hover_request(10, handlers)));
  EXPECT_TRUE(harness.saves().empty());

  harness.post({id_of(Kind::StructField, "role"), "rank", {"/app/a.ts"}});
  apply = harness.next_matching(is_apply);
  ASSERT_TRUE(apply);
  EXPECT_EQ((*apply)["id"], "vantrel:apply:2");
  // Answers the proxy cannot use change nothing and end nothing.
  harness.send({{"jsonrpc", "2.0"}, {"id", "vantrel:apply:99"}, {"result", {{"applied", true}}}});
  // An id that is an object, and an answer with both an error and a result, must also be ignored.
  harness.send({{"jsonrpc", "2.0"}, {"id", json::object()}, {"result", 5}});
  harness.send({{"jsonrpc", "2.0"}, {"id", "vantrel:apply:2"}, {"error", {{"code", 1}, {"message", "x"}}}, {"result", "x"}});
  ASSERT_TRUE(harness.round_trip(hover_request(11, handlers)));
  EXPECT_TRUE(harness.saves().empty());

  harness.post({id_of(Kind::StructField, "role"), "rank", {"/app/a.ts"}});
  apply = harness.next_matching(is_apply);
  ASSERT_TRUE(apply);
  // The count went on to 3 although request 2 failed.
  EXPECT_EQ((*apply)["id"], "vantrel:apply:3");
  harness.send({{"jsonrpc", "2.0"}, {"id", "vantrel:apply:3"}, {"result", {{"applied", true}}}});
  // A second answer to the same request must not save again, so exactly one save is expected
  // below.
  harness.send({{"jsonrpc", "2.0"}, {"id", "vantrel:apply:3"}, {"result", {{"applied", true}}}});
  ASSERT_TRUE(harness.round_trip(hover_request(12, handlers)));
  // Once the edit is applied, the Rust file is saved first and the TypeScript files after it.
  EXPECT_EQ(harness.saves(),
            (std::vector<std::vector<std::string>>{{path("crates/api/src/handlers.rs").string(), "/app/a.ts"}}));
  // The disk is the editor's business while the file is open.
  EXPECT_EQ(read_all(path("crates/api/src/handlers.rs")), before);
}

TEST_F(RustComplementTest, WithoutRustAnalyzerTheToolsOwnEditLandsOnDiskAndTheClientIsRegenerated) {
  ProxyHarness harness(workspace_->root());
  harness.run();
  // Without rust-analyzer, the tool's own edit is written to the closed Rust files.
  harness.post({std::string(package().contract->endpoints.at(0).id.str()), "fetchUser", {"/app/a.ts"}});
  ASSERT_TRUE(harness.round_trip(hover_request(10, uri("crates/api/src/handlers.rs"))));
  std::string handlers = read_all(path("crates/api/src/handlers.rs"));
  EXPECT_NE(handlers.find("pub async fn fetch_user(id"), std::string::npos);
  EXPECT_NE(handlers.find(".endpoint(fetch_user)"), std::string::npos);
  EXPECT_NE(read_all(path("crates/api/src/lib.rs")).find(".endpoint(handlers::fetch_user)"), std::string::npos);
  // The Rust files were edited on disk, so only the TypeScript file is asked to be saved.
  EXPECT_EQ(harness.saves(), (std::vector<std::vector<std::string>>{{"/app/a.ts"}}));
  // The generated client now uses the new endpoint name, and the old name no longer appears
  // anywhere in it.
  std::string client = read_all(path("target/vantrel/packages/@demo/api/endpoints/users.ts"));
  EXPECT_NE(client.find("fetchUser"), std::string::npos);
  EXPECT_EQ(client.find("getUser"), std::string::npos);
}

/// The stand-in's log of what it received.
std::vector<json> standin_log(const fs::path& log) {
  std::vector<json> entries;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) entries.push_back(json::parse(line)["message"]);
  return entries;
}

class RustComplementStandinTest : public RustComplementTest {
 protected:
  void SetUp() override {
    if (std::system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
    RustComplementTest::SetUp();
    // The log lives beside the workspace root; any log left from an earlier run is removed.
    log_ = workspace_->root().string() + ".standin.log";
    fs::remove(log_);
  }
  void TearDown() override {
    // log_ stays empty when SetUp skipped before setting it, and then there is nothing to remove.
    if (!log_.empty()) fs::remove(log_);
  }
  /// Sets the stand-in's variables for the child about to start.
  void standin_env(const std::vector<std::pair<std::string, std::string>>& env) {
    ::setenv("STANDIN_LOG", log_.c_str(), 1);
    // These are set in this process before the harness spawns the child, which inherits them.
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    // The names are remembered so that clear_env can unset them once the child has started.
    names_.clear();
    for (const auto& [name, value] : env) names_.push_back(name);
  }
  void clear_env() {
    ::unsetenv("STANDIN_LOG");
    for (const auto& name : names_) ::unsetenv(name.c_str());
  }
  std::vector<json> renames_received() const {
    std::vector<json> out;
    for (const json& m : standin_log(log_))
      if (m.value("method", "") == "textDocument/rename") out.push_back(m);
    return out;
  }

  std::string log_;
  std::vector<std::string> names_;
};

TEST_F(RustComplementStandinTest, RustAnalyzerRenamesTheRustSideAndOnlyItsRustEditsAreApplied) {
  std::string handlers = uri("crates/api/src/handlers.rs");
  std::string app = uri("app/src/main.ts");
  // rust-analyzer's answer, with a TypeScript edit that must not be applied
  // (the plugin already renamed the app).
  json answer = {{"documentChanges",
                  {{{"textDocument", {{"uri", handlers}, {"version", nullptr}}},
                    {"edits", {edit(at(34, 13, 21), "fetch_user"), edit(at(40, 27, 35), "fetch_user")}}},
                   {{"textDocument", {{"uri", app}, {"version", nullptr}}}, {"edits", {edit(at(0, 9, 16), "oops")}}},
                   {{"textDocument", {{"uri", uri("crates/api/src/lib.rs")}, {"version", nullptr}}},
                    {"edits", {edit(at(4, 37, 45), "fetch_user")}}}}}};
  standin_env({{"STANDIN_RENAME", answer.dump()}, {"STANDIN_RENAME_REFUSE", "rank"}});
  ProxyHarness harness(workspace_->root(), /*with_standin=*/true);
  // The child has already started, so these variables are no longer needed here.
  clear_env();
  harness.run();
  std::string app_before = read_all(path("app/src/main.ts"));
  std::string handlers_before = read_all(path("crates/api/src/handlers.rs"));

  // Refused by rust-analyzer: nothing changes, nothing is saved.
  harness.post({id_of(Kind::StructField, "role"), "rank", {"/app/a.ts"}});
  ASSERT_TRUE(harness.round_trip(hover_request(10, handlers)));
  EXPECT_EQ(read_all(path("crates/api/src/handlers.rs")), handlers_before);
  EXPECT_TRUE(harness.saves().empty());

  harness.post({std::string(package().contract->endpoints.at(0).id.str()), "fetchUser", {"/app/a.ts"}});
  ASSERT_TRUE(harness.round_trip(hover_request(11, handlers)));
  std::vector<json> renames = renames_received();
  ASSERT_EQ(renames.size(), 2u);
  // Rename ids count up from 1, and the refused request took the first.
  EXPECT_EQ(renames[0]["id"], "vantrel:rename:1");
  EXPECT_EQ(renames[1]["id"], "vantrel:rename:2");
  // The request asks for a rename at the declaration position that rust_complement found, with the
  // Rust name.
  EXPECT_EQ(renames[1]["params"], (json{{"textDocument", {{"uri", handlers}}},
                                        {"position", {{"line", 34}, {"character", 13}}},
                                        {"newName", "fetch_user"}}));
  std::string renamed = read_all(path("crates/api/src/handlers.rs"));
  EXPECT_NE(renamed.find("pub async fn fetch_user(id"), std::string::npos);
  EXPECT_NE(renamed.find(".endpoint(fetch_user)"), std::string::npos);
  EXPECT_NE(read_all(path("crates/api/src/lib.rs")).find(".endpoint(handlers::fetch_user)"), std::string::npos);
  // The TypeScript edit in the answer was left out, so the app is unchanged.
  EXPECT_EQ(read_all(path("app/src/main.ts")), app_before);
  // Rust files that are closed are edited on disk, so only the TypeScript file is asked to be
  // saved.
  EXPECT_EQ(harness.saves(), (std::vector<std::vector<std::string>>{{"/app/a.ts"}}));
}

TEST_F(RustComplementStandinTest, AChildThatDiesBeforeAnsweringLeavesTheToolsOwnEdit) {
  standin_env({{"STANDIN_EXIT_ON_RENAME", "1"}});
  ProxyHarness harness(workspace_->root(), /*with_standin=*/true);
  clear_env();
  harness.run();
  harness.post({std::string(package().contract->endpoints.at(0).id.str()), "fetchUser", {"/app/a.ts"}});
  // It died within the crash-loop guard, so the proxy goes on degraded.
  ASSERT_TRUE(harness.next_matching([](const json& m) { return m.value("method", "") == "window/showMessage"; }));
  // The round trip makes sure the fallback edit has been handled before the files are read.
  ASSERT_TRUE(harness.round_trip(hover_request(10, uri("crates/api/src/handlers.rs"))));
  // The tool's own edit was applied in place of rust-analyzer's, both in handlers.rs and in
  // lib.rs.
  EXPECT_NE(read_all(path("crates/api/src/handlers.rs")).find("pub async fn fetch_user(id"), std::string::npos);
  EXPECT_NE(read_all(path("crates/api/src/lib.rs")).find(".endpoint(handlers::fetch_user)"), std::string::npos);
  EXPECT_EQ(harness.saves(), (std::vector<std::vector<std::string>>{{"/app/a.ts"}}));
}

}  // namespace
}  // namespace vantrel::ls
