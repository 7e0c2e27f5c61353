// Inputs that once crashed, hung or lost data, run through the built binary:
// each must end with status 0 or 1 (and, under the sanitizer build, without
// a report), and `generate` must never replace or delete a file it did not
// write.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/read_file.h"
#include "cli/run_binary.h"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string repeat(std::string_view piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

/// A workspace with one API package `api` (crate root `lib_rs`, TypeScript
/// name `ts`) and an app whose only source is `main_ts`.
void write_workspace(const TempDir& dir, const std::string& lib_rs, const std::string& main_ts,
                     const std::string& extra_config = "", const std::string& ts = "@a/api") {
  dir.write("Cargo.toml", "[workspace]\nmembers = [\"api\"]\n");
  dir.write("vantrel.toml", "[[package]]\ncargo = \"api\"\nts = \"" + ts +
                                "\"\n\n[app]\nsrc = [\"app/**/*.ts\"]\n\n[lint]\nunused-endpoints = \"warn\"\n" +
                                extra_config);
  dir.write("api/Cargo.toml", "[package]\nname = \"api\"\nversion = \"0.1.0\"\n");
  dir.write("api/src/lib.rs", lib_rs);
  dir.write("app/src/main.ts", main_ts);
}

TEST(HostileInput, EveryCommandEndsWithStatusZeroOrOne) {
  struct Case {
    const char* name;
    std::string lib_rs;
    std::string main_ts = "export {}\n";
  };
  const std::vector<Case> cases = {
      // A node with 2^16 children broke the old parser runtime's tree release.
      {"65535 comment lines", repeat("//\n", 65535)},
      {"unclosed attribute arguments", repeat("#[a(", 16384)},
      {"comment lines in the app", "", repeat("//\n", 65535)},
      {"unclosed calls in the app", "", repeat("(", 100000)},
      // Error recovery that was quadratic in the run of unclosed calls.
      {"unclosed method chains", "impl X {\n" + repeat("a::b().c(", 16000) + repeat(")", 16000) + "\n}\n"},
      // Quadratic error recovery the parse deadline has to cut short.
      {"match arms of bare bars", "fn f() { match x { " + repeat("A => | ", 20000) + "} }\n"},
      // Inline modules deeper than the module walk follows.
      {"deeply nested modules", repeat("mod m { ", 7000) + repeat("}", 7000)},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_workspace(dir, c.lib_rs, c.main_ts);
    for (std::vector<std::string> args : {std::vector<std::string>{"check"}, {"check", "--unused"},
                                          {"generate", "--contract-json"}}) {
      RunResult r = run_vantrel(args, dir.path());
      EXPECT_TRUE(r.status == 0 || r.status == 1) << c.name << ": " << args.back() << " ended " << r.status << "\n"
                                                  << r.err.substr(0, 2000);
    }
  }
}

TEST(HostileInput, ModulesNestedTooDeepAreReportedAtTheModuleBeyondTheLimit) {
  TempDir dir;
  write_workspace(dir, repeat("mod m { ", 300) + "pub struct S;" + repeat("}", 300), "export {}\n");
  RunResult r = run_vantrel({"check"}, dir.path());
  EXPECT_EQ(r.status, 1);
  // The 257th nested module is the first one not read: 256 "mod m { " before it.
  EXPECT_THAT(r.err, HasSubstr("api/src/lib.rs:1:" + std::to_string(256 * 8 + 5) +
                               ": error[parse-error]: module `m` is nested more than 256 modules deep; it and the "
                               "modules inside it are not read\n"));
}

TEST(HostileInput, ARustFileThatIsNotUtf8IsReportedAsSuch) {
  TempDir dir;
  write_workspace(dir, "mod latin;\n", "export {}\n");
  dir.write("api/src/latin.rs", "// caf\xe9\npub struct S;\n");
  RunResult r = run_vantrel({"check"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("error[invalid-utf8]: module file api/src/latin.rs is not UTF-8 text: invalid byte at "
                               "offset 6\n"));
}

TEST(HostileInput, RepeatedAppPatternsAreExpandedOnce) {
  TempDir dir;
  std::string patterns;
  for (int i = 0; i < 50000; ++i) patterns += "\"**/**/**/**/*.ts\", ";
  write_workspace(dir, "", "export {}\n");
  dir.write("vantrel.toml", "[[package]]\ncargo = \"api\"\nts = \"@a/api\"\n\n[app]\nsrc = [" + patterns +
                                "]\n\n[lint]\nunused-endpoints = \"warn\"\n");
  RunResult r = run_vantrel({"check", "--unused"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
}

/// Every file below `dir` with its text.
std::map<std::string, std::string> files_below(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) files[entry.path().lexically_relative(dir).generic_string()] = *base::read_file(entry.path());
  }
  return files;
}

TEST(HostileInput, GenerateRefusesAPackageDirectoryHoldingTheUsersFiles) {
  TempDir dir;
  // The package directory of `ts = "app"` with `out-dir = "."` is the app itself.
  write_workspace(dir, "", "import { x } from \"./other\"\n", "\n[generate]\nout-dir = \".\"\n", "app");
  dir.write("app/src/other.ts", "export const x = 1\n");
  dir.write("app/package.json", "{ \"name\": \"app\" }\n");
  dir.write("app/tsconfig.json", "{}\n");
  auto before = files_below(dir.path() / "app");

  RunResult r = run_vantrel({"generate", "--contract-json"}, dir.path());
  EXPECT_EQ(r.status, 1);
  const std::string app = fs::canonical(dir.path()).string() + "/app";
  EXPECT_EQ(r.err, "error: refusing to write " + app + ": it holds " + app +
                       "/package.json, which vantrel did not write; give the package a directory of its own "
                       "(`out-dir` or the package's `ts` name in vantrel.toml), or move the file away\n");
  EXPECT_EQ(files_below(dir.path() / "app"), before);
}

// One package's directory inside another's ("@a/api" and "@a/api/v2") would
// let each run's stale-file sweep reach the other's files; npm names cannot
// nest, so such a configuration is refused before anything is written.
TEST(HostileInput, APackageNameNpmRefusesWritesNothing) {
  TempDir dir;
  dir.write("Cargo.toml", "[workspace]\nmembers = [\"api\", \"v2\"]\n");
  dir.write("vantrel.toml", "[[package]]\ncargo = \"api\"\nts = \"@a/api\"\n\n[[package]]\ncargo = \"v2\"\n"
                            "ts = \"@a/api/v2\"\n");
  for (const char* crate : {"api", "v2"}) {
    dir.write(std::string(crate) + "/Cargo.toml", "[package]\nname = \"" + std::string(crate) + "\"\nversion = \"0.1.0\"\n");
    dir.write(std::string(crate) + "/src/lib.rs", "");
  }
  RunResult result = run_vantrel({"generate"}, dir.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, ::testing::HasSubstr("package name `@a/api/v2` is not an npm package name"));
  EXPECT_FALSE(fs::exists(dir.path() / "target"));
}

}  // namespace
}  // namespace vantrel::testing
