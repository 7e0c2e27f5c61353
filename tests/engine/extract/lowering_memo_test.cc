// Extraction that takes declarations over from the previous extraction's
// lowering: after any edit, the contract and the diagnostics are exactly
// those of an extraction from scratch, and a declaration the edit did not
// touch is taken over, not lowered again.
#include <gtest/gtest.h>

#include "engine/extract/extract.h"
#include "model/contract_json.h"
#include "rustsyn/source_file.h"

namespace vantrel::engine::extract {
namespace {

// A crate whose declarations reach each other across files: through a `use`,
// a glob import, an alias, a generic argument and a flattened field.
const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"src/lib.rs",
     "mod shapes; mod names; mod alias;\n"
     "use shapes::Order;\n"
     "#[api_router] pub fn router() -> Router { Router::new().endpoint(get).endpoint(fail) }\n"
     "#[api(get, \"/o\")] pub async fn get() -> Json<Order> { todo!() }\n"
     "#[api(post, \"/f\")] pub async fn fail() -> Result<Json<u8>, Failure> { todo!() }\n"
     "#[derive(ApiError)] #[serde(tag = \"_tag\")] pub enum Failure { #[status(404)] Missing }\n"},
    {"src/shapes.rs",
     "use crate::names::*;\nuse crate::alias::Money;\n"
     "#[derive(Api)] pub struct Order { pub line: Line, pub total: Money, pub page: Page<Line>,"
     " #[serde(flatten)] pub meta: Meta }\n"
     "#[derive(Api)] pub struct Page<T> { pub items: Vec<T> }\n"
     "#[derive(Api)] pub struct Meta { pub tag: String }\n"},
    {"src/names.rs", "#[derive(Api)] pub struct Line { pub sku: String, pub count: u32 }\n"},
    {"src/alias.rs", "pub type Money = i32;\n"},
};

class Workspace1 {
 public:
  Workspace1() {
    workspace_.root = "ws";
    workspace_.packages.push_back(Package{"app", "app", "ws/app", "ws/app/src/lib.rs", {}, {}});
    for (const auto& [path, text] : kFiles) write(path, text);
  }

  // Replaces a file and its parsed tree; every other file keeps its tree.
  void write(const std::string& path, const std::string& text) {
    provider_.insert("ws/app/" + path, text);
    parsed_.insert("ws/app/" + path, rustsyn::SourceFile::parse(text));
  }

  // The contract's JSON and the diagnostics, with the memo or without.
  std::string extract_text(LoweringMemo* memo) const {
    auto result = extract(workspace_, "app", "@t/app", provider_, &parsed_, base::run_in_turn, memo);
    EXPECT_TRUE(result);
    if (!result) return {};
    std::string text = model::contract_to_json(result->contract);
    for (const model::Diagnostic& d : result->diagnostics) text += "\n" + d.display();
    return text;
  }

 private:
  Workspace workspace_;
  model::MemoryFileProvider provider_;
  ParsedFiles parsed_;
};

TEST(LoweringMemo, AfterEveryEditTheResultIsThatOfAFreshExtraction) {
  struct Edit {
    const char* what;
    std::string path;
    std::string text;
  };
  const std::vector<Edit> edits = {
      {"a field of a type reached through a glob import", "src/names.rs",
       "#[derive(Api)] pub struct Line { pub sku: String, pub count: u64 }\n"},
      {"an alias's target", "src/alias.rs", "pub type Money = String;\n"},
      {"an alias that no longer exists", "src/alias.rs", "\n"},
      {"the alias again, now generic", "src/alias.rs", "pub type Money<T = u8> = Vec<T>;\n"},
      {"an Api type made an error", "src/names.rs",
       "#[derive(ApiError)] #[serde(tag = \"_tag\")] pub enum Line { #[status(409)] Taken }\n"},
      {"a type moved into the glob-imported module", "src/names.rs",
       "#[derive(Api)] pub struct Line { pub sku: String }\n#[derive(Api)] pub struct Meta { pub tag: u16 }\n"},
      {"a use now naming another module's type", "src/shapes.rs",
       "use crate::names::*;\nuse crate::alias::Money;\n"
       "#[derive(Api)] pub struct Order { pub line: Line, pub total: Money, pub page: Page<Line>,"
       " #[serde(flatten)] pub meta: Meta }\n"
       "#[derive(Api)] pub struct Page<T> { pub items: Vec<T> }\n"},
      {"a syntax error", "src/names.rs", "#[derive(Api)] pub struct Line {\n"},
      {"the first version back", "src/names.rs", kFiles[2].second},
  };
  Workspace1 ws;
  LoweringMemo memo;
  ASSERT_EQ(ws.extract_text(&memo), ws.extract_text(nullptr));
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    ws.write(edit.path, edit.text);
    EXPECT_EQ(ws.extract_text(&memo), ws.extract_text(nullptr));
  }
}

TEST(LoweringMemo, TakesOverWhatAnEditLeftAloneAndLowersTheRestAgain) {
  Workspace1 ws;
  LoweringMemo memo;
  ws.extract_text(&memo);
  const ModulePath shapes = {"app", "shapes"};
  auto order = memo.find(shapes, "Order");
  auto line = memo.find({"app", "names"}, "Line");
  auto failure = memo.find({"app"}, "Failure");
  ASSERT_TRUE(order && line && failure);

  // Order names Money: its lowering read the alias, so it is lowered again;
  // Line and the error read nothing of that file.
  ws.write("src/alias.rs", "pub type Money = i64;\n");
  ws.extract_text(&memo);
  EXPECT_NE(memo.find(shapes, "Order"), order);
  EXPECT_EQ(memo.find({"app", "names"}, "Line"), line);
  EXPECT_EQ(memo.find({"app"}, "Failure"), failure);
  // A declaration that is gone leaves the memo, and its file's syntax with it.
  ws.write("src/shapes.rs", "use crate::names::*;\n#[derive(Api)] pub struct Order { pub line: Line }\n");
  ws.extract_text(&memo);
  EXPECT_EQ(memo.find(shapes, "Meta"), nullptr);
  EXPECT_EQ(memo.find({"app", "names"}, "Line"), line);
}

}  // namespace
}  // namespace vantrel::engine::extract
