// Go-to-definition across the languages: a Rust name jumps to every place the
// generated TypeScript declares the item (interface, schema constant, class
// line), and a TypeScript use jumps to the Rust name.
#include "ls/features/features.h"
#include "ls/features/location.h"
#include "ls/features/resolve.h"

namespace vantrel::ls::definition {

std::vector<Location> handle(State& state, const TextDocumentPositionParams& params) {
  std::vector<Location> out;
  std::optional<Resolved> resolved = resolve(state, params.uri, params.position.line, params.position.character);
  if (!resolved) return out;
  const PackageSnapshot& package = state.snapshot()->packages[resolved->package];
  if (resolved->path.extension() == ".rs") {
    // Each generated file is read once however many marks it holds.
    std::optional<std::string> cached_file;
    std::optional<std::string> cached_text;
    for (uint32_t m : package.index.marks_of.find(resolved->symbol)) {
      const engine::gen::Mark& mark = package.generated.marks[m];
      std::filesystem::path path = package.dir / mark.file;
      if (cached_file != mark.file) {
        cached_file = mark.file;
        cached_text = state.read_text(path);
      }
      if (!cached_text) continue;
      out.push_back(location(path, *cached_text, mark.start, mark.end, state.utf16()));
    }
    return out;
  }
  const auto& found = package.index.symbols_of.find(resolved->symbol);
  if (found.empty()) return out;
  const RustSymbol& symbol = package.symbols[found.front()];
  if (auto where = span_location(state, model::Span{symbol.file, symbol.start, symbol.end})) out.push_back(*where);
  return out;
}

}  // namespace vantrel::ls::definition
