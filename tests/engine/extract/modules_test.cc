// The module map: candidate files of `mod` declarations, test-only items,
// use-tree flattening, display paths, spans, and the walk's diagnostics
// (missing and unparsable files, self-inclusion).
#include "engine/extract/modules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vantrel::engine::extract {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// Bundles one walk's result: the module map and every diagnostic the walk appended.
struct Walk {
  ModuleMap map;
  std::vector<model::Diagnostic> diagnostics;
};

// Walks the crate `app` rooted at src/lib.rs of the in-memory files.
Walk walk(const std::vector<std::pair<std::string, std::string>>& files, std::string root_file = "src/lib.rs") {
  // Paths go in exactly as given, and the workspace root passed to walk_package is "", so display
  // paths in diagnostics read the same as these keys.
  model::MemoryFileProvider provider;
  for (const auto& [path, text] : files) provider.insert(path, text);
  // The map keys modules by the package's second field, not its first: EachCrateIsWalkedOncePerMap
  // finds `{"my_app"}` for a package named "my-app".
  Package package{"app", "app", "", root_file, {}, {}};
  Walk result;
  result.map.walk_package("", package, provider, result.diagnostics);
  return result;
}

// Renders each diagnostic with no place, giving the "severity[code]: message" strings the
// expectations spell out.
std::vector<std::string> rendered(const std::vector<model::Diagnostic>& diagnostics) {
  std::vector<std::string> out;
  for (const auto& d : diagnostics) out.push_back(d.render(std::nullopt));
  return out;
}

// Collects only items that have an identifier; the tests' expectations show that `mod`
// declarations never appear in this list.
std::vector<std::string> item_names(const ModuleData& data) {
  std::vector<std::string> names;
  for (const auto& item : data.contents->items) {
    if (auto ident = item.ident()) names.emplace_back(ident->text);
  }
  return names;
}

// One candidate-file rule: the files present, the module path to look up, and the file that module
// must have been read from.
struct CandidateCase {
  const char* label;
  std::vector<std::pair<std::string, std::string>> files;
  ModulePath module;
  std::string expected_file;
};

// Test names and failure messages show the case's label, not its bytes.
void PrintTo(const CandidateCase& c, std::ostream* os) { *os << c.label; }

class ModuleCandidates : public ::testing::TestWithParam<CandidateCase> {};

// A case passes only if the walk reports nothing, the module exists, and its recorded file is the
// expected one.
TEST_P(ModuleCandidates, FindsTheFirstExistingCandidate) {
  const CandidateCase& c = GetParam();
  Walk w = walk(c.files);
  EXPECT_THAT(rendered(w.diagnostics), IsEmpty());
  const ModuleData* data = w.map.find(c.module);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->file, c.expected_file);
}

// Labels become test names through the generator, so each must be a valid test-name identifier.
// "flat_wins" shows that src/util.rs beats src/util/mod.rs, and that the broken mod.rs is never
// parsed because no diagnostic appears. "inline_in_root_uses_stem" resolves `b` under src/lib/,
// not src/lib/a/. In "first_path_attribute_counts" the `path(...)` list form is skipped, "one.rs"
// wins, and the absent "two.rs" is never reported.
INSTANTIATE_TEST_SUITE_P(
    Rules, ModuleCandidates,
    ::testing::Values(
        CandidateCase{"flat", {{"src/lib.rs", "mod util;"}, {"src/util.rs", ""}}, {"app", "util"}, "src/util.rs"},
        CandidateCase{"mod_rs", {{"src/lib.rs", "mod util;"}, {"src/util/mod.rs", ""}}, {"app", "util"},
                      "src/util/mod.rs"},
        CandidateCase{"flat_wins",
                      {{"src/lib.rs", "mod util;"}, {"src/util.rs", ""}, {"src/util/mod.rs", "syntax error ("}},
                      {"app", "util"},
                      "src/util.rs"},
        CandidateCase{"nested_below_stem",
                      {{"src/lib.rs", "mod a;"}, {"src/a.rs", "mod b;"}, {"src/a/b.rs", ""}},
                      {"app", "a", "b"},
                      "src/a/b.rs"},
        CandidateCase{"nested_mod_rs_below_stem",
                      {{"src/lib.rs", "mod a;"}, {"src/a.rs", "mod b;"}, {"src/a/b/mod.rs", ""}},
                      {"app", "a", "b"},
                      "src/a/b/mod.rs"},
        CandidateCase{"beside_mod_rs",
                      {{"src/lib.rs", "mod a;"}, {"src/a/mod.rs", "mod b;"}, {"src/a/b.rs", ""}},
                      {"app", "a", "b"},
                      "src/a/b.rs"},
        CandidateCase{"inline_in_root_uses_stem",
                      {{"src/lib.rs", "mod a { mod b; }"}, {"src/lib/b.rs", ""}},
                      {"app", "a", "b"},
                      "src/lib/b.rs"},
        CandidateCase{"path_attribute",
                      {{"src/lib.rs", "#[path = \"other.rs\"] mod x;"}, {"src/other.rs", ""}, {"src/x.rs", ""}},
                      {"app", "x"},
                      "src/other.rs"},
        CandidateCase{"first_path_attribute_counts",
                      {{"src/lib.rs", "#[path(\"no.rs\")] #[path = \"one.rs\"] #[path = \"two.rs\"] mod x;"},
                       {"src/one.rs", ""}},
                      {"app", "x"},
                      "src/one.rs"}),
    [](const auto& info) { return std::string(info.param.label); });

// An explicit path that misses does not fall back to src/x.rs, even though that file exists. The
// module is left out of the map, but the parent still records `x` in its `mods`.
TEST(ModuleMap, PathAttributeToMissingFileWarnsWithTheModuleName) {
  Walk w = walk({{"src/lib.rs", "#[path = \"other.rs\"] mod x;"}, {"src/x.rs", ""}});
  EXPECT_THAT(rendered(w.diagnostics),
              ElementsAre("warning[missing-module-file]: file for module `x` not found (from src/lib.rs)"));
  EXPECT_FALSE(w.map.contains({"app", "x"}));
  EXPECT_THAT(w.map.find({"app"})->mods, ElementsAre(Pair("x", ModulePath{"app", "x"})));
}

// From the expectations, `test` hides an item only as a top-level cfg entry, bare or `test = ...`,
// even beside other entries. Nested under `not` or `all` it does not hide, and neither does
// `testing` or a bare `#[cfg]`. `macro_rules!` stays regardless.
TEST(ModuleMap, TestOnlyItemsAreDroppedAndNotWalked) {
  Walk w = walk({{"src/lib.rs",
                  "#[cfg(test)] mod tests;\n"
                  "#[cfg(not(test))] mod x;\n"
                  "#[cfg(all(test, unix))] mod y;\n"
                  "#[cfg(test)] struct Hidden;\n"
                  "#[cfg(unix, test)] fn hidden() {}\n"
                  "#[cfg(test)] use foo::Bar;\n"
                  "#[cfg(test)] macro_rules! kept { () => {} }\n"
                  "#[cfg] struct Shown;\n"
                  "#[cfg(feature = \"x\", test)] enum AlsoHidden {}\n"
                  "#[cfg(test = \"x\")] struct HiddenToo;\n"
                  "#[cfg(testing)] struct Visible;\n"}});
  // Both `x` and `y` were walked, so `cfg(not(test))` and `cfg(all(test, unix))` keep their
  // modules.
  EXPECT_THAT(rendered(w.diagnostics),
              ElementsAre("warning[missing-module-file]: file for module `x` not found (from src/lib.rs)",
                          "warning[missing-module-file]: file for module `y` not found (from src/lib.rs)"));
  const ModuleData* root = w.map.find({"app"});
  ASSERT_NE(root, nullptr);
  EXPECT_THAT(item_names(*root), ElementsAre("kept", "Shown", "Visible"));
  EXPECT_EQ(root->mods.count("tests"), 0u);
  // The only `use` was test-only, so nothing reaches the use table.
  EXPECT_THAT(root->contents->uses, IsEmpty());
}

// The expectations show what flattening does. `self` in braces binds the parent path under its
// last segment (a, io). A bare `use self;` or `{self}` adds nothing. A leading `::` is dropped.
// For the repeated alias `Same`, the later use wins. Names sort with capitals first.
TEST(ModuleMap, UseTreesFlattenIntoUsesAndGlobs) {
  Walk w = walk({{"src/lib.rs",
                  "use crate::a::{self, b as c, d::*};\n"
                  "use std::io::{self};\n"
                  "use self;\n"
                  "use {self};\n"
                  "pub use ::uuid::Uuid;\n"
                  "use x::One as Same;\n"
                  "use y::Two as Same;\n"
                  "use m::{n::{o::{p, q::*}}};\n"}});
  const ModuleData* root = w.map.find({"app"});
  ASSERT_NE(root, nullptr);
  EXPECT_THAT(root->contents->uses, ElementsAre(Pair("Same", UsePath{"y", "Two"}), Pair("Uuid", UsePath{"uuid", "Uuid"}),
                                      Pair("a", UsePath{"crate", "a"}), Pair("c", UsePath{"crate", "a", "b"}),
                                      Pair("io", UsePath{"std", "io"}), Pair("p", UsePath{"m", "n", "o", "p"})));
  // Globs keep their source order, each with the path up to the `*`.
  EXPECT_THAT(root->contents->globs, ElementsAre(UsePath{"crate", "a", "d"}, UsePath{"m", "n", "o", "q"}));
  EXPECT_EQ(root->contents->items.size(), 8u);  // use items are kept
}

TEST(ModuleMap, InlineModulesAndRedeclarations) {
  Walk w = walk({{"src/lib.rs", "mod a { pub struct A; mod b { struct B; } }\nstruct Top;\nmod a { struct Again; }\n"}});
  EXPECT_THAT(rendered(w.diagnostics), IsEmpty());
  EXPECT_THAT(item_names(*w.map.find({"app"})), ElementsAre("Top"));
  // The later declaration replaces the earlier module.
  EXPECT_THAT(item_names(*w.map.find({"app", "a"})), ElementsAre("Again"));
  // Inline modules nest to any depth, and each records the file that holds its text.
  EXPECT_THAT(item_names(*w.map.find({"app", "a", "b"})), ElementsAre("B"));
  EXPECT_EQ(w.map.find({"app", "a", "b"})->file, "src/lib.rs");
}

// Without a root file, the walk gives a single error, at error severity rather than warning, and
// the map stays empty.
TEST(ModuleMap, MissingCrateRootIsOneErrorAndNoModule) {
  Walk w = walk({});
  EXPECT_THAT(rendered(w.diagnostics), ElementsAre("error[missing-module-file]: module file not found: src/lib.rs"));
  EXPECT_EQ(w.map.size(), 0u);
}

TEST(ModuleMap, ParseErrorDropsTheModuleAndItsChildren) {
  Walk w = walk({{"src/lib.rs", "mod a;\nmod c;"}, {"src/a.rs", "mod b;\nstruct X {"}, {"src/a/b.rs", ""},
                 {"src/c.rs", ""}});
  ASSERT_EQ(w.diagnostics.size(), 1u);
  EXPECT_EQ(w.diagnostics[0].code, "parse-error");
  EXPECT_THAT(w.diagnostics[0].message, ::testing::StartsWith("failed to parse src/a.rs: "));
  ASSERT_TRUE(w.diagnostics[0].span);
  // The parse error's span points at the broken file, not at the `mod a;` that pulled it in.
  EXPECT_EQ(w.diagnostics[0].span->file, "src/a.rs");
  EXPECT_FALSE(w.map.contains({"app", "a"}));
  EXPECT_FALSE(w.map.contains({"app", "a", "b"}));
  EXPECT_TRUE(w.map.contains({"app", "c"}));
  EXPECT_EQ(w.map.find({"app"})->mods.count("a"), 1u);
}

// src/a.rs names itself and then src/lib.rs, which is already above it in the walk. Each gives an
// error, and each inner module is treated as missing. The rest of src/a.rs is still read, so `A`
// survives.
TEST(ModuleMap, SelfInclusionEndsWithAnError) {
  Walk w = walk({{"src/lib.rs", "mod a;"},
                 {"src/a.rs", "#[path = \"a.rs\"] mod again;\n#[path = \"lib.rs\"] mod root;\nstruct A;"}});
  EXPECT_THAT(rendered(w.diagnostics),
              ElementsAre("error[missing-module-file]: module file src/a.rs includes itself; the inner module is "
                          "treated as missing",
                          "error[missing-module-file]: module file src/lib.rs includes itself; the inner module is "
                          "treated as missing"));
  EXPECT_THAT(item_names(*w.map.find({"app", "a"})), ElementsAre("A"));
  EXPECT_FALSE(w.map.contains({"app", "a", "again"}));
}

TEST(ModuleMap, ModPointingAtADirectoryIsMissing) {
  // The provider reports directories as non-existent files.
  model::MemoryFileProvider provider;
  // A path attribute naming a directory warns as a missing file, even though files exist below
  // that directory.
  provider.insert("src/lib.rs", "#[path = \"dir\"] mod d;");
  provider.insert("src/dir/inner.rs", "");
  Package package{"app", "app", "", "src/lib.rs", {}, {}};
  ModuleMap map;
  std::vector<model::Diagnostic> diagnostics;
  map.walk_package("", package, provider, diagnostics);
  EXPECT_THAT(rendered(diagnostics),
              ElementsAre("warning[missing-module-file]: file for module `d` not found (from src/lib.rs)"));
}

TEST(ModuleMap, EachCrateIsWalkedOncePerMap) {
  model::MemoryFileProvider provider;
  provider.insert("src/lib.rs", "struct A;");
  Package package{"my-app", "my_app", "", "src/lib.rs", {}, {}};
  ModuleMap map;
  std::vector<model::Diagnostic> diagnostics;
  map.walk_package("", package, provider, diagnostics);
  // The root file changes between the two walks, but the second walk of the same package into the
  // same map reads nothing new; `A` remains.
  provider.insert("src/lib.rs", "struct Changed;");
  map.walk_package("", package, provider, diagnostics);
  EXPECT_THAT(item_names(*map.find({"my_app"})), ElementsAre("A"));
}

// How derive lists are read: comma-separated paths judged by their last
// segment, the last API derive winning, a malformed entry ending the list
// while keeping what came before it.
TEST(ApiItemKind, ReadsDeriveListsPathByPath) {
  struct Case {
    const char* source;
    std::optional<ApiKind> expected;
  };
  // The cases show the rules. Across several derive attributes, the last API derive wins, and a
  // later non-API derive does not clear it. A missing comma ends the list after "Api" but before
  // an API name that follows "Debug". A leading comma, literal, lifetime or parenthesised entry
  // ends the list at once. A trailing `::` makes a path malformed, while generics and comments are
  // ignored. Square brackets are accepted, but `derive = "..."` and doc text are not read.
  const std::vector<Case> cases = {
      {"#[derive(Api)] struct S;", ApiKind::Api},
      {"#[derive(Debug, Clone, Serialize, Deserialize, Api)] struct S;", ApiKind::Api},
      {"#[derive(vantrel::ApiError)] enum E {}", ApiKind::ApiError},
      {"#[derive(::vantrel::Api)] struct S;", ApiKind::Api},
      {"#[derive(Api, ApiError)] enum E {}", ApiKind::ApiError},
      {"#[derive(ApiError)] #[derive(Api)] struct S;", ApiKind::Api},
      {"#[derive(Api)] #[derive(Debug)] struct S;", ApiKind::Api},
      {"#[derive(Serialize)] struct S;", std::nullopt},
      {"#[derive(Api::)] struct S;", std::nullopt},
      {"#[derive(::)] struct S;", std::nullopt},
      {"#[derive(Api Debug)] struct S;", ApiKind::Api},
      {"#[derive(Api<T>)] struct S;", ApiKind::Api},
      {"#[derive(Debug Api)] struct S;", std::nullopt},
      {"#[derive(, Api)] struct S;", std::nullopt},
      {"#[derive(Api,)] struct S;", ApiKind::Api},
      {"#[derive(\"Api\", Api)] struct S;", std::nullopt},
      {"#[derive(true, Api)] struct S;", std::nullopt},
      {"#[derive(Debug, 'a, Api)] struct S;", std::nullopt},
      {"#[derive((Api))] struct S;", std::nullopt},
      {"#[derive(/* c */ Api /* d */, /* e */ ApiError)] enum E {}", ApiKind::ApiError},
      {"#[derive[Api]] struct S;", ApiKind::Api},
      {"#[derive = \"Api\"] struct S;", std::nullopt},
      {"#[derive] struct S;", std::nullopt},
      {"/// derive(Api)\nstruct S;", std::nullopt},
      {"#[derive(Api)] fn f() {}", std::nullopt},
  };
  // Each item, even a `fn` or a non-API type, gets exactly one `api_kinds` entry, so index 0 is
  // always present here.
  for (const Case& c : cases) {
    Walk w = walk({{"src/lib.rs", c.source}});
    const ModuleData* root = w.map.find({"app"});
    ASSERT_NE(root, nullptr) << c.source;
    ASSERT_EQ(root->contents->api_kinds.size(), 1u) << c.source;
    EXPECT_EQ(root->contents->api_kinds[0], c.expected) << c.source;
  }
}

// The root is stripped only at a component boundary, so "/wsx" is kept whole. Both paths are
// normalised ("." and ".." folded, doubled slashes collapsed) and backslashes become forward
// slashes. A path outside the root, or one that is absolute where the root is relative, is
// returned as is; a path equal to the root returns the root itself.
TEST(DisplayPath, RelativeToTheRootWithForwardSlashes) {
  EXPECT_EQ(display_path("/ws", "/ws/crates/a/src/lib.rs"), "crates/a/src/lib.rs");
  EXPECT_EQ(display_path(".", "./crates/a/src/lib.rs"), "crates/a/src/lib.rs");
  EXPECT_EQ(display_path("ws", "ws/src/../src/lib.rs"), "src/lib.rs");
  EXPECT_EQ(display_path("/ws", "/elsewhere/lib.rs"), "/elsewhere/lib.rs");
  EXPECT_EQ(display_path("/ws", "/wsx/lib.rs"), "/wsx/lib.rs");
  EXPECT_EQ(display_path(".", "../outside/lib.rs"), "../outside/lib.rs");
  EXPECT_EQ(display_path("", "src\\win.rs"), "src/win.rs");
  EXPECT_EQ(display_path("/", "/ws/lib.rs"), "ws/lib.rs");
  EXPECT_EQ(display_path("ws", "ws"), "ws");
  EXPECT_EQ(display_path("ws/", "ws//src/lib.rs"), "src/lib.rs");
  EXPECT_EQ(display_path("ws", "/ws/lib.rs"), "/ws/lib.rs");
}

TEST(SpanOf, ItemsStartAtTheirFirstAttribute) {
  Walk w = walk({{"src/lib.rs", "/// doc\n#[derive(Api)]\npub struct User { id: u32 }\n"}});
  const rustsyn::Item& item = w.map.find({"app"})->contents->items.at(0);
  // The doc comment belongs to the item, so the span starts at 0. "/// doc\n" is 8 bytes and
  // "#[derive(Api)]\n" is 15, putting `pub` at 23. The 27-byte struct then ends at 50, before the
  // newline.
  EXPECT_EQ(span_of("src/lib.rs", item), (model::Span{"src/lib.rs", 0, 50}));
  // "pub struct " is 11 bytes, so `User` runs from 23+11=34 to 38.
  EXPECT_EQ(span_of("src/lib.rs", *item.ident()), (model::Span{"src/lib.rs", 34, 38}));
  // A null node gives an empty span at 0 in the given file.
  EXPECT_EQ(span_of("f", rustsyn::Node()), (model::Span{"f", 0, 0}));
}

TEST(PrepareFile, DropsWhatExtractionNeverReads) {
  // Bodies dominate, so pruning is worth a copy (more than an eighth goes).
  const std::string source =
      "#[api_router] pub fn router() -> Router { Router::new().endpoint(get).endpoint(put) }\n"
      "#[api(get, \"/x\")] pub async fn get() -> Json<u8> { let a = 1; let b = a + 2; Json(b * 3) }\n"
      "impl S { fn helper(&self) -> u8 { self.x.wrapping_add(1).wrapping_mul(2) } }\n"
      "const C: u8 = 1 + 2 * 3 - 4;\n"
      "mod inner { pub fn f() { g(h(i(j()))); } #[api_router] pub fn r() -> Router { Router::new().endpoint(f) } }\n"
      "#[cfg(test)] mod tests { #[api_router] fn t() -> Router { Router::new().endpoint(a).endpoint(b) } }\n"
      "#[derive(Api)] pub struct S { pub x: u8 }\n";
  auto full = rustsyn::SourceFile::parse(source);
  PreparedFile prepared = prepare_file(full);
  ASSERT_TRUE(prepared.root);
  // The assertion demands more than a third of the nodes be pruned, a stricter bar than the eighth
  // that justifies the copy.
  EXPECT_LT(prepared.tree->nodes().size(), full->nodes().size() * 2 / 3);
  // The pruned tree shares the original text buffer rather than holding its own.
  EXPECT_EQ(prepared.tree->text().data(), full->text().data());

  // What the tree still holds below each item, by the item's first line.
  auto body_children = [](const rustsyn::Item& item) {
    // A const keeps its expression in the "value" field; other items keep it in "body". An item
    // with neither field counts as having no children.
    rustsyn::Node body = item.node().field(item.kind() == rustsyn::ItemKind::Const ? "value" : "body");
    return body ? body.children().size() : size_t{0};
  };
  const ModuleContents& root = *prepared.root->data.contents;
  ASSERT_EQ(root.items.size(), 5u);                   // router, get, impl, const, S
  EXPECT_GT(body_children(root.items[0]), 0u);        // the router's calls are read
  EXPECT_EQ(body_children(root.items[1]), 0u);        // a handler's body is not
  EXPECT_EQ(body_children(root.items[2]), 0u);        // nor an impl block
  EXPECT_EQ(body_children(root.items[3]), 0u);        // nor a const's value
  // `syntax` runs parallel to `items` by index, holding the parsed router, endpoint or declaration
  // each item needs.
  ASSERT_TRUE(root.syntax[0] && root.syntax[0]->router);
  EXPECT_EQ(root.syntax[0]->router->calls.size(), 2u);  // the two `.endpoint` calls
  ASSERT_TRUE(root.syntax[1] && root.syntax[1]->endpoint && root.syntax[1]->endpoint->signature);
  EXPECT_TRUE(root.syntax[1]->endpoint->signature->ok());
  ASSERT_TRUE(root.syntax[4] && root.syntax[4]->decl);
  EXPECT_EQ(root.syntax[4]->decl->fields.list.size(), 1u);

  ASSERT_EQ(prepared.root->children.size(), 1u);  // the test module is gone
  const ModuleContents& inner = *prepared.root->children[0].data.contents;
  ASSERT_EQ(inner.items.size(), 2u);
  // In the inline module, plain `f` loses its body, while router `r` keeps its calls.
  EXPECT_EQ(body_children(inner.items[0]), 0u);
  EXPECT_GT(body_children(inner.items[1]), 0u);

  // A file with a syntax error keeps its text and error, and no tree.
  PreparedFile broken = prepare_file(rustsyn::SourceFile::parse("fn f() { let = ; }"));
  EXPECT_FALSE(broken.root);
  ASSERT_TRUE(broken.tree->error());
  // A broken parse collapses to one node, so nothing of the failed tree is kept beyond the error
  // and the text.
  EXPECT_EQ(broken.tree->nodes().size(), 1u);
  EXPECT_EQ(broken.tree->text(), "fn f() { let = ; }");
}

}  // namespace
}  // namespace vantrel::engine::extract
