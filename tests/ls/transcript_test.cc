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
// ${ROOT} and ${ROOT_URI} stand for the workspace copy's path and URI. The
// client sends everything first; the server answers in arrival order, so the
// expected messages are compared in order, as JSON values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lsp_session.h"
#include "ls/convert.h"

namespace vantrel::ls::testing {
namespace {

namespace fs = std::filesystem;

std::string substitute(std::string text, const fs::path& root) {
  const std::pair<std::string, std::string> names[] = {{"${ROOT_URI}", path_to_uri(root)}, {"${ROOT}", root.string()}};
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
  std::vector<std::string> to_send;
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
    } else if (line.starts_with("status ")) {
      status = std::stoi(line.substr(7));
    } else if (line.starts_with("stderr ")) {
      stderr_lines.push_back(line.substr(7));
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
  for (const std::string& bytes : to_send) session.send_raw(bytes);
  std::vector<json> received;
  int exit_status = session.finish(&received);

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
