// Watch mode's rebuilds in one long-lived session against cold runs. After
// every edit, addition, rename and deletion of sources, and after generated
// files were deleted or edited behind its back, a round leaves exactly the
// files (the generated packages with their contract.json) and prints exactly
// the diagnostics that a fresh `generate --contract-json` gives for the same
// sources. The rounds are driven directly, without a watcher or a clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "cli/run_binary.h"
#include "cli/run_generate.h"
#include "cli/run_watch.h"
#include "engine/session/session.h"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kOut = "target/vantrel/packages";

/// Every regular file below `dir`, by relative path, with its text.
std::map<std::string, std::string> files_below(const fs::path& dir) {
  std::map<std::string, std::string> files;
  if (!fs::exists(dir)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    files[entry.path().lexically_relative(dir).generic_string()] = text.str();
  }
  return files;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

/// Replaces the first `from` in the file at `path` with `to`.
void edit(const fs::path& path, const std::string& from, const std::string& to) {
  std::string text = read(path);
  size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << path;
  write(path, text.replace(at, from.size(), to));
}

struct Outcome {
  std::string out;
  std::string err;
  std::map<std::string, std::string> files;
};

/// A fresh `generate --contract-json` on a copy of `root` as it is now,
/// generated files included (a package skipped for errors, or no longer
/// configured, keeps what an earlier run wrote).
Outcome cold_run(const fs::path& root) {
  TempDir cold;
  fs::copy(root, cold.path(), fs::copy_options::recursive);
  engine::Session session;
  std::ostringstream out, err;
  const model::DiskFileProvider disk;
  (void)cli::run_generate(cold.path(), disk, true, out, err, session);
  return {out.str(), err.str(), files_below(cold.path() / kOut)};
}

struct Step {
  const char* what;
  std::function<void(const fs::path& root)> change;
};

TEST(IncrementalWatch, EveryRoundMatchesAColdRunByteForByte) {
  TempDir watched;
  const fs::path root = watched.path();
  fs::copy(fs::path(VANTREL_SOURCE_DIR) / "tests/fixtures/gen-workspace/workspace", root,
           fs::copy_options::recursive);
  const fs::path api = root / "crates/api/src";
  const fs::path package = root / kOut / "@demo/api";

  const Step steps[] = {
      {"the first round", [](const fs::path&) {}},
      {"nothing changed", [](const fs::path&) {}},
      {"a handler's response type changes",
       [&](const fs::path&) {
         edit(api / "routes/orders.rs", "use crate::models::{Order, OrderError};",
              "use crate::models::{Line, Order, OrderError};");
         edit(api / "routes/orders.rs", "Result<Json<Order>, OrderError>", "Result<Json<Line>, OrderError>");
       }},
      {"a source file is added",
       [&](const fs::path&) {
         write(api / "routes/stock.rs",
               "#[derive(Api)]\npub struct Stock {\n    pub count: u32,\n}\n\n"
               "#[api(get, \"/stock\")]\npub async fn get_stock() -> Json<Stock> {\n    todo!()\n}\n");
         edit(api / "routes/mod.rs", "mod orders;", "mod orders;\nmod stock;");
         edit(api / "routes/mod.rs", ".endpoint(orders::list_orders)",
              ".endpoint(orders::list_orders).endpoint(stock::get_stock)");
       }},
      {"a source file is renamed",
       [&](const fs::path&) {
         fs::rename(api / "routes/stock.rs", api / "routes/inventory.rs");
         edit(api / "routes/mod.rs", "mod stock;", "mod inventory;");
         edit(api / "routes/mod.rs", "stock::get_stock", "inventory::get_stock");
       }},
      {"the old name comes back without its file",
       [&](const fs::path&) {
         edit(api / "routes/mod.rs", "mod inventory;", "mod stock;");
         edit(api / "routes/mod.rs", "inventory::get_stock", "stock::get_stock");
       }},
      {"a source file is deleted while still declared",
       [&](const fs::path&) {
         edit(api / "routes/mod.rs", "mod stock;", "mod inventory;");
         edit(api / "routes/mod.rs", "stock::get_stock", "inventory::get_stock");
         fs::remove(api / "routes/inventory.rs");
       }},
      {"its declaration goes too",
       [&](const fs::path&) {
         edit(api / "routes/mod.rs", "mod inventory;", "");
         edit(api / "routes/mod.rs", ".endpoint(inventory::get_stock)", "");
       }},
      {"a file of a package another one reaches changes",
       [&](const fs::path& r) { edit(r / "crates/shared/src/money.rs", "pub cents: i32,", "pub amount: i64,"); }},
      {"a syntax error", [&](const fs::path&) { edit(api / "models.rs", "pub struct Line {", "pub struct Line {{"); }},
      {"the syntax error is fixed",
       [&](const fs::path&) { edit(api / "models.rs", "pub struct Line {{", "pub struct Line {"); }},
      {"generated files are deleted and edited behind the session's back",
       [&](const fs::path&) {
         fs::remove(package / "client.ts");
         fs::remove(package / "contract.json");
         write(package / "schemas.ts", "// Generated by vantrel. Do not edit.\nexport const edited = 1;\n");
         edit(package / "index.ts", "export", "export  ");
       }},
      {"the configuration drops a package",
       [](const fs::path& r) {
         edit(r / "vantrel.toml", "[[package]]\ncargo = \"shared\"\nts = \"@demo/shared\"\n", "");
       }},
  };

  engine::Session session;
  session.long_lived = true;
  const model::DiskFileProvider disk;  // one for the whole loop, as watch mode has
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(root);
    const Outcome cold = cold_run(root);
    if (cold.files.empty()) ADD_FAILURE() << "the cold run generated nothing";
    std::ostringstream out, err;
    cli::generate_round(root, disk, true, out, err, session);
    EXPECT_EQ(files_below(root / kOut), cold.files);
    EXPECT_EQ(err.str(), cold.err);
    EXPECT_EQ(out.str(), cold.out);  // " [unchanged]" included: both runs start from the same disk
    if (std::string(step.what) == "nothing changed") {
      EXPECT_EQ(out.str(),
                "generated @demo/api (2 endpoints, 3 types, 1 errors) [unchanged]\n"
                "generated @demo/shared (0 endpoints, 0 types, 0 errors) [unchanged]\n"
                "generated @demo/tree (1 endpoints, 1 types, 0 errors) [unchanged]\n");
    }
  }
  // Nothing of the renamed or deleted files is held any longer.
  EXPECT_FALSE(session.parsed.contains(api / "routes/stock.rs"));
  EXPECT_FALSE(session.parsed.contains(api / "routes/inventory.rs"));
  EXPECT_TRUE(session.parsed.contains(api / "routes/orders.rs"));
}

}  // namespace
}  // namespace vantrel::testing
