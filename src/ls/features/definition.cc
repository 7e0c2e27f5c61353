// Go-to-definition across the languages: a Rust name jumps to every place the
// generated TypeScript declares the item (interface, schema constant, class
// line), and a TypeScript use jumps to the Rust name.
#include "ls/features/definition.h"
#include "ls/features/location.h"
#include "ls/features/resolve.h"

namespace vantrel::ls::definition {

Answer handle(State& state, const TextDocumentPositionParams& params) {
  Answer answer;
  std::vector<Location>& out = answer.locations;
  std::optional<Resolved> resolved = resolve(state, params.uri, params.position.line, params.position.character);
  if (!resolved) return answer;
  const PackageSnapshot& package = state.snapshot()->packages[resolved->package];
  if (resolved->path.extension() == ".rs") {
    answer.list = true;
    // Each generated file is read and indexed once however many marks it holds.
    TextCache files(state);
    for (uint32_t m : package.index.marks_of.find(resolved->symbol)) {
      const engine::gen::Mark& mark = package.generated_marks[m];
      std::filesystem::path path = package.dir / mark.file;
      const IndexedText* text = files.get(path);
      if (!text) continue;
      out.push_back(location(path, *text, mark.start, mark.end, state.utf16()));
    }
    return answer;
  }
  const auto& found = package.index.symbols_of.find(resolved->symbol);
  if (found.empty()) return answer;
  const RustSymbol& symbol = package.symbols[found.front()];
  if (auto where = span_location(state, model::Span{symbol.file, symbol.start, symbol.end})) out.push_back(*where);
  return answer;
}

namespace {

json degraded(MethodContext& context, const json& params) {
  auto p = parse_params<TextDocumentPositionParams>(params);
  if (!p) return invalid_params(p.error());
  Answer answer = handle(context.state, *p);
  if (answer.locations.empty()) return result_answer(nullptr);
  return result_answer(answer.list ? json(answer.locations) : json(answer.locations.front()));
}

/// rust-analyzer's places and the generated TypeScript's (from Rust), or
/// the Rust name's (from TypeScript, where it answers with an error).
json extend(MethodContext& context, const json& params, const json& message) {
  auto p = parse_params<TextDocumentPositionParams>(params);
  return with_own_locations(message, p ? handle(context.state, *p).locations : std::vector<Location>{});
}

}  // namespace

const Method& method() {
  static const Method kMethod{"textDocument/definition", "definitionProvider", [] { return json(true); }, degraded,
                              extend, /*extends_errors=*/true};
  return kMethod;
}

}  // namespace vantrel::ls::definition
