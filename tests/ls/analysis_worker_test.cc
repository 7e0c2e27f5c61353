// The analysis worker as the editor sees it: edits supersede rebuilds, but a
// rebuild an answer waits for is let finish, so that steady typing cannot
// starve a request.
#include "ls/analysis_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lsp_session.h"
#include "ls/convert.h"

namespace vantrel::ls::testing {
namespace {

namespace fs = std::filesystem;

TEST(AnalysisWorker, SteadyTypingDoesNotStarveARequest) {
  WorkspaceCopy workspace("tests/fixtures/ls-workspace", "worker-keep");
  // Every rebuild takes at least four stages of 200 ms; the edits come every
  // 50 ms for four seconds, so each would stop the rebuild before it.
  ::setenv("VANTREL_RUST_ANALYZER", "off", 1);
  ::setenv(kStageDelayVariable, "200", 1);
  LspSession session({"lsp"}, workspace.root());
  ::unsetenv(kStageDelayVariable);
  ::unsetenv("VANTREL_RUST_ANALYZER");
  ASSERT_TRUE(session.started());
  const fs::path file = workspace.root() / "crates/api/src/handlers.rs";
  const std::string uri = path_to_uri(file);
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  session.send({{"jsonrpc", "2.0"},
                {"id", 1},
                {"method", "initialize"},
                {"params", {{"rootUri", path_to_uri(workspace.root())}, {"capabilities", json::object()}}}});
  ASSERT_TRUE(session.next());
  session.send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
  session.send({{"jsonrpc", "2.0"},
                {"method", "textDocument/didOpen"},
                {"params", {{"textDocument", {{"uri", uri}, {"languageId", "rust"}, {"version", 1}, {"text", text}}}}}});
  session.send({{"jsonrpc", "2.0"},
                {"id", 2},
                {"method", "textDocument/hover"},
                {"params", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 0}, {"character", 0}}}}}});
  std::atomic<bool> typing = true;
  std::thread typist([&] {
    for (int version = 2; version <= 80; ++version) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      session.send({{"jsonrpc", "2.0"},
                    {"method", "textDocument/didChange"},
                    {"params",
                     {{"textDocument", {{"uri", uri}, {"version", version}}},
                      {"contentChanges", {{{"text", text + "// " + std::to_string(version) + "\n"}}}}}}});
    }
    typing = false;
  });
  auto hover = session.next_matching([](const json& m) { return m.value("id", json()) == 2; });
  const bool answered_while_typing = typing;
  typist.join();
  ASSERT_TRUE(hover);
  EXPECT_TRUE(answered_while_typing);
  session.send_shutdown_and_exit();
  EXPECT_EQ(session.finish(), 0);
}

TEST(AnalysisWorker, FreesRetiredSnapshotsWithoutRebuilding) {
  // The main loop hands the snapshots it replaced to the worker: freeing
  // them is no rebuild, and the next request is still served once.
  WorkspaceCopy workspace("tests/fixtures/ls-workspace", "worker-retire");
  Inbox inbox;
  AnalysisWorker worker(std::make_shared<Rebuilder>(workspace.root(), extract_configured), inbox.sender());
  Snapshot retired;
  retired.packages.emplace_back();
  retired.packages.back().ts = "@retired/api";
  worker.retire(std::move(retired));
  worker.retire(Snapshot{});
  const auto soon = [] { return std::chrono::steady_clock::now() + std::chrono::milliseconds(300); };
  EXPECT_FALSE(inbox.recv_matching(soon(), [](const Event&) { return true; }));
  worker.request(RebuildInput{7, {}, {}});
  auto done = inbox.recv_matching(std::chrono::steady_clock::now() + std::chrono::seconds(30),
                                  [](const Event& e) { return std::holds_alternative<RebuildDone>(e); });
  ASSERT_TRUE(done);
  EXPECT_EQ(std::get<RebuildDone>(*done).outcome->serial, 7u);
  EXPECT_FALSE(std::get<RebuildDone>(*done).outcome->failure);
  EXPECT_FALSE(inbox.recv_matching(soon(), [](const Event&) { return true; }));
}

/// The niceness of each of this process's threads.
std::vector<int> thread_niceness() {
  std::vector<int> out;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream stat(task.path() / "stat");
    std::string line((std::istreambuf_iterator<char>(stat)), {});
    // The fields after the command's closing parenthesis: state is the 3rd
    // field of the line, niceness the 19th.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 19 && rest >> field; ++i) {
      if (i == 19) out.push_back(std::stoi(field));
    }
  }
  return out;
}

TEST(AnalysisWorker, RebuildsRunAtALowerPriority) {
  // A rebuild must not hold the processor while rust-analyzer computes an
  // answer the editor waits for.
  WorkspaceCopy workspace("tests/fixtures/ls-workspace", "worker-nice");
  Inbox inbox;
  auto count_nice = [] {
    std::vector<int> all = thread_niceness();
    return std::count(all.begin(), all.end(), kRebuildNiceness);
  };
  const auto before = count_nice();
  AnalysisWorker worker(std::make_shared<Rebuilder>(workspace.root(), extract_configured), inbox.sender());
  worker.request(RebuildInput{1, {}, {}});
  ASSERT_TRUE(inbox.recv_matching(std::chrono::steady_clock::now() + std::chrono::seconds(30),
                                  [](const Event& e) { return std::holds_alternative<RebuildDone>(e); }));
  EXPECT_EQ(count_nice(), before + 2);  // the worker and its freeing thread
}

}  // namespace
}  // namespace vantrel::ls::testing
