// The server's own watch on the workspace, for an editor that cannot
// register file watchers: which paths count, and a change on disk reaching
// the published diagnostics without any word from the editor.
#include "ls/disk_watch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "lsp_session.h"
#include "ls/convert.h"

namespace vantrel::ls::testing {
namespace {

namespace fs = std::filesystem;

TEST(IsWatchedChange, WhatTheAnalysisReadsOutsideOutputAndInstalledPackages) {
  const std::pair<const char*, bool> cases[] = {
      {"/w/crates/api/src/lib.rs", true},
      {"/w/crates/api/Cargo.toml", true},
      {"/w/vantrel.toml", true},
      {"/w/app/src/main.ts", true},
      {"/w/app/src/view.tsx", true},
      {"/w/crates/api/src/moved_in", true},  // perhaps a directory full of sources
      {"/w/README.md", false},
      {"/w/target/vantrel/packages/@demo/api/index.ts", false},
      {"/w/app/node_modules/effect/index.ts", false},
      {"/w/.git/index", false},
  };
  for (const auto& [path, watched] : cases) EXPECT_EQ(is_watched_change(path), watched) << path;
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Replaces the file in one step, as a checkout or an editor's save does,
/// so that no rebuild reads it half-written.
void replace_file(const fs::path& path, const std::string& text) {
  fs::path next = path.parent_path() / ".next.tmp";
  {
    std::ofstream out(next, std::ios::binary | std::ios::trunc);
    out << text;
  }
  fs::rename(next, path);
}

TEST(DiskWatch, WithoutDynamicRegistrationAChangeOnDiskIsPublished) {
  WorkspaceCopy workspace("tests/fixtures/ls-workspace", "disk-watch");
  ::setenv("VANTREL_RUST_ANALYZER", "off", 1);
  LspSession session({"lsp"}, workspace.root());
  ::unsetenv("VANTREL_RUST_ANALYZER");
  ASSERT_TRUE(session.started());
  const fs::path file = workspace.root() / "crates/api/src/handlers.rs";
  const std::string uri = path_to_uri(file);
  session.send({{"jsonrpc", "2.0"},
                {"id", 1},
                {"method", "initialize"},
                {"params", {{"rootUri", path_to_uri(workspace.root())}, {"capabilities", json::object()}}}});
  ASSERT_TRUE(session.next());
  session.send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
  // Answered once the first rebuild is in: the watch runs by then.
  session.send({{"jsonrpc", "2.0"},
                {"id", 2},
                {"method", "textDocument/hover"},
                {"params", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 0}, {"character", 0}}}}}});
  ASSERT_TRUE(session.next_matching([](const json& m) { return m.value("id", json()) == 2; }));

  const std::string text = read_all(file);
  std::string broken = text;
  broken.replace(broken.find("get,"), 4, "fetch,");
  replace_file(file, broken);
  auto about_file = [&](const json& m) {
    return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri;
  };
  auto reported = session.next_matching(about_file);
  ASSERT_TRUE(reported);
  ASSERT_EQ((*reported)["params"]["diagnostics"].size(), 1u);
  EXPECT_EQ((*reported)["params"]["diagnostics"][0]["code"], "invalid-api-item");

  replace_file(file, text);
  auto cleared = session.next_matching(about_file);
  ASSERT_TRUE(cleared);
  EXPECT_EQ((*cleared)["params"]["diagnostics"], json::array());
  session.send_shutdown_and_exit();
  EXPECT_EQ(session.finish(), 0);
}

}  // namespace
}  // namespace vantrel::ls::testing
