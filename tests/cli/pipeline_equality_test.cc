// `check` and `generate` run packages through the same pipeline, so on every
// fixture workspace they print the same diagnostics and exit alike; only
// generate's "skipping ..." lines, which say what it did not write, differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/read_file.h"
#include "cli/run_binary.h"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

fs::path fixtures_dir() { return fs::path(VANTREL_SOURCE_DIR) / "tests" / "fixtures"; }

/// Every fixture that holds a workspace: its own `workspace/` (over the one
/// its `base` names), or the directory itself when it holds vantrel.toml.
std::vector<std::string> workspace_fixtures() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fixtures_dir())) {
    const fs::path dir = entry.path();
    if (fs::exists(dir / "workspace") || fs::exists(dir / "vantrel.toml")) names.push_back(dir.filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void lay_out(const std::string& name, const fs::path& into) {
  const fs::path dir = fixtures_dir() / name;
  const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
  if (fs::exists(dir / "vantrel.toml")) return fs::copy(dir, into, options);
  if (auto base = base::read_file(dir / "base")) {
    std::string base_name = base->substr(0, base->find('\n'));
    fs::copy(fixtures_dir() / base_name / "workspace", into, options);
  }
  if (fs::exists(dir / "workspace")) fs::copy(dir / "workspace", into, options);
}

std::string without_skip_lines(const std::string& err) {
  std::istringstream lines(err);
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with("skipping ")) kept += line + "\n";
  return kept;
}

class PipelineEquality : public ::testing::TestWithParam<std::string> {};

TEST_P(PipelineEquality, CheckPrintsWhatGenerateWould) {
  TempDir checked, generated;
  lay_out(GetParam(), checked.path());
  lay_out(GetParam(), generated.path());
  RunResult check = run_vantrel({"check"}, checked.path());
  RunResult generate = run_vantrel({"generate"}, generated.path());
  EXPECT_EQ(check.status, generate.status);
  EXPECT_EQ(check.err, without_skip_lines(generate.err));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PipelineEquality, ::testing::ValuesIn(workspace_fixtures()), [](const auto& info) {
  std::string name = info.param;
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
});

}  // namespace
}  // namespace vantrel::testing
