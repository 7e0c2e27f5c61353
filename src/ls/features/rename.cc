// Rename without rust-analyzer: one rename of an API item changes the Rust
// declaration, the router calls that mount a handler, and the app's uses of
// the generated names, together. Generated files are never edited; the next
// rebuild regenerates them from the renamed Rust code.
#include <algorithm>
#include <fmt/format.h>
#include <set>
#include <tuple>

#include "base/utf8.h"
#include "ls/convert.h"
#include "ls/features/features.h"
#include "ls/features/location.h"
#include "ls/features/property.h"
#include "ls/features/resolve.h"
#include "syntax/rename.h"

namespace vantrel::ls::rename {
namespace {

using Kind = SymbolTarget::Kind;
using engine::usage::UsageKind;
using engine::usage::UsageRef;

struct Edit {
  std::filesystem::path path;
  uint32_t start = 0;
  uint32_t end = 0;
  std::string new_text;
};

bool on_boundaries(std::string_view text, uint32_t start, uint32_t end) {
  return start <= end && end <= text.size() && base::is_char_boundary(text, start) && base::is_char_boundary(text, end);
}

std::string camel(std::string_view text) { return syntax::to_camel_case(text); }
std::string snake(std::string_view text) { return syntax::to_snake_case(text); }

/// The new Rust name of an endpoint: a rename started in Rust is taken as
/// written; one started in TypeScript must come back to itself through the
/// Rust spelling, or the generated name would not be the one the user typed.
base::Result<std::string, std::string> endpoint_rust_name(const std::string& new_name, bool from_rust) {
  if (from_rust) return new_name;
  std::string s = snake(new_name);
  if (camel(s) == new_name) return s;
  return base::err(fmt::format("ambiguous casing: `{}` does not round-trip through `{}`", new_name, s));
}

/// The new TypeScript property of a field or parameter whose wire name
/// follows its Rust name: the new name itself when the two are spelled alike,
/// its camel form when the wire name is the camel form of the Rust name (a
/// rename started in TypeScript already speaks the wire spelling); nothing
/// when the wire name does not follow the Rust name.
std::optional<std::string> derived_property(const std::string& old_rust, const std::string& old_wire,
                                            const std::string& new_name, bool from_rust) {
  if (old_rust == old_wire) return new_name;
  if (camel(old_rust) == old_wire) return from_rust ? camel(new_name) : new_name;
  return std::nullopt;
}

template <class T>
const T* at(const std::vector<T>& list, uint32_t index) {
  return index < list.size() ? &list[index] : nullptr;
}

/// The Rust and wire names of a field or parameter symbol, or nothing for
/// other items and targets that no longer fit the contract.
std::optional<std::pair<std::string, std::string>> property_names(const State& state, const model::Contract& contract,
                                                                   const SymbolTarget& target) {
  const model::Field* field = nullptr;
  switch (target.kind) {
    case Kind::StructField:
      if (const model::TypeDecl* type = at(contract.types, target.a))
        if (const auto* shape = std::get_if<model::TypeShape::Struct>(&type->shape.value))
          field = at(shape->fields, target.b);
      break;
    case Kind::EnumVariantField:
      if (const model::TypeDecl* type = at(contract.types, target.a))
        if (const auto* shape = std::get_if<model::TypeShape::Enum>(&type->shape.value))
          if (const model::EnumVariant* variant = at(shape->variants, target.b)) field = at(variant->fields, target.c);
      break;
    case Kind::ErrorVariantField:
      if (const model::ErrorDecl* error = at(contract.errors, target.a))
        if (const model::ErrorVariant* variant = at(error->variants, target.b)) field = at(variant->fields, target.c);
      break;
    case Kind::PathParam:
    case Kind::QueryParam: {
      const model::Endpoint* endpoint = at(contract.endpoints, target.a);
      if (!endpoint) return std::nullopt;
      const auto& params = target.kind == Kind::PathParam ? endpoint->request.path_params : endpoint->request.query_params;
      const model::Param* param = at(params, target.b);
      if (!param) return std::nullopt;
      std::optional<std::string> rust_name = span_text(state, param->span);
      if (!rust_name) return std::nullopt;
      return std::pair{*rust_name, param->name};
    }
    default:
      break;
  }
  if (!field) return std::nullopt;
  return std::pair{field->rust_name, field->wire_name};
}

class EditList {
 public:
  explicit EditList(const State& state) : state_(state) {}

  void push_span(const model::Span& span, const std::string& text) {
    edits_.push_back({state_.root() / span.file, span.start, span.end, text});
  }

  /// Replaces a usage only while its text is still the old name.
  void push_usage(const UsageRef& ref, const std::string& old_text, const std::string& new_text) {
    std::optional<std::string> text = read(ref.file);
    if (!text || !on_boundaries(*text, ref.start, ref.end)) return;
    if (std::string_view(*text).substr(ref.start, ref.end - ref.start) != old_text) return;
    edits_.push_back({ref.file, ref.start, ref.end, new_text});
  }

  void push_mounts(const model::Endpoint& endpoint, const std::string& new_name) {
    const std::string& old = endpoint.rust_name;
    for (const model::Span& mount : endpoint.router_mounts) {
      std::filesystem::path path = state_.root() / mount.file;
      std::optional<std::string> text = read(path);
      if (!text || mount.end > text->size() || mount.end < old.size()) continue;
      if (std::string_view(*text).substr(mount.end - old.size(), old.size()) != old) continue;
      edits_.push_back({path, static_cast<uint32_t>(mount.end - old.size()), mount.end, new_name});
    }
  }

  void push_endpoint_ts(const PackageSnapshot& package, const model::Endpoint& endpoint, const std::string& rust_name) {
    std::string t = camel(rust_name);
    for (const UsageRef* ref : package.usage.refs_for(endpoint.id.str())) {
      if (ref->kind == UsageKind::EndpointFunction) push_usage(*ref, endpoint.ts_name, t);
      else if (ref->kind == UsageKind::RouteConstant) push_usage(*ref, endpoint.ts_name + "Route", t + "Route");
    }
  }

  /// App uses of a type or error name, when the TypeScript name is the Rust
  /// name and so follows it.
  template <class Decl>
  void push_decl_ts(const PackageSnapshot& package, const Decl& decl, const std::string& new_name) {
    if (decl.ts_name != decl.rust_name) return;
    for (const UsageRef* ref : package.usage.refs_for(decl.id.str()))
      if (ref->kind == UsageKind::TypeName || ref->kind == UsageKind::ErrorName) push_usage(*ref, decl.ts_name, new_name);
  }

  void push_variant_tags(const PackageSnapshot& package, const model::ErrorVariant& variant,
                         const std::string& new_name) {
    std::string tag;
    if (variant.tag == variant.rust_name) tag = new_name;
    else if (variant.tag == camel(variant.rust_name)) tag = camel(new_name);
    else return;
    for (const UsageRef* ref : package.usage.refs_for(variant.id.str()))
      if (ref->kind == UsageKind::ErrorClass || ref->kind == UsageKind::ErrorTag) push_usage(*ref, variant.tag, tag);
  }

  /// The app's uses of a renamed field or parameter, as the TypeScript
  /// plugin reports them, when the property's name follows the Rust name.
  void push_properties(PluginHub* hub, const PackageSnapshot& package, const RustSymbol& symbol,
                       const std::string& new_name, bool from_rust) {
    auto names = property_names(state_, package.contract, symbol.target);
    if (!names) return;
    std::optional<std::string> property = derived_property(names->first, names->second, new_name, from_rust);
    if (!property) return;
    for (const PropertyLocation& found : property_locations(state_, hub, package, symbol))
      edits_.push_back({found.file, found.start, found.end, *property});
  }

  bool empty() const { return edits_.empty(); }

  /// The edits as a workspace edit: nothing inside the generated directory,
  /// each (path, start, end) once, documents in path order.
  WorkspaceEdit build(const std::filesystem::path& package_dir) const {
    std::set<std::tuple<std::filesystem::path, uint32_t, uint32_t>> seen;
    std::map<std::filesystem::path, std::vector<const Edit*>> by_path;
    for (const Edit& edit : edits_) {
      if (root_relative(package_dir, edit.path)) continue;
      if (!seen.emplace(edit.path, edit.start, edit.end).second) continue;
      by_path[edit.path].push_back(&edit);
    }
    WorkspaceEdit out;
    out.document_changes.emplace();
    for (const auto& [path, edits] : by_path) {
      std::optional<std::string> text = read(path);
      if (!text) continue;
      IndexedText indexed(std::move(*text));
      DocumentEdits document{path_to_uri(path), state_.version_of(path), {}};
      for (const Edit* edit : edits)
        document.edits.push_back({indexed.range(edit->start, edit->end, state_.utf16()), edit->new_text});
      out.document_changes->push_back(std::move(document));
    }
    return out;
  }

 private:
  std::optional<std::string> read(const std::filesystem::path& path) const { return state_.read_text(path); }

  const State& state_;
  std::vector<Edit> edits_;
};

}  // namespace

bool is_identifier(std::string_view text) {
  if (text.empty()) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(text.front())) return false;
  return std::all_of(text.begin() + 1, text.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

base::Result<std::optional<WorkspaceEdit>, std::string> handle(State& state, PluginHub* hub,
                                                               const RenameParams& params) {
  std::optional<Resolved> resolved = resolve(state, params.at.uri, params.at.position.line, params.at.position.character);
  if (!resolved) return std::optional<WorkspaceEdit>();
  const PackageSnapshot& package = state.snapshot()->packages[resolved->package];
  const auto& found = package.index.symbols_of.find(resolved->symbol);
  if (found.empty()) return std::optional<WorkspaceEdit>();
  const RustSymbol& symbol = package.symbols[found.front()];
  const std::string& new_name = params.new_name;
  if (!is_identifier(new_name)) return base::err(fmt::format("`{}` is not a valid identifier", new_name));
  bool from_rust = resolved->path.extension() == ".rs";
  const model::Contract& contract = package.contract;
  EditList edits(state);
  const model::Span own{symbol.file, symbol.start, symbol.end};
  switch (symbol.target.kind) {
    case Kind::Endpoint: {
      const model::Endpoint* endpoint = at(contract.endpoints, symbol.target.a);
      if (!endpoint) return std::optional<WorkspaceEdit>();
      auto rust_name = endpoint_rust_name(new_name, from_rust);
      if (!rust_name) return base::err(std::move(rust_name).error());
      edits.push_span(endpoint->spans.name, *rust_name);
      edits.push_mounts(*endpoint, *rust_name);
      edits.push_endpoint_ts(package, *endpoint, *rust_name);
      break;
    }
    case Kind::Type: {
      const model::TypeDecl* type = at(contract.types, symbol.target.a);
      if (!type) return std::optional<WorkspaceEdit>();
      edits.push_span(type->spans.name, new_name);
      edits.push_decl_ts(package, *type, new_name);
      break;
    }
    case Kind::Error: {
      const model::ErrorDecl* error = at(contract.errors, symbol.target.a);
      if (!error) return std::optional<WorkspaceEdit>();
      edits.push_span(error->spans.name, new_name);
      edits.push_decl_ts(package, *error, new_name);
      break;
    }
    case Kind::ErrorVariant: {
      const model::ErrorDecl* error = at(contract.errors, symbol.target.a);
      const model::ErrorVariant* variant = error ? at(error->variants, symbol.target.b) : nullptr;
      if (!variant) return std::optional<WorkspaceEdit>();
      edits.push_span(variant->spans.name, new_name);
      edits.push_variant_tags(package, *variant, new_name);
      break;
    }
    default:
      // Fields, enum variants and parameters: the Rust name itself, and the
      // property uses that only the TypeScript plugin can find.
      edits.push_span(own, new_name);
      edits.push_properties(hub, package, symbol, new_name, from_rust);
      break;
  }
  return std::optional<WorkspaceEdit>(edits.build(package.dir));
}

namespace {

/// The Rust item whose declaration rust-analyzer's edit renames: an edit
/// whose range is exactly a RustSymbol's name span.
std::optional<std::pair<size_t, std::string>> item_renamed_by(const State& state,
                                                               const std::vector<Location>& ra_edits) {
  const Snapshot& snapshot = *state.snapshot();
  TextCache files(state);
  for (const Location& edit : ra_edits) {
    std::optional<std::filesystem::path> path = uri_to_path(edit.uri);
    if (!path) continue;
    std::optional<std::string> relative = root_relative(state.root(), *path);
    const IndexedText* text = files.get(*path);
    if (!relative || !text) continue;
    uint32_t start = text->offset_at(edit.range.start.line, edit.range.start.character, state.utf16());
    uint32_t end = text->offset_at(edit.range.end.line, edit.range.end.character, state.utf16());
    for (size_t p = 0; p < snapshot.packages.size(); ++p) {
      const PackageSnapshot& package = snapshot.packages[p];
      for (uint32_t s : package.index.symbols_at.containing(*relative, start)) {
        const RustSymbol& symbol = package.symbols[s];
        if (symbol.start == start && symbol.end == end) return std::pair{p, symbol.id};
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<WorkspaceEdit> ts_complement(State& state, PluginHub* hub, const RenameParams& params,
                                           const std::vector<Location>& ra_edits) {
  if (!state.snapshot()) return std::nullopt;
  std::optional<std::pair<size_t, std::string>> item;
  std::optional<std::filesystem::path> path = uri_to_path(params.at.uri);
  if (path && path->extension() == ".rs") {
    if (auto resolved = resolve(state, params.at.uri, params.at.position.line, params.at.position.character))
      item = std::pair{resolved->package, resolved->symbol};
  }
  if (!item) item = item_renamed_by(state, ra_edits);
  if (!item) return std::nullopt;
  const PackageSnapshot& package = state.snapshot()->packages[item->first];
  const auto& found = package.index.symbols_of.find(item->second);
  const std::string& new_name = params.new_name;
  if (found.empty() || !is_identifier(new_name)) return std::nullopt;
  const RustSymbol& symbol = package.symbols[found.front()];
  const model::Contract& contract = package.contract;
  EditList edits(state);
  switch (symbol.target.kind) {
    case Kind::Endpoint:
      if (const model::Endpoint* endpoint = at(contract.endpoints, symbol.target.a))
        edits.push_endpoint_ts(package, *endpoint, new_name);
      break;
    case Kind::Type:
      if (const model::TypeDecl* type = at(contract.types, symbol.target.a)) edits.push_decl_ts(package, *type, new_name);
      break;
    case Kind::Error:
      if (const model::ErrorDecl* error = at(contract.errors, symbol.target.a))
        edits.push_decl_ts(package, *error, new_name);
      break;
    case Kind::ErrorVariant: {
      const model::ErrorDecl* error = at(contract.errors, symbol.target.a);
      if (const model::ErrorVariant* variant = error ? at(error->variants, symbol.target.b) : nullptr)
        edits.push_variant_tags(package, *variant, new_name);
      break;
    }
    default:
      edits.push_properties(hub, package, symbol, new_name, /*from_rust=*/true);
      break;
  }
  if (edits.empty()) return std::nullopt;
  return edits.build(package.dir);
}

std::optional<PrepareRename> prepare(State& state, const TextDocumentPositionParams& params) {
  std::optional<Resolved> resolved = resolve(state, params.uri, params.position.line, params.position.character);
  if (!resolved) return std::nullopt;
  std::optional<std::string> text = state.read_text(resolved->path);
  if (!text || !on_boundaries(*text, resolved->start, resolved->end)) return std::nullopt;
  return PrepareRename{range(*text, resolved->start, resolved->end, state.utf16()),
                       text->substr(resolved->start, resolved->end - resolved->start)};
}

}  // namespace vantrel::ls::rename

// A rename that landed on the TypeScript side: the generated name changed in
// the app, and the Rust item must follow, or the next rebuild regenerates
// the old name and the app stops compiling.
namespace vantrel::ls::rename {
namespace {

/// The new Rust name of a member whose wire name the user renamed: a Rust
/// name equal to its wire name takes the new one as is; one whose wire name
/// is its camel form takes the snake form, when that comes back to the new
/// wire name; a wire name chosen by a serde rename does not follow the Rust
/// name, so the Rust name stays.
std::optional<std::string> rust_name_from_wire(const std::string& old_rust, const std::string& old_wire,
                                               const std::string& new_wire) {
  if (old_rust == old_wire) return new_wire;
  if (camel(old_rust) != old_wire) return std::nullopt;
  std::string s = snake(new_wire);
  if (camel(s) != new_wire) return std::nullopt;
  return s;
}

const model::Field* member_field(const model::Contract& contract, const SymbolTarget& target) {
  switch (target.kind) {
    case Kind::StructField: {
      const model::TypeDecl* type = at(contract.types, target.a);
      const auto* shape = type ? std::get_if<model::TypeShape::Struct>(&type->shape.value) : nullptr;
      return shape ? at(shape->fields, target.b) : nullptr;
    }
    case Kind::EnumVariantField: {
      const model::TypeDecl* type = at(contract.types, target.a);
      const auto* shape = type ? std::get_if<model::TypeShape::Enum>(&type->shape.value) : nullptr;
      const model::EnumVariant* variant = shape ? at(shape->variants, target.b) : nullptr;
      return variant ? at(variant->fields, target.c) : nullptr;
    }
    case Kind::ErrorVariantField: {
      const model::ErrorDecl* error = at(contract.errors, target.a);
      const model::ErrorVariant* variant = error ? at(error->variants, target.b) : nullptr;
      return variant ? at(variant->fields, target.c) : nullptr;
    }
    default:
      return nullptr;
  }
}

bool is_rust_uri(const json& uri) {
  if (!uri.is_string()) return false;
  std::optional<std::filesystem::path> path = uri_to_path(uri.get<std::string>());
  return path && path->extension() == ".rs";
}

/// A text document edit entry ({"textDocument", "edits"}), as opposed to a
/// file creation, rename or deletion.
bool is_document_edit(const json& entry) {
  return entry.is_object() && entry.contains("textDocument") && entry["textDocument"].is_object() &&
         entry.contains("edits") && entry["edits"].is_array();
}

std::vector<TextEdit> text_edits(const json& list) {
  std::vector<TextEdit> out;
  if (!list.is_array()) return out;
  for (const json& edit : list) {
    if (!edit.is_object() || !edit.contains("range") || !edit.contains("newText") || !edit["newText"].is_string())
      continue;
    try {
      out.push_back({edit["range"].get<Range>(), edit["newText"].get<std::string>()});
    } catch (const json::exception&) {
      // a range this server cannot read cannot be applied either
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> rust_name_for(const State& state, const PackageSnapshot& package,
                                         const RustSymbol& symbol, const std::string& new_name) {
  const model::Contract& contract = package.contract;
  std::optional<std::string> r;
  switch (symbol.target.kind) {
    case Kind::StructField:
    case Kind::EnumVariantField:
    case Kind::ErrorVariantField:
      if (const model::Field* field = member_field(contract, symbol.target))
        r = rust_name_from_wire(field->rust_name, field->wire_name, new_name);
      break;
    case Kind::PathParam:
    case Kind::QueryParam: {
      const model::Endpoint* endpoint = at(contract.endpoints, symbol.target.a);
      if (!endpoint) break;
      const auto& params = symbol.target.kind == Kind::PathParam ? endpoint->request.path_params
                                                                 : endpoint->request.query_params;
      const model::Param* param = at(params, symbol.target.b);
      if (!param) break;
      if (std::optional<std::string> rust = span_text(state, param->span))
        r = rust_name_from_wire(*rust, param->name, new_name);
      break;
    }
    case Kind::Endpoint:
      if (at(contract.endpoints, symbol.target.a)) {
        if (auto name = endpoint_rust_name(new_name, /*from_rust=*/false)) r = *name;
      }
      break;
    case Kind::Type:
      if (const model::TypeDecl* type = at(contract.types, symbol.target.a); type && type->ts_name == type->rust_name)
        r = new_name;
      break;
    case Kind::Error:
      if (const model::ErrorDecl* error = at(contract.errors, symbol.target.a);
          error && error->ts_name == error->rust_name)
        r = new_name;
      break;
    case Kind::EnumVariant:
    case Kind::ErrorVariant:
      break;  // TypeScript sees only the tag, which need not follow the Rust name
  }
  if (!r || !is_identifier(*r)) return std::nullopt;
  return r;
}

std::optional<RustComplement> rust_complement(State& state, std::string_view symbol_id, const std::string& new_name) {
  if (!is_identifier(new_name) || !state.snapshot()) return std::nullopt;
  for (const PackageSnapshot& package : state.snapshot()->packages) {
    const auto& found = package.index.symbols_of.find(symbol_id);
    if (found.empty()) continue;
    const RustSymbol& symbol = package.symbols[found.front()];
    std::optional<std::string> r = rust_name_for(state, package, symbol, new_name);
    if (!r) return std::nullopt;
    RustComplement complement;
    complement.rust_name = *r;
    std::filesystem::path file = state.root() / symbol.file;
    if (std::optional<std::string> text = state.read_text(file))
      complement.position.emplace(file, range(*text, symbol.start, symbol.start, state.utf16()).start);
    EditList edits(state);
    edits.push_span(model::Span{symbol.file, symbol.start, symbol.end}, *r);
    if (symbol.target.kind == Kind::Endpoint)
      if (const model::Endpoint* endpoint = at(package.contract.endpoints, symbol.target.a))
        edits.push_mounts(*endpoint, *r);
    complement.edit = edits.build(package.dir);
    return complement;
  }
  return std::nullopt;
}

json filter_to_rust(const json& edit) {
  json out = json::object();
  if (!edit.is_object()) return out;
  if (edit.contains("changes") && edit["changes"].is_object()) {
    json changes = json::object();
    for (const auto& [uri, edits] : edit["changes"].items())
      if (is_rust_uri(json(uri))) changes[uri] = edits;
    out["changes"] = std::move(changes);
  }
  if (edit.contains("documentChanges") && edit["documentChanges"].is_array()) {
    json documents = json::array();
    for (const json& entry : edit["documentChanges"])
      if (is_document_edit(entry) && is_rust_uri(entry["textDocument"].value("uri", json()))) documents.push_back(entry);
    out["documentChanges"] = std::move(documents);
  }
  return out;
}

std::vector<DocumentEdits> document_edits(const json& edit) {
  std::vector<DocumentEdits> out;
  if (!edit.is_object()) return out;
  if (edit.contains("changes") && edit["changes"].is_object())
    for (const auto& [uri, edits] : edit["changes"].items()) out.push_back({uri, std::nullopt, text_edits(edits)});
  if (edit.contains("documentChanges") && edit["documentChanges"].is_array()) {
    for (const json& entry : edit["documentChanges"]) {
      if (!is_document_edit(entry)) continue;
      const json& document = entry["textDocument"];
      if (!document.contains("uri") || !document["uri"].is_string()) continue;
      std::optional<int32_t> version;
      if (document.contains("version") && document["version"].is_number_integer())
        version = document["version"].get<int32_t>();
      out.push_back({document["uri"].get<std::string>(), version, text_edits(entry["edits"])});
    }
  }
  return out;
}

}  // namespace vantrel::ls::rename
