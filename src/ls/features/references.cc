// Find-references on an API item: the places in the application's TypeScript
// that use the generated client or schema for it, next to the Rust
// references. Without rust-analyzer the Rust side is the item's declaration
// and, for an endpoint, the router calls that mount it.
#include <set>
#include <tuple>

#include "ls/convert.h"
#include "ls/features/location.h"
#include "ls/features/property.h"
#include "ls/features/references.h"
#include "ls/features/resolve.h"

namespace vantrel::ls::references {

// Gathers the usage scan's references and the plugin's property places for one symbol id. Places
// are deduplicated by file and byte range, and places in unreadable files are skipped.
std::vector<Location> ts_usage_locations(const State& state, PluginHub* hub, const PackageSnapshot& package,
                                         std::string_view symbol) {
  std::vector<Location> out;
  std::set<std::tuple<std::filesystem::path, uint32_t, uint32_t>> seen;
  TextCache files(state);
  auto add = [&](const std::filesystem::path& file, uint32_t start, uint32_t end) {
    const IndexedText* text = files.get(file);
    if (!text) return;
    // A place found both by the scan and by the plugin is added only once.
    if (!seen.emplace(file, start, end).second) return;
    out.push_back(location(file, *text, start, end, state.utf16()));
  };
  for (const engine::usage::UsageRef* ref : package.usage.refs_for(symbol)) add(ref->file, ref->start, ref->end);
  // Every Rust symbol with the id is asked, since each may have its own property places.
  for (uint32_t s : package.index.symbols_of.find(symbol))
    for (const PropertyLocation& found : property_locations(state, hub, package, package.symbols[s]))
      add(found.file, found.start, found.end);
  return out;
}

// Only the application's TypeScript places; nothing when the cursor resolves to no item.
std::vector<Location> ts_locations(State& state, PluginHub* hub, const ReferenceParams& params) {
  std::optional<Resolved> resolved = resolve(state, params.at.uri, params.at.position.line, params.at.position.character);
  if (!resolved) return {};
  return ts_usage_locations(state, hub, state.snapshot()->packages[resolved->package], resolved->symbol);
}

// For each symbol with the id, adds its declaration, the router mounts when it is an endpoint, and
// then the TypeScript places. Gives nothing rather than an empty list when no place is found.
std::optional<std::vector<Location>> handle(State& state, PluginHub* hub, const ReferenceParams& params) {
  std::optional<Resolved> resolved = resolve(state, params.at.uri, params.at.position.line, params.at.position.character);
  if (!resolved) return std::nullopt;
  const PackageSnapshot& package = state.snapshot()->packages[resolved->package];
  std::vector<Location> out;
  TextCache files(state);
  for (uint32_t s : package.index.symbols_of.find(resolved->symbol)) {
    const RustSymbol& symbol = package.symbols[s];
    if (auto where = span_location(state, model::Span{symbol.file, symbol.start, symbol.end})) out.push_back(*where);
    // The endpoint index is checked against the current list, since targets may come from an older
    // snapshot.
    if (symbol.target.kind != SymbolTarget::Kind::Endpoint || symbol.target.a >= package.contract->endpoints.size())
      continue;
    const model::Endpoint& endpoint = package.contract->endpoints[symbol.target.a];
    for (const model::Span& mount : endpoint.router_mounts) {
      std::filesystem::path path = state.root() / mount.file.str();
      const IndexedText* text = files.get(path);
      if (!text) continue;
      auto [start, end] = narrow_mount(text->text(), mount, endpoint);
      out.push_back(location(path, *text, start, end, state.utf16()));
    }
  }
  for (Location& where : ts_usage_locations(state, hub, package, resolved->symbol)) out.push_back(std::move(where));
  // An empty result becomes nothing, which degraded answers as null.
  if (out.empty()) return std::nullopt;
  return out;
}

namespace {

json degraded(MethodContext& context, const json& params) {
  auto p = parse_params<ReferenceParams>(params);
  if (!p) return invalid_params(p.error());
  auto locations = handle(context.state, context.hub, *p);
  return result_answer(locations ? json(*locations) : json(nullptr));
}

/// From Rust, rust-analyzer has every Rust place and the app's places are
/// added; from TypeScript it has none, so the Rust ones are added too.
json extend(MethodContext& context, const json& params, const json& message) {
  auto p = parse_params<ReferenceParams>(params);
  if (!p) return message;
  // Whether the request comes from a Rust file decides which places are added; a URI that is not a
  // path counts as not Rust.
  std::optional<std::filesystem::path> path = uri_to_path(p->at.uri);
  std::vector<Location> own = path && path->extension() == ".rs"
                                  ? ts_locations(context.state, context.hub, *p)
                                  : handle(context.state, context.hub, *p).value_or(std::vector<Location>{});
  return with_own_locations(message, own);
}

}  // namespace

const Method& method() {
  // extends_errors is set, so rust-analyzer's error for a TypeScript file is replaced by the
  // server's places, and the capability is announced even when the server stands alone.
  static const Method kMethod{"textDocument/references", "referencesProvider", [] { return json(true); }, degraded,
                              extend, /*extends_errors=*/true};
  return kMethod;
}

}  // namespace vantrel::ls::references
