// `vantrel diff` as a user runs it: against contract.json files, against a
// git revision with a dirty work tree, in JSON form (parsed back here), and
// with bases that cannot be read.
#include <cstdlib>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/read_file.h"
#include "cli/run_binary.h"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr const char* kLibV1 = R"rust(use vantrel::{api, Api, Body, Json};

#[derive(Api)]
pub struct Book {
    pub title: String,
    pub pages: u32,
}

#[derive(Api)]
#[serde(tag = "_tag")]
pub enum Genre {
    Poetry,
}

#[api(get, "/books")]
pub async fn books() -> Json<Vec<Book>> {
    todo!()
}

#[api(post, "/genres")]
pub async fn genres(body: Body<Vec<Genre>>) -> Json<Vec<Genre>> {
    todo!()
}
)rust";

void write_workspace(const TempDir& dir, const std::string& lib) {
  dir.write("Cargo.toml", "[workspace]\nmembers = [\"api\"]\n");
  dir.write("vantrel.toml", "[[package]]\ncargo = \"api\"\nts = \"@t/api\"\n");
  dir.write("api/Cargo.toml", "[package]\nname = \"api\"\nversion = \"0.1.0\"\n");
  dir.write("api/src/lib.rs", lib);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

/// Runs a shell command in `dir`; git gets a fixed identity.
int shell(const fs::path& dir, const std::string& command) {
  std::string line = "cd '" + dir.string() +
                     "' && GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@t GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@t " +
                     command + " >/dev/null 2>&1";
  return std::system(line.c_str());
}

/// (code, direction or "-", breaking) of every record, in output order.
std::vector<std::string> records(const std::string& out) {
  nlohmann::json document = nlohmann::json::parse(out);
  std::vector<std::string> rows;
  for (const auto& c : document.at("changes")) {
    rows.push_back(c.at("code").get<std::string>() + " " +
                   (c.at("direction").is_null() ? std::string("-") : c.at("direction").get<std::string>()) + " " +
                   (c.at("breaking").get<bool>() ? "breaking" : "compatible"));
  }
  return rows;
}

TEST(Diff, JsonRecordsAgainstAContractFile) {
  TempDir dir;
  write_workspace(dir, kLibV1);
  ASSERT_EQ(run_vantrel({"generate", "--contract-json"}, dir.path()).status, 0);
  fs::copy_file(dir.path() / "target/vantrel/packages/@t/api/contract.json", dir.path() / "base.json");
  write_workspace(dir, replaced(replaced(kLibV1, "    pub pages: u32,\n", ""), "    Poetry,\n",
                                "    Poetry,\n    Drama,\n"));

  RunResult result = run_vantrel({"diff", "base.json", "--format", "json"}, dir.path());
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_THAT(records(result.out), ::testing::ElementsAre("variant-added response breaking",
                                                          "field-removed response breaking"));
  nlohmann::json document = nlohmann::json::parse(result.out);
  const auto& added = document["changes"][0];
  EXPECT_EQ(added["package"], "@t/api");
  EXPECT_THAT(added["symbol"].get<std::string>(), ::testing::StartsWith("enum_variant:"));
  // A report is read without the contract: the item's Rust path and wire name.
  EXPECT_EQ(added["rust_path"], "api::Genre::Drama");
  EXPECT_EQ(added["wire_name"], "Drama");
  EXPECT_EQ(added["span"], nlohmann::json({{"file", "api/src/lib.rs"}, {"line", 12}, {"column", 5}}));
  // The removed field is only in the base: the contract file carries the
  // lines of the sources it was extracted from.
  const auto& removed = document["changes"][1];
  EXPECT_EQ(removed["span"], nlohmann::json({{"file", "base.json:api/src/lib.rs"}, {"line", 6}, {"column", 9}}));
  EXPECT_EQ(removed["message"], "field `pages` was removed from `Book`; old clients require it");
  EXPECT_EQ(removed["rust_path"], "api::Book::pages");
  EXPECT_EQ(removed["wire_name"], "pages");

  // The package's output directory works as a base too; no change, status 0.
  write_workspace(dir, kLibV1);
  RunResult same = run_vantrel({"diff", "target/vantrel/packages"}, dir.path());
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "diff against target/vantrel/packages: 0 breaking, 0 compatible\n");
}

TEST(Diff, GitRevisionAgainstADirtyWorkTree) {
  TempDir dir;
  write_workspace(dir, kLibV1);
  ASSERT_EQ(shell(dir.path(), "git init -q && git add -A && git commit -qm one"), 0);
  write_workspace(dir, replaced(kLibV1, "    pub pages: u32,\n", "    pub pages: u32,\n    pub isbn: String,\n"));
  ASSERT_EQ(shell(dir.path(), "git commit -qam two"), 0);
  // Uncommitted: the work tree is the "now" side.
  std::string dirty = replaced(kLibV1, "    pub title: String,\n", "");
  write_workspace(dir, dirty);

  RunResult head = run_vantrel({"diff", "--git", "HEAD", "--format", "json"}, dir.path());
  EXPECT_EQ(head.status, 1) << head.err;
  EXPECT_THAT(records(head.out), ::testing::ElementsAre("field-removed response breaking",
                                                        "field-removed response breaking"));
  nlohmann::json document = nlohmann::json::parse(head.out);
  // Gone items point into the revision, in git's rev:path spelling, with
  // line and column read from the revision's text.
  EXPECT_EQ(document["changes"][0]["span"],
            nlohmann::json({{"file", "HEAD:api/src/lib.rs"}, {"line", 5}, {"column", 9}}));

  RunResult first = run_vantrel({"diff", "--git", "HEAD~1"}, dir.path());
  EXPECT_EQ(first.status, 1) << first.err;
  EXPECT_EQ(first.out,
            "HEAD~1:api/src/lib.rs:5:9: error[field-removed]: field `title` was removed from `Book`; old clients "
            "require it\n"
            "diff against HEAD~1: 1 breaking, 0 compatible\n");

  // Nothing was checked out or staged.
  EXPECT_EQ(base::read_file(dir.path() / "api/src/lib.rs").value_or(""), dirty);
  EXPECT_EQ(shell(dir.path(), "git diff --cached --quiet"), 0);
  EXPECT_NE(shell(dir.path(), "git diff --quiet"), 0);
}

// A deployed client calls routes, not npm names: renaming the npm package
// compares the same Cargo package, and nothing breaks.
TEST(Diff, PackagesAreMatchedByTheirCargoPackage) {
  TempDir dir;
  write_workspace(dir, kLibV1);
  ASSERT_EQ(run_vantrel({"generate", "--contract-json"}, dir.path()).status, 0);
  fs::copy_file(dir.path() / "target/vantrel/packages/@t/api/contract.json", dir.path() / "base.json");
  dir.write("vantrel.toml", "[[package]]\ncargo = \"api\"\nts = \"@t/client\"\n");
  RunResult result = run_vantrel({"diff", "base.json"}, dir.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "diff against base.json: 0 breaking, 0 compatible\n");
}

TEST(Diff, ABaseThatCannotBeReadIsAnError) {
  TempDir dir;
  write_workspace(dir, kLibV1);
  dir.write("old.json", "{\"schema_version\": 2, \"package\": {\"ts_package\": \"@t/api\", \"cargo_package\": \"api\"},"
                        " \"endpoints\": [], \"types\": [], \"errors\": []}");
  dir.write("broken.json", "{");
  struct Case {
    std::vector<std::string> args;
    std::string stderr_part;
  };
  const Case cases[] = {
      {{"diff", "missing.json"}, "error: base missing.json does not exist\n"},
      {{"diff", "old.json"}, "has contract schema version 2; this vantrel reads version 3"},
      {{"diff", "broken.json"}, "is not a contract.json"},
      {{"diff", "--git", "HEAD"}, "is not inside a git work tree"},
  };
  for (const Case& c : cases) {
    RunResult result = run_vantrel(c.args, dir.path());
    // Could not compare: 2, apart from 1 (something breaks), as diff(1) does.
    EXPECT_EQ(result.status, 2) << c.args.back();
    EXPECT_THAT(result.err, HasSubstr(c.stderr_part)) << c.args.back();
    EXPECT_EQ(result.out, "") << c.args.back();
  }
  ASSERT_EQ(shell(dir.path(), "git init -q && git add -A && git commit -qm one"), 0);
  RunResult unknown = run_vantrel({"diff", "--git", "no-such-rev"}, dir.path());
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "error: unknown git revision `no-such-rev`\n");
}

/// A package that does not extract cleanly has no trustworthy contract: its
/// errors are shown and it is left out, and the run says it could not compare.
TEST(Diff, WorkspaceErrorsSkipThePackage) {
  TempDir dir;
  write_workspace(dir, kLibV1);
  ASSERT_EQ(run_vantrel({"generate", "--contract-json"}, dir.path()).status, 0);
  write_workspace(dir, replaced(kLibV1, "pub pages: u32", "pub pages: Missing"));
  RunResult result = run_vantrel({"diff", "target/vantrel/packages"}, dir.path());
  EXPECT_EQ(result.status, 2);
  EXPECT_THAT(result.err, HasSubstr("error[unresolved-type]"));
  EXPECT_THAT(result.err, HasSubstr("skipping diff for `@t/api` due to errors\n"));
  EXPECT_EQ(result.out, "diff against target/vantrel/packages: 0 breaking, 0 compatible\n");
}

TEST(Diff, UsageErrors) {
  TempDir dir;
  write_workspace(dir, kLibV1);
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"diff"}, {"diff", "a.json", "--git", "HEAD"}, {"diff", "a.json", "--format", "yaml"}}) {
    EXPECT_EQ(run_vantrel(args, dir.path()).status, 2) << args.back();
  }
}

}  // namespace
}  // namespace vantrel::testing
