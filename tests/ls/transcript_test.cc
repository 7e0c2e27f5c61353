// Transcript tests: each file under transcripts/ is a session of client
// messages and the server messages expected in answer, run against the built
// binary on a fresh copy of the small workspace. Lines:
//   # ...                 a comment
//   env NAME=VALUE        an environment variable of the server
//   -> {json}             a message the client sends
//   -> raw TEXT           bytes the client sends as they are (\r, \n, \\ escapes)
//   <- {json}             the next message the server must send
//   status N              the exit status once the input is closed
//   stderr TEXT           a line standard error must contain
//   workspace DIR         the fixture to copy instead of the small workspace
//                         (relative to the source tree; before any message)
//   plugin                connect a scripted TypeScript plugin to the hub
//                         once the server announces it, before sending on
//   plugin-answer [json]  what the plugin answers to the next property query
//   plugin-send {json}    a message the plugin sends; the transcript goes on
//                         once the server asks the plugin to save files
//   await                 read the server's messages until every one
//                         expected so far has come, before sending on (the
//                         answers of rust-analyzer arrive after "exit" else)
//   file PATH TEXT        after the session, the file (relative to the
//                         workspace) contains TEXT
//   absent PATH           after the session, nothing is at PATH
// ${ROOT} and ${ROOT_URI} stand for the workspace copy's path and URI,
// ${SOURCE} for the source tree (where the stand-in rust-analyzer is). The
// client sends its messages up to the next expected one, then waits for that
// one before it sends more, as an editor that waits for what it asked would:
// rebuilds run beside the server's main loop, so a diagnostic published
// after an edit is in step with later messages only when the client waits
// for it. The expected messages are compared in order, as JSON values.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <variant>

#include "base/read_file.h"
#include "hub_client.h"
#include "lsp_session.h"
#include "ls/convert.h"

namespace vantrel::ls::testing {
namespace {

namespace fs = std::filesystem;

std::string substitute(std::string text, const fs::path& root) {
  const std::pair<std::string, std::string> names[] = {
      {"${ROOT_URI}", path_to_uri(root)}, {"${ROOT}", root.string()}, {"${SOURCE}", VANTREL_SOURCE_DIR}};
  for (const auto& [name, value] : names) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
      text.replace(at, name.size(), value);
  }
  return text;
}

std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char c = text[++i];
      out += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
    } else {
      out += text[i];
    }
  }
  return out;
}

/// The TypeScript plugin and the editor extension on the hub, scripted: the
/// plugin answers each property query with the next scripted answer (an
/// empty list once they run out); the extension counts the saves the server
/// asks for.
class ScriptedPlugin {
 public:
  explicit ScriptedPlugin(std::deque<json> answers) : answers_(std::move(answers)) {}
  ~ScriptedPlugin() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
  }

  /// Connects both once the announcement is there (within 10 s), the plugin
  /// taking its first snapshot; then serves them on a thread of its own.
  bool connect(const fs::path& root) {
    const fs::path announcement = root / "target/vantrel/ls.json";
    for (int i = 0; i < 200 && !fs::exists(announcement); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::optional<std::string> text = base::read_file(announcement);
    if (!text) return false;
    json announced = json::parse(*text, nullptr, false);
    if (!announced.is_object()) return false;
    const uint16_t port = announced.value("port", uint16_t{0});
    plugin_.emplace(port);
    editor_.emplace(port);
    if (!plugin_->connected() || !editor_->connected()) return false;
    plugin_->send({{"method", "hello"}, {"token", announced["token"]}});
    std::optional<json> snapshot = plugin_->message();
    if (!snapshot || snapshot->value("method", json()) != "snapshot") return false;
    editor_->send({{"method", "hello"}, {"token", announced["token"]}, {"kind", "editor"}});
    reader_ = std::thread([this] { serve(); });
    return true;
  }

  /// The plugin sends `message`; then waits (up to 10 s) for the server to
  /// ask the editor for saves.
  bool send_and_await_saves(const json& message) {
    std::unique_lock lock(mutex_);
    size_t before = saves_;
    plugin_->send(message);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return saves_ > before; });
  }

 private:
  void serve() {
    while (!stop_) {
      if (std::optional<json> message = plugin_->message(0.1); message && message->value("method", "") == "query") {
        // Sent under the lock, so that it never interleaves with a message
        // of the transcript's.
        std::lock_guard lock(mutex_);
        json answer = json::array();
        if (!answers_.empty()) {
          answer = std::move(answers_.front());
          answers_.pop_front();
        }
        plugin_->send({{"id", (*message)["id"]}, {"result", std::move(answer)}});
      }
      if (std::optional<json> message = editor_->message(0.1); message && message->value("method", "") == "saveFiles") {
        std::lock_guard lock(mutex_);
        ++saves_;
        changed_.notify_all();
      }
    }
  }

  std::optional<Client> plugin_;
  std::optional<Client> editor_;
  std::deque<json> answers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t saves_ = 0;
  std::atomic<bool> stop_ = false;
  std::thread reader_;
};

struct ConnectPlugin {};
struct AwaitExpected {
  size_t count = 0;
};
struct PluginSend {
  json message;
};
using Step = std::variant<std::string, ConnectPlugin, PluginSend, AwaitExpected>;

class Transcript : public ::testing::TestWithParam<std::string> {};

TEST_P(Transcript, Matches) {
  fs::path file = fs::path(VANTREL_SOURCE_DIR) / "tests/ls/transcripts" / GetParam();
  std::ifstream in(file);
  ASSERT_TRUE(in) << file;
  std::vector<std::string> lines;
  std::string fixture = "tests/fixtures/ls-workspace";
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("workspace ")) fixture = line.substr(10);
    else lines.push_back(std::move(line));
  }
  WorkspaceCopy workspace(fixture, "transcript-" + file.stem().string());
  const fs::path& root = workspace.root();

  std::vector<std::pair<std::string, std::string>> env;
  std::vector<Step> to_send;
  std::deque<json> plugin_answers;
  std::vector<std::pair<std::string, std::string>> file_contents;
  std::vector<std::string> absent;
  std::vector<json> expected;
  std::optional<int> status;
  std::vector<std::string> stderr_lines;
  for (std::string line : lines) {
    if (line.empty() || line[0] == '#') continue;
    line = substitute(line, root);
    if (line.starts_with("env ")) {
      size_t eq = line.find('=');
      env.emplace_back(line.substr(4, eq - 4), line.substr(eq + 1));
    } else if (line.starts_with("-> raw ")) {
      to_send.push_back(unescape(line.substr(7)));
    } else if (line.starts_with("-> ")) {
      to_send.push_back(encode_frame(json::parse(line.substr(3)).dump()));
    } else if (line.starts_with("<- ")) {
      expected.push_back(json::parse(line.substr(3)));
      to_send.push_back(AwaitExpected{expected.size()});
    } else if (line.starts_with("status ")) {
      status = std::stoi(line.substr(7));
    } else if (line.starts_with("stderr ")) {
      stderr_lines.push_back(line.substr(7));
    } else if (line == "await") {
      to_send.push_back(AwaitExpected{expected.size()});
    } else if (line == "plugin") {
      to_send.push_back(ConnectPlugin{});
    } else if (line.starts_with("plugin-answer ")) {
      plugin_answers.push_back(json::parse(line.substr(14)));
    } else if (line.starts_with("plugin-send ")) {
      to_send.push_back(PluginSend{json::parse(line.substr(12))});
    } else if (line.starts_with("file ")) {
      size_t space = line.find(' ', 5);
      file_contents.emplace_back(line.substr(5, space - 5), line.substr(space + 1));
    } else if (line.starts_with("absent ")) {
      absent.push_back(line.substr(7));
    } else {
      FAIL() << "unknown transcript line: " << line;
    }
  }

  ::setenv("VANTREL_RUST_ANALYZER", "off", 1);
  for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
  LspSession session({"lsp"}, root);
  for (const auto& [name, value] : env) ::unsetenv(name.c_str());
  ::unsetenv("VANTREL_RUST_ANALYZER");
  ASSERT_TRUE(session.started());
  ScriptedPlugin plugin(std::move(plugin_answers));
  std::vector<json> received;
  for (const Step& step : to_send) {
    if (const auto* bytes = std::get_if<std::string>(&step)) {
      session.send_raw(*bytes);
    } else if (const auto* wait = std::get_if<AwaitExpected>(&step)) {
      while (received.size() < wait->count) {
        std::optional<json> message = session.next();
        if (!message) break;
        received.push_back(std::move(*message));
      }
    } else if (std::holds_alternative<ConnectPlugin>(step)) {
      ASSERT_TRUE(plugin.connect(root)) << "no plugin hub to connect to";
    } else {
      EXPECT_TRUE(plugin.send_and_await_saves(std::get<PluginSend>(step).message)) << "the server asked for no saves";
    }
  }
  std::vector<json> rest;
  int exit_status = session.finish(&rest);
  received.insert(received.end(), rest.begin(), rest.end());
  for (const auto& [relative, text] : file_contents) {
    std::optional<std::string> content = base::read_file(root / relative);
    ASSERT_TRUE(content) << relative;
    EXPECT_NE(content->find(text), std::string::npos) << relative << " lacks " << text << ":\n" << *content;
  }
  for (const std::string& relative : absent) EXPECT_FALSE(fs::exists(root / relative)) << relative;

  for (size_t i = 0; i < std::max(expected.size(), received.size()); ++i) {
    if (i >= expected.size()) {
      ADD_FAILURE() << "unexpected message " << i << ": " << received[i].dump();
    } else if (i >= received.size()) {
      ADD_FAILURE() << "missing message " << i << ": " << expected[i].dump();
    } else {
      EXPECT_EQ(received[i], expected[i]) << "message " << i << "\n  got:      " << received[i].dump()
                                          << "\n  expected: " << expected[i].dump();
    }
  }
  if (status) {
    EXPECT_EQ(exit_status, *status);
  }
  std::string err = session.stderr_text();
  for (const std::string& wanted : stderr_lines) {
    EXPECT_NE(err.find(wanted), std::string::npos) << err;
  }
  if (stderr_lines.empty()) {
    EXPECT_EQ(err, "");
  }
}

std::vector<std::string> transcripts() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(VANTREL_SOURCE_DIR) / "tests/ls/transcripts"))
    if (entry.path().extension() == ".lsp") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Sessions, Transcript, ::testing::ValuesIn(transcripts()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = fs::path(info.param).stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace vantrel::ls::testing
