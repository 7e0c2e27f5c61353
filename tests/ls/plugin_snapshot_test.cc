// The snapshot the TypeScript plugin receives, on the cross-language fixture
// whose Rust source has an "é" before an item, so that UTF-16 and byte
// offsets differ; and the small conversions of the plugin's answers.
#include "ls/features/plugin_snapshot.h"

#include <gtest/gtest.h>

#include "base/read_file.h"
#include "base/utf8.h"
#include "ls/features/features.h"
#include "ls/features/property.h"
#include "ls/routing.h"

namespace vantrel::ls {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Counts the UTF-16 code units in the first `offset` bytes of `text`, which turns a byte offset
// into the plugin's offset; for "aé" and offset 3 that is 2, since "é" is two bytes but one unit.
size_t utf16_before(const std::string& text, size_t offset) {
  return base::utf16_length(std::string_view(text).substr(0, offset));
}

TEST(PluginSnapshot, MarksInUtf16WithHoverAndRustTarget) {
  fs::path root = fs::temp_directory_path() / ("vantrel-plugin-snapshot-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::copy(fs::path(VANTREL_SOURCE_DIR) / "tests/fixtures/ls-xlang", root, fs::copy_options::recursive);
  State state(root, true);
  EXPECT_EQ(plugin_snapshot(state), std::nullopt);  // no snapshot yet
  // Building the state's snapshot is what lets `plugin_snapshot` answer, and the message's
  // generation is then checked against the state's.
  state.ensure_fresh();
  std::optional<json> message = plugin_snapshot(state);
  ASSERT_TRUE(message);
  const PackageSnapshot& package = state.snapshot()->packages.at(0);
  EXPECT_EQ((*message)["method"], "snapshot");
  EXPECT_EQ((*message)["generation"], state.generation());
  EXPECT_EQ((*message)["generatedDirs"], json::array({package.dir.string()}));

  const json& marks = (*message)["marks"];
  ASSERT_EQ(marks.size(), package.generated_marks.size());  // every mark's item has a Rust name here
  std::string rust_path = (root / "crates/api/src/handlers.rs").string();
  std::string rust = *base::read_file(rust_path);
  bool saw_member = false;
  // Marks are compared one to one, in the same order as the package's generated marks. Start, end
  // and target are each expected in UTF-16 units.
  for (size_t i = 0; i < marks.size(); ++i) {
    const engine::gen::Mark& mark = package.generated_marks[i];
    const json& entry = marks[i];
    std::string file = (package.dir / mark.file).string();
    std::string generated = *base::read_file(file);
    // The mark's Rust symbol is the first item the id index lists under the mark's symbol string.
    const RustSymbol& symbol = package.symbols[package.index.symbols_of.find(mark.symbol.str()).front()];
    EXPECT_EQ(entry, (json{{"end", utf16_before(generated, mark.end)},
                           {"file", file},
                           {"hover", *hover::markdown_for_symbol(package, symbol)},
                           {"kind", std::string(engine::gen::mark_kind_name(mark.kind))},
                           {"start", utf16_before(generated, mark.start)},
                           {"symbol", std::string(mark.symbol.str())},
                           {"target", {{"end", utf16_before(rust, symbol.end)},
                                       {"file", rust_path},
                                       {"start", utf16_before(rust, symbol.start)}}}}))
        << i;
    if (rust.substr(symbol.start, symbol.end - symbol.start) == "Member") {
      // The "é" on its line is two bytes and one UTF-16 unit.
      saw_member = true;
      EXPECT_EQ(entry["target"]["start"], symbol.start - 1);
      EXPECT_EQ(entry["target"]["end"], symbol.end - 1);
    }
  }
  // This guards the UTF-16 check, since the loop alone would pass if no target named "Member" were
  // met.
  EXPECT_TRUE(saw_member);
  fs::remove_all(root);
}

TEST(PluginTimeout, WholeSecondsElseThree) {
  // A null pointer stands for an unset value. Only unsigned decimal digits, with an optional
  // leading "+", are accepted, up to the largest 64-bit value, and 0 is accepted as well. Anything
  // else gives 3, including one past that maximum, a leading space, a "-", a bare "+" and a
  // fraction.
  const std::pair<const char*, uint64_t> cases[] = {
      {nullptr, 3}, {"", 3},  {"+5", 5},  {"5", 5}, {"0", 0}, {"-1", 3}, {"word", 3}, {"+", 3},
      {"1.5", 3},   {" 5", 3}, {"18446744073709551615", 18446744073709551615u}, {"18446744073709551616", 3},
  };
  for (const auto& [value, seconds] : cases) EXPECT_EQ(plugin_timeout_seconds(value), seconds) << (value ? value : "unset");
}

// The markdown follows the child's value after a horizontal rule. A plaintext child gets it with
// the bold and code marks removed, and a null hover gets new markdown contents.
TEST(AppendHoverMarkdown, FollowsTheChildsKind) {
  const std::string markdown = "**GET /users/{id}**\n\n`api::get_user`";
  json markdown_hover = {{"contents", {{"kind", "markdown"}, {"value", "fn get_user()"}}}};
  EXPECT_EQ(append_hover_markdown(markdown_hover, markdown)["contents"]["value"],
            "fn get_user()\n\n---\n\n**GET /users/{id}**\n\n`api::get_user`");
  json plain_hover = {{"contents", {{"kind", "plaintext"}, {"value", "fn get_user()"}}}};
  json plain = append_hover_markdown(plain_hover, markdown);
  EXPECT_EQ(plain["contents"], (json{{"kind", "plaintext"}, {"value", "fn get_user()\n\n---\n\nGET /users/{id}\n\napi::get_user"}}));
  EXPECT_EQ(append_hover_markdown(nullptr, markdown)["contents"], (json{{"kind", "markdown"}, {"value", markdown}}));
}

}  // namespace
}  // namespace vantrel::ls
