// The per-package pipeline that every command runs: how far each stage goes,
// the app sources the usage scan reads, and the unused-endpoint lint.
#include "engine/session/pipeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/run_binary.h"
#include "engine/session/unused_endpoints.h"

namespace vantrel::engine {
namespace {

using testing::TempDir;
using ::testing::ElementsAre;

// Turns each collected source into "path=text" with the path relative to the temp directory, so
// one ElementsAre check covers order, file identity and contents without depending on where the
// temp directory lives.
std::vector<std::string> paths_of(const std::vector<usage::SourceText>& sources, const TempDir& dir) {
  std::vector<std::string> out;
  for (const auto& [path, text] : sources) {
    out.push_back(std::filesystem::path(path).lexically_relative(dir.path()).generic_string() + "=" + text);
  }
  return out;
}

TEST(CollectAppSources, EachPathOnceInPatternOrderSkippingWhatCannotBeRead) {
  TempDir dir;
  dir.write("app/src/b.ts", "b");
  dir.write("app/src/a.ts", "a");
  dir.write("app/src/deep/c.tsx", "c");
  // These two bytes make bad.ts a file the collector drops without failing the whole call, as the
  // expectation below shows.
  dir.write("app/src/bad.ts", std::string("\xff\xfe", 2));
  dir.write("app/gen/pkg/index.ts", "generated");
  dir.write("scripts/open.ts", "open");
  // A directory whose name ends in ".ts" matches the glob patterns but must not be taken for a
  // file.
  std::filesystem::create_directories(dir.path() / "app/src/dir.ts");
  const model::DiskFileProvider disk;
  usage::AppSourceQuery query{
      dir.path(),
      {"app/src/deep/*.tsx", "app/src/**/*.ts", "app/src/*.tsx", "app/./src/a.ts", "nothing/*.ts", "app/**/*.ts"},
      {dir.path() / "app/gen/pkg"},
      {dir.path() / "scripts/open.ts", dir.path() / "app/src/b.ts", dir.path() / "app/gen/pkg/index.ts"}};
  auto sources = usage::collect_app_sources(query, disk);
  ASSERT_TRUE(sources.ok()) << sources.error();
  // a.ts is matched again by a differently spelled pattern, the bad file and
  // the directory "dir.ts" are skipped silently, the generated package never
  // counts, and an extra file comes last unless a pattern found it.
  EXPECT_THAT(paths_of(*sources, dir),
              ElementsAre("app/src/deep/c.tsx=c", "app/src/a.ts=a", "app/src/b.ts=b", "scripts/open.ts=open"));
}

TEST(CollectAppSources, PatternErrorsCarryTheirPositionInTheJoinedPattern) {
  const model::DiskFileProvider disk;
  struct Row {
    std::string pattern;
    std::string reason;
    size_t position;  // within the pattern; the root and "/" come before it
  };
  const std::string root = "/work/root";
  for (const Row& row : {Row{"app/**x/*.ts", "recursive wildcards must form a single path component", 6},
                         Row{"app/***/*.ts", "wildcards are either regular `*` or recursive `**`", 6},
                         Row{"app/x[].ts", "invalid range pattern", 5}}) {
    // Brace order as above: root, patterns, no excluded directories, no extra files.
    auto sources = usage::collect_app_sources({root, {"ok/*.ts", row.pattern}, {}, {}}, disk);
    ASSERT_FALSE(sources.ok()) << row.pattern;
    EXPECT_EQ(sources.error(), "Pattern syntax error near position " + std::to_string(root.size() + 1 + row.position) +
                                   ": " + row.reason)
        << row.pattern;
  }
}

// The id is derived from the name alone. The name span is always 100..104, and the attribute span
// 10..30 exists only when with_attr is set, so a test can tell which span a diagnostic points at.
model::Endpoint endpoint(const std::string& name, model::HttpMethod method, const std::string& route, bool with_attr,
                         bool allow_unused = false) {
  model::Endpoint e;
  e.id = model::SymbolId::from_parts("endpoint", {name});
  e.rust_name = name;
  e.ts_name = name;
  e.ts_module = "m";
  e.method = method;
  e.route = route;
  e.spans.name = model::Span{"src/lib.rs", 100, 104};
  if (with_attr) e.spans.attr = model::Span{"src/lib.rs", 10, 30};
  e.allow_unused = allow_unused;
  return e;
}

// Of four endpoints, "used" is in the used set and "allowed" opts out, so two diagnostics remain,
// in contract order: get_user, then drop_it.
TEST(UnusedEndpointDiagnostics, MessageSpanAndSeverityByLevel) {
  model::Contract contract;
  contract.endpoints = {endpoint("get_user", model::HttpMethod::Get, "/users/{id}", true),
                        endpoint("used", model::HttpMethod::Post, "/u", true),
                        endpoint("allowed", model::HttpMethod::Put, "/a", true, /*allow_unused=*/true),
                        endpoint("drop_it", model::HttpMethod::Delete, "/d", false)};
  // The used set holds endpoint id strings, not Rust or TypeScript names.
  const std::set<std::string> used = {std::string(contract.endpoints[1].id.str())};

  auto deny = unused_endpoint_diagnostics(contract, used, LintLevel::Deny);
  ASSERT_EQ(deny.size(), 2u);
  EXPECT_EQ(deny[0].message,
            "endpoint `get_user` (GET /users/{id}) has no TypeScript usage; remove it or mark it "
            "#[api(..., allow_unused)]");
  EXPECT_EQ(deny[0].code, "unused-endpoint");
  EXPECT_EQ(deny[0].severity, model::Severity::Error);
  // With an attribute present, the diagnostic points at the attribute rather than the name.
  EXPECT_EQ(deny[0].span, (model::Span{"src/lib.rs", 10, 30}));
  EXPECT_EQ(deny[1].span, (model::Span{"src/lib.rs", 100, 104})) << "the name when there is no attribute";
  EXPECT_NE(deny[1].message.find("(DELETE /d)"), std::string::npos);

  auto warn = unused_endpoint_diagnostics(contract, used, LintLevel::Warn);
  ASSERT_EQ(warn.size(), 2u);
  EXPECT_EQ(warn[0].severity, model::Severity::Warning);
  // At Off the lint yields nothing, even though the same two endpoints are unused.
  EXPECT_TRUE(unused_endpoint_diagnostics(contract, used, LintLevel::Off).empty());
}

/// A one-package workspace whose error type is also used as a response
/// body: extraction accepts it, generation refuses it.
void write_workspace(const TempDir& dir) {
  // One package maps the cargo crate "shop" to the TypeScript package "@fx/shop". The [app] src
  // glob is what app_source_query later turns into the usage scan's patterns.
  dir.write("vantrel.toml", "[[package]]\ncargo = \"shop\"\nts = \"@fx/shop\"\n\n[app]\nsrc = [\"app/**/*.ts\"]\n");
  dir.write("Cargo.toml", "[workspace]\nmembers = [\"shop\"]\n");
  dir.write("shop/Cargo.toml", "[package]\nname = \"shop\"\nversion = \"0.1.0\"\n");
  // last_error returns the ApiError enum as a Json body. That is the case generation rejects with
  // "error-as-type". It is also never imported by the app, so the lint reports it, while ping is
  // used.
  dir.write("shop/src/main.rs",
            "#[derive(ApiError)]\n#[serde(tag = \"_tag\")]\npub enum ShopError {\n    #[status(404)]\n    NotFound,\n}\n\n"
            "#[api(get, \"/errors\")]\npub async fn last_error() -> Json<ShopError> { todo!() }\n\n"
            "#[api(get, \"/ping\")]\npub async fn ping() {}\n\n"
            "#[api_router]\npub fn app() -> Router {\n    Router::new().endpoint(last_error).endpoint(ping)\n}\n");
  // Only ping is imported and called, which makes last_error the single unused endpoint.
  dir.write("app/main.ts", "import { ping } from \"@fx/shop\";\nping();\n");
}

std::vector<std::string> codes_of(const std::vector<model::Diagnostic>& diagnostics) {
  std::vector<std::string> codes;
  for (const auto& d : diagnostics) codes.emplace_back(d.code);
  return codes;
}

TEST(RunPackage, EachStageAddsItsDiagnosticsInOrder) {
  TempDir dir;
  write_workspace(dir);
  const model::DiskFileProvider disk;
  auto config = Config::load(dir.path(), disk);
  ASSERT_TRUE(config.ok());
  auto workspace = discover(dir.path(), disk);
  ASSERT_TRUE(workspace.ok());
  auto sources = usage::collect_app_sources(app_source_query(dir.path(), *config), disk);
  ASSERT_TRUE(sources.ok());
  // The sources are passed by pointer, so `sources` must outlive every run that uses this input.
  const RoundInput input{*config, *workspace, disk, base::run_on_two_threads, &*sources};

  // One Session is reused across runs that go progressively further, each asking for a later final
  // stage.
  Session session;
  auto extracted = run_package(input, config->packages[0], session, Stage::Extract);
  ASSERT_TRUE(extracted.ok());
  EXPECT_TRUE(codes_of(extracted->diagnostics()).empty());
  EXPECT_FALSE(extracted->generated);

  auto generated = run_package(input, config->packages[0], session, Stage::Generate);
  ASSERT_TRUE(generated.ok());
  EXPECT_THAT(codes_of(generated->diagnostics()), ElementsAre("error-as-type"));
  EXPECT_TRUE(generated->generation_failed());
  // The Generate stage stops before the usage scan, so no usage result exists yet.
  EXPECT_FALSE(generated->usage);

  auto linted = run_package(input, config->packages[0], session, Stage::Lint);
  ASSERT_TRUE(linted.ok());
  EXPECT_THAT(codes_of(linted->diagnostics()), ElementsAre("error-as-type", "unused-endpoint"));
  EXPECT_NE(linted->lints[0].message.find("`last_error`"), std::string::npos);

  // Without a sources pointer there is nothing to scan. Contrast the empty list in the next test,
  // which is scanned and finds nothing.
  const RoundInput without_sources{*config, *workspace, disk};
  auto unscanned = run_package(without_sources, config->packages[0], session, Stage::Lint);
  ASSERT_TRUE(unscanned.ok());
  EXPECT_FALSE(unscanned->usage) << "no sources, so no usage and no endpoint reported unused";
  EXPECT_TRUE(unscanned->lints.empty());
}

// Extraction fails on the unknown type `Missing`, so generation is skipped, yet the lint still
// runs and reports ping as unused.
TEST(RunPackage, ExtractionErrorsSkipGenerationButNotTheLint) {
  TempDir dir;
  write_workspace(dir);
  dir.write("shop/src/main.rs", "#[api(get, \"/ping\")]\npub async fn ping() -> Json<Missing> { todo!() }\n\n"
                                "#[api_router]\npub fn app() -> Router {\n    Router::new().endpoint(ping)\n}\n");
  dir.write("app/main.ts", "");
  const model::DiskFileProvider disk;
  auto config = Config::load(dir.path(), disk);
  auto workspace = discover(dir.path(), disk);
  ASSERT_TRUE(config.ok() && workspace.ok());
  // An empty list, not an absent one: the scan runs and sees no usage, so every endpoint without
  // allow_unused is reported.
  const std::vector<usage::SourceText> none;
  Session session;
  auto run = run_package({*config, *workspace, disk, base::run_on_two_threads, &none}, config->packages[0], session,
                         Stage::Lint);
  ASSERT_TRUE(run.ok());
  EXPECT_TRUE(run->generation_skipped());
  EXPECT_FALSE(run->generated);
  EXPECT_THAT(codes_of(run->diagnostics()), ElementsAre("unresolved-type", "unused-endpoint"));
}

// proceed is consulted before each stage. The first `false` records that stage in stopped_before
// and ends the run there.
TEST(RunPackage, StopsAtTheStageBoundaryWhereProceedSaysNo) {
  TempDir dir;
  write_workspace(dir);
  const model::DiskFileProvider disk;
  auto config = Config::load(dir.path(), disk);
  auto workspace = discover(dir.path(), disk);
  ASSERT_TRUE(config.ok() && workspace.ok());
  auto sources = usage::collect_app_sources(app_source_query(dir.path(), *config), disk);
  ASSERT_TRUE(sources.ok());
  // Refusing each stage in turn checks that every stage boundary honours the callback.
  for (Stage refused : {Stage::Extract, Stage::Generate, Stage::Usage, Stage::Lint}) {
    std::vector<Stage> asked;
    RoundInput input{*config, *workspace, disk, base::run_on_two_threads, &*sources};
    input.proceed = [&](Stage next) {
      asked.push_back(next);
      return next != refused;
    };
    Session session;
    auto run = run_package(input, config->packages[0], session, Stage::Lint);
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(run->stopped_before, refused);
    EXPECT_EQ(asked.back(), refused) << "nothing is asked past the refusal";
    // What ran before the refusal is there; nothing after it ran.
    EXPECT_EQ(run->generated.has_value(), refused > Stage::Generate);
    EXPECT_EQ(run->usage.has_value(), refused > Stage::Usage);
    // Lint is the last stage, so any refusal leaves the lints empty.
    EXPECT_TRUE(run->lints.empty());
  }
  // A run that is never refused asks before every stage and is whole.
  std::vector<Stage> asked;
  RoundInput input{*config, *workspace, disk, base::run_on_two_threads, &*sources};
  input.proceed = [&](Stage next) {
    asked.push_back(next);
    return true;
  };
  Session session;
  auto run = run_package(input, config->packages[0], session, Stage::Lint);
  ASSERT_TRUE(run.ok());
  EXPECT_FALSE(run->stopped_before);
  // Each stage is asked about exactly once, in pipeline order, and the full diagnostics match the
  // unrefused Lint run above.
  EXPECT_EQ(asked, (std::vector<Stage>{Stage::Extract, Stage::Generate, Stage::Usage, Stage::Lint}));
  EXPECT_THAT(codes_of(run->diagnostics()), ElementsAre("error-as-type", "unused-endpoint"));
}

}  // namespace
}  // namespace vantrel::engine
