// The resolver over small in-memory crates: item, module and import lookup,
// `self`/`super`/`crate`, glob imports, outside types and crates, workspace
// crate names, and the depth limit that ends import cycles.
#include "engine/extract/resolve.h"

#include <gtest/gtest.h>

namespace vantrel::engine::extract {
namespace {

// Fixture that stores each crate's files in an in-memory provider and only builds the module map
// when resolver() is called, so every crate a test needs must be added before that first call.
class ResolverTest : public ::testing::Test {
 protected:
  // Each file is stored as "<crate>/<path>" and the package gets the crate name for its name,
  // second field and root, with "<crate>/src/lib.rs" as its entry. For example, add_crate("app",
  // {{"src/lib.rs", ...}}) stores "app/src/lib.rs".
  void add_crate(const std::string& crate, const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [path, text] : files) provider_.insert(crate + "/" + path, text);
    packages_.push_back(Package{crate, crate, crate, crate + "/src/lib.rs", {}, {}});
  }
  Resolver resolver(std::vector<std::string> crates) {
    // Every added package is walked into the one shared map_, so a second resolver() call would
    // walk them all again. The EXPECT makes sure the fixture sources walk without diagnostics, so
    // a failing case points at resolution and not at the walk.
    for (const Package& package : packages_) map_.walk_package("", package, provider_, diagnostics_);
    EXPECT_TRUE(diagnostics_.empty());
    // The crate list decides which crate names a path may start with. The map is shared, which
    // lets a test build a second Resolver over the same map_ with a narrower list.
    return Resolver(std::move(crates), map_);
  }

  model::MemoryFileProvider provider_;
  std::vector<Package> packages_;
  ModuleMap map_;
  std::vector<model::Diagnostic> diagnostics_;
};

// Shorthand for the entity that an item named `name` in `module` resolves to.
Entity item(ModulePath module, std::string name) { return Entity::item(std::move(module), std::move(name)); }

// Resolves every path from the module app::api. That module holds a glob, an explicit import of a
// missing name, outside imports, an alias, and both a module and a struct named Thing.
TEST_F(ResolverTest, PathsInOneCrate) {
  add_crate("app", {{"src/lib.rs", "mod api; mod models; struct Root;"},
                    {"src/api.rs",
                     "pub struct User;\n"
                     "use crate::models::*;\n"
                     "use other::Shadow;\n"
                     "use chrono::{DateTime, Utc};\n"
                     "use uuid::Uuid;\n"
                     "use crate::models as m;\n"
                     "mod Thing {}\n"
                     "struct Thing;\n"},
                    {"src/models.rs", "pub struct User; pub struct Account; pub struct Shadow; pub enum Status { A }"}});
  Resolver r = resolver({"app"});
  const ModulePath api{"app", "api"};
  struct Case {
    std::vector<std::string> path;
    Entity expected;
  };
  // Notable cases: `super` from api is the crate root, but `super::super` climbs above the root
  // and is not found. `String` is not found because only crate items and the known outside paths
  // resolve. An enum variant path (`Status::A`) is not found either.
  const std::vector<Case> cases = {
      {{"User"}, item(api, "User")},
      {{"crate", "models", "User"}, item({"app", "models"}, "User")},
      {{"super", "models", "User"}, item({"app", "models"}, "User")},
      {{"self", "User"}, item(api, "User")},
      {{"Account"}, item({"app", "models"}, "Account")},  // through the glob
      {{"Shadow"}, Entity::not_found()},                   // the explicit import wins though it leads nowhere
      {{"m", "Account"}, item({"app", "models"}, "Account")},
      {{"Thing"}, Entity::module_of({"app", "api", "Thing"})},  // modules before items
      {{"DateTime"}, Entity::external_type(model::ExternalType::DateTimeUtc)},
      {{"Uuid"}, Entity::external_type(model::ExternalType::Uuid)},
      {{"uuid", "Uuid"}, Entity::external_type(model::ExternalType::Uuid)},
      {{"rust_decimal", "Decimal"}, Entity::external_type(model::ExternalType::Decimal)},
      {{"serde_json", "value", "Value"}, Entity::not_found()},
      {{"Status", "A"}, Entity::not_found()},
      {{"crate"}, Entity::module_of({"app"})},
      {{"crate", "Root"}, item({"app"}, "Root")},
      {{"super", "super", "Root"}, Entity::not_found()},
      {{"super"}, Entity::module_of({"app"})},  // the parent, as `self` and `crate` alone name theirs
      {{"app", "models", "User"}, item({"app", "models"}, "User")},
      {{"String"}, Entity::not_found()},
      {{}, Entity::not_found()},
  };
  // The joined "a::b::" text only labels a failing case. Every lookup starts at depth 0, which is
  // the full budget.
  for (const Case& c : cases) {
    std::string text;
    for (const auto& s : c.path) text += s + "::";
    EXPECT_EQ(r.resolve_path_inner(api, c.path, 0), c.expected) << text;
  }
  // At the crate root `super` has no parent, so both `super::X` and bare `super` are not_found,
  // unlike bare `super` from api. A module missing from the map also yields not_found rather than
  // failing.
  EXPECT_EQ(r.resolve_path_inner({"app"}, {"super", "X"}, 0), Entity::not_found());
  EXPECT_EQ(r.resolve_path_inner({"app"}, {"super"}, 0), Entity::not_found());
  EXPECT_EQ(r.resolve_path_inner({"nowhere"}, {"X"}, 0), Entity::not_found());
}

TEST_F(ResolverTest, SuperAloneImportsTheParentModule) {
  // Handlers in a submodule that take their parent's names with `use super::*;`.
  add_crate("app", {{"src/lib.rs",
                     "pub struct User;\n"
                     "mod handlers { use super::*; }\n"
                     "mod renamed { use super::{self as parent}; }\n"
                     "mod relay { pub use super::*; }\n"
                     "mod far { use super::relay::*; }\n"}});
  Resolver r = resolver({"app"});
  // `use super::*` brings the parent's names into a child module. `super::{self as parent}` binds
  // the parent module itself under the alias, which works both alone and as a path prefix.
  EXPECT_EQ(r.resolve_path_inner({"app", "handlers"}, {"User"}, 0), item({"app"}, "User"));
  EXPECT_EQ(r.resolve_path_inner({"app", "renamed"}, {"parent", "User"}, 0), item({"app"}, "User"));
  EXPECT_EQ(r.resolve_path_inner({"app", "renamed"}, {"parent"}, 0), Entity::module_of({"app"}));
  // `far` reaches User through two globs: relay re-exports its parent with `pub use super::*`, and
  // far globs relay.
  EXPECT_EQ(r.resolve_path_inner({"app", "far"}, {"User"}, 0), item({"app"}, "User"));
  EXPECT_EQ(r.resolve_path_inner({"app", "handlers"}, {"Missing"}, 0), Entity::not_found());
}

TEST_F(ResolverTest, OtherWorkspaceCratesOnlyWhenInReach) {
  add_crate("app", {{"src/lib.rs", "use shared::types::Money as Cash;"}});
  add_crate("shared", {{"src/lib.rs", "pub mod types;"}, {"src/types.rs", "pub struct Money;"}});
  // resolver() walks both packages, so the only difference between the two resolvers below is
  // their crate list. `Cash` also resolves through the alias in app's root.
  Resolver in_reach = resolver({"app", "shared"});
  EXPECT_EQ(in_reach.resolve_path_inner({"app"}, {"shared", "types", "Money"}, 0), item({"shared", "types"}, "Money"));
  EXPECT_EQ(in_reach.resolve_path_inner({"app"}, {"Cash"}, 0), item({"shared", "types"}, "Money"));
  // Built directly over map_, which already holds "shared". With only "app" in its list, the path
  // starting with `shared` is not found even though the map knows that crate.
  Resolver out_of_reach({"app"}, map_);
  EXPECT_EQ(out_of_reach.resolve_path_inner({"app"}, {"shared", "types", "Money"}, 0), Entity::not_found());
}

// Modules a and b glob each other and re-export Loop from each other, and the root imports itself
// as Me. Each lookup below must stop at not_found instead of recursing forever.
TEST_F(ResolverTest, ImportCyclesEndInNotFound) {
  add_crate("app", {{"src/lib.rs",
                     "mod a { pub use super::b::*; pub use super::b::Loop; }\n"
                     "mod b { pub use super::a::*; pub use super::a::Loop; }\n"
                     "use self::Me as Me;\n"}});
  Resolver r = resolver({"app"});
  EXPECT_EQ(r.resolve_path_inner({"app", "a"}, {"Missing"}, 0), Entity::not_found());
  EXPECT_EQ(r.resolve_path_inner({"app", "a"}, {"Loop"}, 0), Entity::not_found());
  EXPECT_EQ(r.resolve_path_inner({"app"}, {"Me"}, 0), Entity::not_found());
}

TEST_F(ResolverTest, DepthLimit) {
  // A chain of 40 re-exports: each hop costs depth, so the far end is out of reach.
  std::string lib;
  // Module m{i} re-exports X from m{i+1} for i = 0..39, m40 defines X, and n0 is a single hop from
  // m40. The test pins only that one hop fits inside kMaxResolveDepth and that 40 hops do not.
  for (int i = 0; i < 40; ++i) lib += "mod m" + std::to_string(i) + " { pub use super::m" + std::to_string(i + 1) + "::X; }\n";
  lib += "mod m40 { pub struct X; }\nmod n0 { pub use super::m40::X; }\n";
  add_crate("app", {{"src/lib.rs", lib}});
  Resolver r = resolver({"app"});
  EXPECT_EQ(r.resolve_path_inner({"app", "n0"}, {"X"}, 0), item({"app", "m40"}, "X"));
  EXPECT_EQ(r.resolve_path_inner({"app", "m0"}, {"X"}, 0), Entity::not_found());
  // Starting above the limit fails even for the one-hop path, and resolve_name applies the same
  // cut-off as resolve_path_inner.
  EXPECT_EQ(r.resolve_path_inner({"app", "n0"}, {"X"}, kMaxResolveDepth + 1), Entity::not_found());
  EXPECT_EQ(r.resolve_name({"app", "n0"}, "X", kMaxResolveDepth + 1), Entity::not_found());
}

// Only whole two-segment paths match. A single segment or an extra leading segment gives nullopt,
// and chrono::Utc is not mapped even though it can be imported next to DateTime, which maps to
// DateTimeUtc.
TEST(KnownExternal, ExactlyTheFourTwoSegmentPaths) {
  EXPECT_EQ(known_external({"uuid", "Uuid"}), Entity::external_type(model::ExternalType::Uuid));
  EXPECT_EQ(known_external({"chrono", "DateTime"}), Entity::external_type(model::ExternalType::DateTimeUtc));
  EXPECT_EQ(known_external({"rust_decimal", "Decimal"}), Entity::external_type(model::ExternalType::Decimal));
  EXPECT_EQ(known_external({"serde_json", "Value"}), Entity::external_type(model::ExternalType::JsonValue));
  EXPECT_EQ(known_external({"chrono", "Utc"}), std::nullopt);
  EXPECT_EQ(known_external({"Uuid"}), std::nullopt);
  EXPECT_EQ(known_external({"x", "uuid", "Uuid"}), std::nullopt);
}

}  // namespace
}  // namespace vantrel::engine::extract
