// The plugin hub inside a real `vantrel lsp` run (without rust-analyzer): the
// announcement file while it runs and after "exit" or a termination signal,
// the snapshot a plugin receives, and the plugin's property places in
// references and rename.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include "base/read_file.h"
#include "base/utf8.h"
#include "hub_client.h"
#include "ls/convert.h"
#include "lsp_session.h"

namespace vantrel::ls::testing {
namespace {

namespace fs = std::filesystem;

TEST(HubSession, APluginServesPropertyPlacesUntilTheServerExits) {
  WorkspaceCopy workspace("tests/fixtures/ls-xlang", "hub-session");
  const fs::path& root = workspace.root();
  ::setenv("VANTREL_RUST_ANALYZER", "off", 1);
  LspSession session({"lsp"}, root);
  ::unsetenv("VANTREL_RUST_ANALYZER");
  std::string handlers = path_to_uri(root / "crates/api/src/handlers.rs");
  fs::path app = root / "app/src/main.ts";
  auto request = [&](int id, const std::string& method, json params) {
    session.send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
  };
  auto answer = [&](int id) { return session.next_matching([&](const json& m) { return m.value("id", json()) == id; }); };
  json at_field = {{"textDocument", {{"uri", handlers}}}, {"position", {{"line", 5}, {"character", 8}}}};

  request(1, "initialize", {{"rootUri", path_to_uri(root)}, {"capabilities", json::object()}});
  ASSERT_TRUE(answer(1));
  session.send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
  request(2, "textDocument/hover", at_field);  // answered once the main loop runs, hub and all
  ASSERT_TRUE(answer(2));

  fs::path announcement = root / "target/vantrel/ls.json";
  json announced = json::parse(*base::read_file(announcement));
  EXPECT_EQ(announced["pid"], session.pid());
  Client plugin(announced["port"].get<uint16_t>());
  plugin.send({{"method", "hello"}, {"token", announced["token"]}});
  auto snapshot = plugin.message();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ((*snapshot)["method"], "snapshot");
  EXPECT_EQ((*snapshot)["generation"], 1);
  EXPECT_FALSE((*snapshot)["marks"].empty());

  // The plugin names `id` after the "é" in the app, in UTF-16 offsets.
  std::string text = *base::read_file(app);
  size_t byte = text.find("id: 1");
  size_t line_start = text.rfind('\n', byte) + 1;
  uint32_t column = static_cast<uint32_t>(base::utf16_length(std::string_view(text).substr(line_start, byte - line_start)));
  json place = {{"uri", path_to_uri(app)},
                {"range", {{"start", {{"line", 3}, {"character", column}}}, {"end", {{"line", 3}, {"character", column + 2}}}}}};
  auto serve_query = [&] {
    auto query = plugin.message();
    ASSERT_TRUE(query);
    EXPECT_EQ((*query)["kind"], "renameLocations");
    EXPECT_TRUE((*query)["file"].get<std::string>().starts_with((root / "target/vantrel/packages").string()));
    plugin.send({{"id", (*query)["id"]},
                 {"result", {{{"file", app.string()},
                              {"start", base::utf16_length(std::string_view(text).substr(0, byte))},
                              {"length", 2}},
                             // generated code and other files are no app places
                             {{"file", (*query)["file"]}, {"start", 0}, {"length", 1}},
                             {{"file", (root / "README.md").string()}, {"start", 0}, {"length", 1}}}}});
  };

  request(3, "textDocument/references", {{"textDocument", at_field["textDocument"]},
                                         {"position", at_field["position"]},
                                         {"context", {{"includeDeclaration", true}}}});
  serve_query();
  auto references = answer(3);
  ASSERT_TRUE(references);
  ASSERT_TRUE((*references)["result"].is_array());
  EXPECT_EQ((*references)["result"].back(), place);
  EXPECT_EQ((*references)["result"].size(), 2u);  // the Rust field and the plugin's place

  // Renamed in Rust, the field's camel-cased wire name follows in the app.
  json rename = at_field;
  rename["newName"] = "full_name";
  request(4, "textDocument/rename", rename);
  serve_query();
  auto renamed = answer(4);
  ASSERT_TRUE(renamed);
  json app_edits;
  for (const json& document : (*renamed)["result"]["documentChanges"])
    if (document["textDocument"]["uri"] == place["uri"]) app_edits = document["edits"];
  EXPECT_EQ(app_edits, json::array({{{"range", place["range"]}, {"newText", "fullName"}}}));

  EXPECT_TRUE(fs::exists(announcement));
  session.send_shutdown_and_exit();
  EXPECT_EQ(session.finish(), 0);
  EXPECT_FALSE(fs::exists(announcement));
  EXPECT_TRUE(plugin.closed_silently());
}

TEST(HubSession, ATerminationSignalEndsTheServerAndWithdrawsTheAnnouncement) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    WorkspaceCopy workspace("tests/fixtures/ls-workspace", "hub-signal-" + std::to_string(signal));
    const fs::path& root = workspace.root();
    ::setenv("VANTREL_RUST_ANALYZER", "off", 1);
    LspSession session({"lsp"}, root);
    ::unsetenv("VANTREL_RUST_ANALYZER");
    session.send({{"jsonrpc", "2.0"},
                  {"id", 1},
                  {"method", "initialize"},
                  {"params", {{"rootUri", path_to_uri(root)}, {"capabilities", json::object()}}}});
    session.send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
    // Answered once the main loop runs, hub and all.
    session.send({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "textDocument/completion"}, {"params", json::object()}});
    ASSERT_TRUE(session.next_matching([](const json& m) { return m.value("id", json()) == 2; }));
    fs::path announcement = root / "target/vantrel/ls.json";
    struct stat info{};
    ASSERT_EQ(::stat(announcement.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);

    ASSERT_EQ(::kill(session.pid(), signal), 0);
    // The input stays open until the server's output ends, so only the
    // signal can have ended it.
    while (session.next()) {
    }
    EXPECT_EQ(session.finish(), 128 + signal);
    EXPECT_FALSE(fs::exists(announcement));
  }
}

}  // namespace
}  // namespace vantrel::ls::testing
