/*
 * Builds the "snapshot" message for the TypeScript plugin from the state's current snapshot. Each
 * generated mark of each package is paired with the first Rust symbol sharing its id. The mark's
 * range and the symbol's declaration are both turned into UTF-16 offsets. One TextCache serves the
 * whole message, so each generated or Rust file is read once.
 */
#include "ls/features/plugin_snapshot.h"

#include "ls/convert.h"
#include "ls/features/features.h"
#include "ls/features/location.h"

namespace vantrel::ls {

using json = nlohmann::json;

std::optional<json> plugin_snapshot(const State& state) {
  const Snapshot* snapshot = state.snapshot();
  if (!snapshot) return std::nullopt;
  json dirs = json::array();
  json marks = json::array();
  TextCache files(state);
  for (const PackageSnapshot& package : snapshot->packages) {
    dirs.push_back(package.dir.string());
    for (const engine::gen::Mark& mark : package.generated_marks) {
      std::filesystem::path generated = package.dir / mark.file;
      const IndexedText* text = files.get(generated);
      const auto& symbols = package.index.symbols_of.find(mark.symbol.str());
      // A mark is skipped when its generated file is unreadable or no Rust symbol carries its id.
      if (!text || symbols.empty()) continue;
      const RustSymbol& symbol = package.symbols[symbols.front()];
      std::filesystem::path rust_file = state.root() / symbol.file.str();
      const IndexedText* rust = files.get(rust_file);
      if (!rust) continue;
      // The hover is null when the symbol's indexes no longer fit the contract; the mark is still
      // sent.
      std::optional<std::string> hover = hover::markdown_for_symbol(package, symbol);
      marks.push_back({{"end", text->utf16_offset(mark.end)},
                       {"file", generated.string()},
                       {"hover", hover ? json(*hover) : json(nullptr)},
                       {"kind", std::string(engine::gen::mark_kind_name(mark.kind))},
                       {"start", text->utf16_offset(mark.start)},
                       {"symbol", std::string(mark.symbol.str())},
                       {"target", {{"end", rust->utf16_offset(symbol.end)}, {"file", rust_file.string()}, {"start", rust->utf16_offset(symbol.start)}}}});
    }
  }
  return json{{"generatedDirs", std::move(dirs)},
              {"generation", state.generation()},
              {"marks", std::move(marks)},
              {"method", "snapshot"}};
}

}  // namespace vantrel::ls
