// The analysis over unsaved buffers: what each rebuild publishes, what it
// keeps from the previous snapshot, and what it writes.
#include "ls/state.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "base/read_file.h"
#include "engine/usage/app_sources.h"

namespace vantrel::ls {
namespace {

namespace fs = std::filesystem;

/// A fresh copy of the small language-server workspace.
class StateTest : public ::testing::Test {
 protected:
  // Each test gets its own directory, named from the process id and the running test's name, so
  // concurrent test processes and the tests of this suite never share a workspace copy.
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("vantrel-ls-state-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears a copy left behind by an earlier run that stopped before TearDown; a recursive
    // fs::copy with default options fails when a destination file already exists.
    fs::remove_all(root_);
    // The fixture is copied rather than used in place, because a rebuild writes generated packages
    // under the workspace's target directory.
    fs::copy(fs::path(VANTREL_SOURCE_DIR) / "tests/fixtures/ls-workspace", root_, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Reads the file as it is saved on disk, not as State sees it through open buffers, so a test
  // can check that an edit held only in memory left the disk alone; a missing file yields an empty
  // string.
  std::string disk_text(const fs::path& relative) {
    std::ifstream in(root_ / relative);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The Rust source that holds the fixture's annotated handler; tests break and mend it through
  // change() without saving.
  fs::path handlers() const { return root_ / "crates/api/src/handlers.rs"; }

  fs::path root_;
};

// The first rebuild finds no diagnostics and has no earlier published files to clear, so the
// publish list is empty even though a snapshot now exists.
TEST_F(StateTest, FirstRebuildWritesThePackageAndPublishesNothing) {
  State state(root_, true);
  PublishList published = state.ensure_fresh();
  EXPECT_TRUE(published.empty());
  ASSERT_NE(state.snapshot(), nullptr);
  ASSERT_EQ(state.snapshot()->packages.size(), 1u);
  const PackageSnapshot& package = state.snapshot()->packages[0];
  EXPECT_EQ(package.ts, "@demo/api");
  EXPECT_EQ(package.contract->endpoints.size(), 1u);
  // The generated client lands under target/vantrel/packages/ followed by the TypeScript package
  // name, here @demo/api.
  EXPECT_TRUE(fs::exists(root_ / "target/vantrel/packages/@demo/api/client.ts"));
  // The app calls getBook: the usage index saw it.
  EXPECT_EQ(package.usage.strongly_used_endpoints().size(), 1u);
  EXPECT_EQ(state.generation(), 1u);
}

TEST_F(StateTest, UnchangedStateDoesNotRebuild) {
  State state(root_, true);
  state.ensure_fresh();
  // With no change, open or mark_dirty since the last rebuild, ensure_fresh does not rebuild; the
  // unchanged generation shows this is not a rebuild whose result merely matched.
  EXPECT_TRUE(state.ensure_fresh().empty());
  EXPECT_EQ(state.generation(), 1u);
}

TEST_F(StateTest, AnUnsavedErrorIsPublishedAndClearedAgain) {
  State state(root_, true);
  state.ensure_fresh();
  std::string good = disk_text("crates/api/src/handlers.rs");
  std::string bad = good;
  // The replaced span is exactly the 26 characters of the attribute, so only the method word
  // changes, from get to fetch.
  bad.replace(bad.find("#[api(get, \"/books/{id}\")]"), 26, "#[api(fetch, \"/books/{id}\")]");
  // The edit goes only into the in-memory buffer; the trailing number rises with each change, 2
  // here and 3 when the text is restored.
  state.change(handlers(), bad, 2);
  PublishList published = state.ensure_fresh();
  ASSERT_EQ(published.size(), 1u);
  // Diagnostics are published on the file that holds the bad attribute, as an absolute path inside
  // the copy.
  EXPECT_EQ(published[0].first, handlers());
  ASSERT_EQ(published[0].second.size(), 1u);
  EXPECT_EQ(published[0].second[0].code, "invalid-api-item");
  // The previous analysis stays in use while the code is broken.
  EXPECT_EQ(state.snapshot()->packages[0].contract->endpoints.size(), 1u);
  // Nothing on disk was touched by the unsaved edit.
  EXPECT_EQ(disk_text("crates/api/src/handlers.rs"), good);

  // Restoring the saved text yields an entry for handlers.rs with no diagnostics: a file that had
  // diagnostics published must be cleared explicitly, not just left out of the list.
  state.change(handlers(), good, 3);
  published = state.ensure_fresh();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0].first, handlers());
  EXPECT_TRUE(published[0].second.empty());
}

TEST_F(StateTest, ABrokenConfigIsPublishedOnItsFileAndRepaired) {
  State state(root_, true);
  state.ensure_fresh();
  std::string good = disk_text("vantrel.toml");
  // An unclosed array-of-tables header, so the config no longer parses.
  state.change(root_ / "vantrel.toml", "[[package]\n", 2);
  PublishList published = state.ensure_fresh();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0].first, root_ / "vantrel.toml");
  ASSERT_EQ(published[0].second.size(), 1u);
  EXPECT_EQ(published[0].second[0].code, "invalid-config");
  // The last good analysis stays in use while the file is broken.
  EXPECT_EQ(state.snapshot()->packages.size(), 1u);

  // After the repair vantrel.toml is listed again with an empty list, which clears the
  // invalid-config error.
  state.change(root_ / "vantrel.toml", good, 3);
  published = state.ensure_fresh();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_TRUE(published[0].second.empty());
  EXPECT_EQ(state.snapshot()->packages.size(), 1u);
}

// The third constructor argument replaces package extraction; the lambda defers to
// extract_configured until fail is set, so the test can make one chosen rebuild throw.
TEST_F(StateTest, AFailingRebuildKeepsThePreviousSnapshot) {
  bool fail = false;
  State state(root_, true,
              [&](const engine::Workspace& workspace, const engine::PackageConfig& package,
                  const model::FileProvider& provider, engine::Session& session) {
                if (fail) throw std::runtime_error("bad index");
                return extract_configured(workspace, package, provider, session);
              });
  state.ensure_fresh();
  fail = true;
  // mark_dirty forces the next ensure_fresh to rebuild although no buffer changed; without it the
  // call would return an empty list.
  state.mark_dirty();
  PublishList published = state.ensure_fresh();
  ASSERT_EQ(published.size(), 1u);
  // A failure not tied to a source file is published on vantrel.toml in the workspace root.
  EXPECT_EQ(published[0].first, root_ / "vantrel.toml");
  ASSERT_EQ(published[0].second.size(), 1u);
  EXPECT_EQ(published[0].second[0].code, "analysis-failed");
  // The exception's what() text appears in parentheses inside the message.
  EXPECT_EQ(published[0].second[0].message,
            "vantrel-ls: the analysis failed (bad index); showing the previous results");
  ASSERT_EQ(state.snapshot()->packages.size(), 1u);
  EXPECT_EQ(state.snapshot()->packages[0].contract->endpoints.size(), 1u);

  // With the extractor working again, the next forced rebuild succeeds and publishes vantrel.toml
  // with no diagnostics.
  fail = false;
  state.mark_dirty();
  published = state.ensure_fresh();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_TRUE(published[0].second.empty());  // the failure notice is cleared
}

TEST_F(StateTest, UnsavedTypeScriptCountsAndGeneratedFilesDoNot) {
  State state(root_, true);
  state.ensure_fresh();
  // A buffer outside the patterns still counts; a file in the generated
  // package that matches a pattern does not.
  fs::path extra = root_ / "scripts/extra.ts";
  // extra.ts lies outside the configured patterns but is open, so it joins the app sources through
  // open_typescript below.
  state.open(extra, "import { getBook } from \"@demo/api\";\ngetBook({ id: 2 });\n", 1);
  engine::Config config = state.config();
  // Adds a pattern that matches the generated client under target/, to show that generated files
  // stay out even when a pattern names them.
  config.app_src.push_back("target/**/*.ts");
  auto sources = engine::usage::collect_app_sources(
      engine::app_source_query(root_, config, open_typescript(root_, state.open_docs())), state.provider());
  ASSERT_TRUE(sources.ok());
  std::vector<std::string> names;
  for (const auto& [name, text] : *sources) names.push_back(name);
  // main.ts comes from the fixture's app/src and extra.ts from the open buffer; the generated
  // client.ts is absent despite the added pattern.
  EXPECT_EQ(names, (std::vector<std::string>{(root_ / "app/src/main.ts").string(), extra.string()}));
}

TEST(GroupDiagnostics, OrdersByComponentsAndClearsOldFiles) {
  std::vector<model::Diagnostic> diagnostics = {
      model::Diagnostic::error("parse-error", "late", model::Span{"a-b.rs", 0, 1}),
      model::Diagnostic::error("parse-error", "first", model::Span{"a/b.rs", 0, 1}),
      model::Diagnostic::warning("unused-endpoint", "second", model::Span{"a/b.rs", 2, 3}),
      model::Diagnostic::error("missing-config", "nospan"),
  };
  // old.rs has no diagnostic now, so it gets an empty entry that clears it; a/b.rs is both
  // previous and current and appears once, with its diagnostics.
  std::set<fs::path> previous = {"/w/old.rs", "/w/a/b.rs"};
  std::set<fs::path> published;
  // Paths are ordered by components: a/b.rs (first component a) sorts before a-b.rs, whereas as
  // plain strings '-' (0x2D) sorts before '/' (0x2F) and the order would flip. The spanless
  // diagnostic goes to /w/vantrel.toml, and cleared files follow those with diagnostics.
  PublishList list = group_diagnostics("/w", diagnostics, previous, published);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].first, fs::path("/w/a/b.rs"));
  ASSERT_EQ(list[0].second.size(), 2u);
  // Both diagnostics for a/b.rs share one entry, the error spanning 0 to 1 ahead of the warning
  // spanning 2 to 3.
  EXPECT_EQ(list[0].second[0].message, "first");
  EXPECT_EQ(list[1].first, fs::path("/w/a-b.rs"));
  EXPECT_EQ(list[2].first, fs::path("/w/vantrel.toml"));
  EXPECT_EQ(list[3].first, fs::path("/w/old.rs"));
  EXPECT_TRUE(list[3].second.empty());
  // The out set holds only the files published with diagnostics now; old.rs, which was only
  // cleared, drops out.
  EXPECT_EQ(published, (std::set<fs::path>{"/w/a/b.rs", "/w/a-b.rs", "/w/vantrel.toml"}));
}

// rust_symbols lists each endpoint before its path params and each type before its enum variants
// and their fields, in contract order.
TEST(RustSymbols, FollowContractOrder) {
  model::Contract contract;
  model::Endpoint endpoint;
  endpoint.id = model::SymbolId("endpoint:1");
  endpoint.spans.name = {"a.rs", 1, 2};
  model::Param param;
  param.id = model::SymbolId("param:1");
  param.span = {"a.rs", 3, 4};
  endpoint.request.path_params.push_back(param);
  contract.endpoints.push_back(endpoint);
  model::TypeDecl type;
  type.id = model::SymbolId("type:1");
  model::TypeShape::Enum shape;
  model::EnumVariant variant;
  variant.id = model::SymbolId("variant:1");
  model::Field field;
  field.id = model::SymbolId("field:1");
  variant.fields.push_back(field);
  shape.variants.push_back(variant);
  type.shape.value = shape;
  contract.types.push_back(type);
  std::vector<std::string> ids;
  for (const RustSymbol& s : rust_symbols(contract)) ids.emplace_back(s.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"endpoint:1", "param:1", "type:1", "variant:1", "field:1"}));
  // The field's target carries three indices, all 0 because every list in this contract holds a
  // single item.
  EXPECT_EQ(rust_symbols(contract)[4].target, (SymbolTarget{SymbolTarget::Kind::EnumVariantField, 0, 0, 0}));
}

}  // namespace
}  // namespace vantrel::ls
