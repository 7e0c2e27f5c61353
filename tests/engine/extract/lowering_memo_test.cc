// Extraction with a lowering memo, as the language server runs it edit after
// edit: whatever the edit, the result must be exactly what a fresh
// extraction gives, and declarations the edit did not touch must come from
// the memo.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/extract/extract.h"
#include "rustsyn/source_file.h"

namespace vantrel::engine::extract {
namespace {

using Files = std::map<std::string, std::string>;

constexpr const char* kLib = R"(pub mod models;
pub mod api;
pub mod other;
#[api_router] pub fn router() -> Router { Router::new().nest("/v1", books()) }
#[api_router] pub fn books() -> Router { Router::new().endpoint(api::get_book).endpoint(api::list).endpoint(api::make) }
)";

constexpr const char* kModels = R"(use crate::other::Stamp;
#[derive(Api)] pub struct Book { pub id: u8, pub title: String, pub stamp: Stamp }
#[derive(Api)] pub struct Author { pub name: String }
#[derive(Api)] pub struct Paged<T = Book> { pub items: Vec<T>, pub total: u32 }
pub type Page = Paged;
#[derive(ApiError)] #[serde(tag = "_tag")] pub enum BookError { #[status(404)] NotFound }
)";

constexpr const char* kApi = R"(use crate::models::*;
use crate::models::Book as Item;
#[derive(Api)] pub struct NewBook { pub title: String, pub author: Author }
#[api(get, "/books/{id}")] pub async fn get_book(id: Path<u8>) -> Result<Json<Item>, BookError> { todo!() }
#[api(get, "/books")] pub async fn list() -> Json<Page> { todo!() }
#[api(post, "/books")] pub async fn make(body: Body<NewBook>) -> Json<Book> { todo!() }
)";

constexpr const char* kOther = R"(#[derive(Api)] pub struct Stamp { pub at: u32 }
#[derive(Api)] pub struct Volume { pub other: bool }
)";

Files base_files() {
  return {{"src/lib.rs", kLib}, {"src/models.rs", kModels}, {"src/api.rs", kApi}, {"src/other.rs", kOther}};
}

Workspace one_package() {
  Workspace workspace;
  workspace.root = "ws";
  workspace.packages.push_back(Package{"app", "app", "ws/app", "ws/app/src/lib.rs", {}, {}});
  return workspace;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

/// A long-lived session's view: files keep their parsed trees while their
/// text stays the same, and a contract is adopted as the language server
/// adopts it, only when it has no errors.
class Session {
 public:
  Extraction round(const Files& files) {
    model::MemoryFileProvider provider;
    for (const auto& [path, text] : files) {
      const std::string full = "ws/app/" + path;
      provider.insert(full, text);
      if (!parsed_.find(full, text)) parsed_.insert(full, rustsyn::SourceFile::parse(text));
    }
    auto result = extract(one_package(), "app", "@t/app", provider, &parsed_, base::run_in_turn, &memo_);
    EXPECT_TRUE(result);
    Extraction extraction = std::move(result).value();
    if (!extraction.has_errors()) {
      auto kept = std::make_shared<const Extraction>(std::move(extraction));
      memo_.adopt(std::shared_ptr<const model::Contract>(kept, &kept->contract));
      kept_ = kept;
      return *kept;
    }
    return extraction;
  }
  const LoweringMemo& memo() const { return memo_; }

 private:
  ParsedFiles parsed_;
  LoweringMemo memo_;
  std::shared_ptr<const Extraction> kept_;
};

Extraction fresh(const Files& files) {
  model::MemoryFileProvider provider;
  for (const auto& [path, text] : files) provider.insert("ws/app/" + path, text);
  auto result = extract(one_package(), "app", "@t/app", provider);
  EXPECT_TRUE(result);
  return std::move(result).value();
}

TEST(LoweringMemo, EveryEditGivesWhatAFreshExtractionGives) {
  struct Step {
    const char* name;
    std::string file;
    std::string from, to;
    /// Declarations that come from the memo: of those the endpoints reach
    /// (six, seven once `Volume` is), any but one holding a flattened
    /// field. A change
    /// re-lowers the declarations whose items, or the scopes their lookups
    /// pass through, changed; every item after an edit in the same file
    /// moved, and its spans with it.
    size_t replayed;
    /// Whether the handlers of src/api.rs (the only ones) come from the
    /// memo: only when the file is unchanged and so is every item and scope
    /// they read.
    size_t handlers;
  };
  const std::vector<Step> steps = {
      {"nothing changed", "", "", "", 6, 1},
      {"a handler's body", "src/api.rs", "todo!() }\n#[api(get, \"/books\")]",
       "unimplemented!() }\n#[api(get, \"/books\")]", 6, 0},
      {"a field's type", "src/models.rs", "pub id: u8", "pub id: u32", 1, 0},
      {"a line above every model", "src/models.rs", "use crate::other::Stamp;", "// notes\nuse crate::other::Stamp;", 1, 0},
      {"an import now names another type", "src/api.rs", "use crate::models::Book as Item;",
       "use crate::other::Volume as Item;", 5, 0},
      {"a type parameter's default", "src/models.rs", "Paged<T = Book>", "Paged<T = Author>", 5, 0},
      {"an alias's target", "src/models.rs", "pub type Page = Paged;", "pub type Page = Paged<Book>;", 6, 0},
      {"a flattened field", "src/models.rs", "pub name: String }", "pub name: String, #[serde(flatten)] pub s: Stamp }",
       3, 0},
      {"an error's status", "src/models.rs", "#[status(404)]", "#[status(410)]", 5, 0},
      // Broken: the contract is not adopted, and the next round still
      // compares with the one before.
      {"a type removed", "src/other.rs", "#[derive(Api)] pub struct Stamp { pub at: u32 }\n", "", 3, 0},
      {"restored", "src/other.rs", "", "#[derive(Api)] pub struct Stamp { pub at: u32 }\n", 6, 1},
      {"an import in the crate root", "src/lib.rs", "pub mod other;", "pub mod other;\nuse std::fmt;", 4, 0},
  };
  Files files = base_files();
  Session session;
  const Extraction first = session.round(files);
  EXPECT_TRUE(first.diagnostics.empty());
  // Mounts prefix the routes the memo keeps the handlers' records in.
  ASSERT_FALSE(first.contract.endpoints.empty());
  EXPECT_EQ(first.contract.endpoints[0].route.rfind("/v1/books", 0), 0u);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (!step.file.empty()) {
      files[step.file] = step.from.empty() ? step.to + files[step.file] : replaced(files[step.file], step.from, step.to);
    }
    const size_t before = session.memo().replayed();
    const size_t handlers_before = session.memo().replayed_handlers();
    Extraction memoized = session.round(files);
    const size_t replayed = session.memo().replayed() - before;
    Extraction expected = fresh(files);
    EXPECT_EQ(memoized.contract, expected.contract);
    EXPECT_EQ(memoized.diagnostics, expected.diagnostics);
    EXPECT_EQ(replayed, step.replayed);
    EXPECT_EQ(session.memo().replayed_handlers() - handlers_before, step.handlers);
  }
}

TEST(LoweringMemo, KeepsItsRoundUntilTheContractItGaveIsAdopted) {
  Files files = base_files();
  ParsedFiles parsed;
  LoweringMemo memo;
  model::MemoryFileProvider provider;
  for (const auto& [path, text] : files) provider.insert("ws/app/" + path, text);
  auto first = extract(one_package(), "app", "@t/app", provider, &parsed, base::run_in_turn, &memo);
  ASSERT_TRUE(first);
  // A copy holds the same records elsewhere: not the contract the round gave.
  memo.adopt(std::make_shared<const model::Contract>(first->contract));
  auto second = extract(one_package(), "app", "@t/app", provider, &parsed, base::run_in_turn, &memo);
  ASSERT_TRUE(second);
  EXPECT_EQ(memo.replayed(), 0u);
  auto kept = std::make_shared<const model::Contract>(std::move(second->contract));
  memo.adopt(kept);
  auto third = extract(one_package(), "app", "@t/app", provider, &parsed, base::run_in_turn, &memo);
  ASSERT_TRUE(third);
  EXPECT_GT(memo.replayed(), 0u);
  EXPECT_EQ(third->contract, *kept);
}

}  // namespace
}  // namespace vantrel::engine::extract
