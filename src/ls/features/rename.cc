// Rename without rust-analyzer: one rename of an API item changes the Rust
// declaration, the router calls that mount a handler, and the app's uses of
// the generated names, together. Generated files are never edited; the next
// rebuild regenerates them from the renamed Rust code. A field's or variant's
// wire name follows its Rust name through its container's serde rename rule,
// both ways, unless the member names itself with its own `rename`.
#include <algorithm>
#include <cctype>
#include <fmt/format.h>
#include <set>
#include <tuple>

#include "base/utf8.h"
#include "ls/convert.h"
#include "ls/features/rename.h"
#include "ls/features/location.h"
#include "ls/features/property.h"
#include "ls/features/record_at.h"
#include "ls/features/resolve.h"
#include "ls/routing.h"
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

/// A field, variant or parameter, with what ties its Rust name to its name on
/// the wire (the TypeScript property or tag): the rule its container gives
/// serde, unless it has its own `rename`.
struct Member {
  std::string rust;
  std::string wire;
  std::optional<syntax::RenameRule> rule;
  bool variant = false;  ///< serde converts variant names from PascalCase, field names from snake_case
  std::optional<model::DeclSpans> spans;  ///< none for a parameter

  std::string wire_of(std::string_view rust_name) const {
    return variant ? syntax::serde_variant_name(rust_name, rule) : syntax::serde_field_name(rust_name, rule);
  }
  std::optional<std::string> rust_of(std::string_view wire_name) const {
    return variant ? syntax::serde_variant_rust_name(wire_name, rule) : syntax::serde_field_rust_name(wire_name, rule);
  }
  /// Whether the rule makes the wire name; otherwise the member's own
  /// `rename` does, and the wire name stays whatever the Rust name becomes.
  bool follows() const { return wire_of(rust) == wire; }
};

std::optional<Member> field_member(const model::Field* field) {
  if (!field) return std::nullopt;
  return Member{field->rust_name, field->wire_name, field->rename_all, false, field->spans};
}

/// The member a symbol stands for, or nothing for other items and targets
/// that no longer fit the contract.
std::optional<Member> member_of(const State& state, const model::Contract& contract, const SymbolTarget& target) {
  const model::TypeDecl* type = at(contract.types, target.a);
  const auto* structure = type ? std::get_if<model::TypeShape::Struct>(&type->shape.value) : nullptr;
  const auto* enumeration = type ? std::get_if<model::TypeShape::Enum>(&type->shape.value) : nullptr;
  const model::ErrorDecl* error = at(contract.errors, target.a);
  switch (target.kind) {
    case Kind::StructField:
      return structure ? field_member(at(structure->fields, target.b)) : std::nullopt;
    case Kind::EnumVariantField: {
      const model::EnumVariant* variant = enumeration ? at(enumeration->variants, target.b) : nullptr;
      return variant ? field_member(at(variant->fields, target.c)) : std::nullopt;
    }
    case Kind::ErrorVariantField: {
      const model::ErrorVariant* variant = error ? at(error->variants, target.b) : nullptr;
      return variant ? field_member(at(variant->fields, target.c)) : std::nullopt;
    }
    case Kind::EnumVariant: {
      const model::EnumVariant* variant = enumeration ? at(enumeration->variants, target.b) : nullptr;
      if (!variant) return std::nullopt;
      return Member{variant->rust_name, variant->wire_name, variant->rename_all, true, variant->spans};
    }
    case Kind::ErrorVariant: {
      const model::ErrorVariant* variant = error ? at(error->variants, target.b) : nullptr;
      if (!variant) return std::nullopt;
      return Member{variant->rust_name, variant->tag, variant->rename_all, true, variant->spans};
    }
    case Kind::PathParam:
    case Kind::QueryParam: {
      const model::Endpoint* endpoint = at(contract.endpoints, target.a);
      if (!endpoint) return std::nullopt;
      const auto& params = target.kind == Kind::PathParam ? endpoint->request.path_params : endpoint->request.query_params;
      const model::Param* param = at(params, target.b);
      if (!param) return std::nullopt;
      std::optional<std::string> rust_name = span_text(state, param->span);
      if (!rust_name) return std::nullopt;
      return Member{*rust_name, param->name, param->rename_all, false, std::nullopt};
    }
    default:
      return std::nullopt;
  }
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// Whether `text` before `end` ends, blanks aside, with the whole word `word`.
bool word_before(std::string_view text, size_t end, std::string_view word) {
  while (end > 0 && is_blank(text[end - 1])) --end;
  if (end < word.size() || text.substr(end - word.size(), word.size()) != word) return false;
  size_t start = end - word.size();
  return start == 0 || !(std::isalnum(static_cast<unsigned char>(text[start - 1])) || text[start - 1] == '_');
}

/// The string literals of a member's own `rename` that hold its wire name
/// (`rename = "..."`, `serialize = "..."`): the byte ranges of their contents,
/// between the start of the member's attributes and its name. Doc comments
/// and aliases that mention the name are left alone.
std::vector<std::pair<uint32_t, uint32_t>> rename_literals(std::string_view text, const model::DeclSpans& spans,
                                                           const std::string& wire) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  if (spans.full.start > spans.name.start || spans.name.start > text.size()) return out;
  const std::string quoted = "\"" + wire + "\"";
  for (size_t at = text.find(quoted, spans.full.start); at != std::string_view::npos && at < spans.name.start;
       at = text.find(quoted, at + quoted.size())) {
    size_t before = at;
    while (before > 0 && is_blank(text[before - 1])) --before;
    if (before == 0 || text[before - 1] != '=') continue;
    if (!word_before(text, before - 1, "rename") && !word_before(text, before - 1, "serialize")) continue;
    out.emplace_back(static_cast<uint32_t>(at + 1), static_cast<uint32_t>(at + 1 + wire.size()));
  }
  return out;
}

/// The Rust side of giving a member the wire name `new_wire`: a new Rust
/// name when the rule makes the wire name; otherwise the member's own
/// `rename` literals, rewritten, with the Rust name kept, since the wire name
/// never came from it.
struct RustSide {
  std::optional<std::string> rust_name;
  std::vector<std::pair<uint32_t, uint32_t>> literals;
};

/// The error says why neither can be done.
base::Result<RustSide, std::string> rust_side(const State& state, const Member& member, const std::string& new_wire) {
  if (member.follows()) {
    std::optional<std::string> r = member.rust_of(new_wire);
    if (!r || !is_identifier(*r)) {
      std::string rule = member.rule ? fmt::format("rename_all = \"{}\"", syntax::rename_rule_name(*member.rule))
                                     : std::string("no rename_all rule");
      return base::err(fmt::format("ambiguous casing: no Rust name becomes `{}` under {}", new_wire, rule));
    }
    return RustSide{std::move(r), {}};
  }
  std::optional<std::string> text;
  if (member.spans) text = state.read_text(state.root() / member.spans->name.file.str());
  std::vector<std::pair<uint32_t, uint32_t>> literals;
  if (text) literals = rename_literals(*text, *member.spans, member.wire);
  if (literals.empty())
    return base::err(
        fmt::format("`{}` is set by a serde attribute this rename cannot rewrite; rename it in Rust", member.wire));
  return RustSide{std::nullopt, std::move(literals)};
}

/// Why an item cannot be renamed without rust-analyzer, or nothing. Only
/// rust-analyzer finds every use of a type in Rust code (signatures, other
/// types, expressions); renaming the declaration and the app alone would
/// leave the workspace unbuildable. Handlers are renamed with their router
/// mounts, which this server knows.
std::optional<std::string> needs_rust_analyzer(const model::Contract& contract, const SymbolTarget& target) {
  std::string_view what;
  std::string name;
  if (target.kind == Kind::Type) {
    if (const model::TypeDecl* type = at(contract.types, target.a)) name = type->rust_name;
    what = "type";
  } else if (target.kind == Kind::Error) {
    if (const model::ErrorDecl* error = at(contract.errors, target.a)) name = error->rust_name;
    what = "error type";
  } else {
    return std::nullopt;
  }
  return fmt::format(
      "cannot rename `{}` without rust-analyzer: only rust-analyzer finds every use of a {} in Rust code, and "
      "renaming some of them would leave the workspace unbuildable",
      name, what);
}

class EditList {
 public:
  explicit EditList(const State& state) : state_(state) {}

  void push_span(const model::Span& span, const std::string& text) {
    edits_.push_back({state_.root() / span.file.str(), span.start, span.end, text});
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
      std::filesystem::path path = state_.root() / mount.file.str();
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

  /// The app's uses of a member's wire name, when it becomes `new_wire`: an
  /// error variant's class and tag through the usage index, a field's or
  /// parameter's property through the TypeScript plugin.
  void push_member_ts(PluginHub* hub, const PackageSnapshot& package, const RustSymbol& symbol, const Member& member,
                      const std::string& new_wire) {
    if (new_wire == member.wire) return;
    if (symbol.target.kind == Kind::ErrorVariant) {
      for (const UsageRef* ref : package.usage.refs_for(symbol.id))
        if (ref->kind == UsageKind::ErrorClass || ref->kind == UsageKind::ErrorTag) push_usage(*ref, member.wire, new_wire);
      return;
    }
    for (const PropertyLocation& found : property_locations(state_, hub, package, symbol))
      edits_.push_back({found.file, found.start, found.end, new_wire});
  }

  /// The Rust side of a member's new wire name: its Rust name at `own`, or
  /// its own `rename` literals.
  void push_rust_side(const model::Span& own, const Member& member, const RustSide& side,
                      const std::string& new_wire) {
    if (side.rust_name) {
      push_span(own, *side.rust_name);
      return;
    }
    for (const auto& [start, end] : side.literals) push_span(model::Span{member.spans->name.file, start, end}, new_wire);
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
  const model::Contract& contract = *package.contract;
  if (std::optional<std::string> why = needs_rust_analyzer(contract, symbol.target)) return base::err(std::move(*why));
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
    default: {
      // Fields, variants and parameters: the Rust name (or the member's own
      // `rename`), and the app's uses of the wire name, which the container's
      // rule makes from the Rust name.
      std::optional<Member> member = member_of(state, contract, symbol.target);
      if (!member) return std::optional<WorkspaceEdit>();
      std::string new_wire = new_name;
      if (from_rust) {
        edits.push_span(own, new_name);
        // A wire name set by the member's own `rename` stays as it is.
        new_wire = member->follows() ? member->wire_of(new_name) : member->wire;
      } else {
        auto side = rust_side(state, *member, new_name);
        if (!side) return base::err(std::move(side).error());
        edits.push_rust_side(own, *member, *side, new_name);
      }
      edits.push_member_ts(hub, package, symbol, *member, new_wire);
      break;
    }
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
        if (symbol.start == start && symbol.end == end) return std::pair{p, std::string(symbol.id)};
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
  const model::Contract& contract = *package.contract;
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
    default:
      // rust-analyzer renamed the Rust member; its wire name follows unless
      // the member's own `rename` sets it.
      if (std::optional<Member> member = member_of(state, contract, symbol.target); member && member->follows())
        edits.push_member_ts(hub, package, symbol, *member, member->wire_of(new_name));
      break;
  }
  if (edits.empty()) return std::nullopt;
  return edits.build(package.dir);
}

base::Result<std::optional<PrepareRename>, std::string> prepare(State& state,
                                                               const TextDocumentPositionParams& params) {
  std::optional<Resolved> resolved = resolve(state, params.uri, params.position.line, params.position.character);
  if (!resolved) return std::optional<PrepareRename>();
  const PackageSnapshot& package = state.snapshot()->packages[resolved->package];
  for (uint32_t s : package.index.symbols_of.find(resolved->symbol))
    if (std::optional<std::string> why = needs_rust_analyzer(*package.contract, package.symbols[s].target))
      return base::err(std::move(*why));
  std::optional<std::string> text = state.read_text(resolved->path);
  if (!text || !on_boundaries(*text, resolved->start, resolved->end)) return std::optional<PrepareRename>();
  return std::optional<PrepareRename>{PrepareRename{range(*text, resolved->start, resolved->end, state.utf16()),
                       text->substr(resolved->start, resolved->end - resolved->start)}};
}

namespace {

json degraded(MethodContext& context, const json& params) {
  auto p = parse_params<RenameParams>(params);
  if (!p) return invalid_params(p.error());
  auto edit = handle(context.state, context.hub, *p);
  if (!edit) return error_answer(-32602, edit.error());
  return result_answer(edit.value() ? json(*edit.value()) : json(nullptr));
}

/// rust-analyzer's Rust rename with the app's TypeScript edits that follow it.
json extend(MethodContext& context, const json& params, const json& message) {
  json answer = message;
  auto p = parse_params<RenameParams>(params);
  json result = message.value("result", json());
  if (!p || !result.is_object()) return answer;
  if (auto complement = ts_complement(context.state, context.hub, *p, edit_locations(result))) {
    merge_workspace_edits(result, json(*complement));
    answer["result"] = std::move(result);
  }
  return answer;
}

json degraded_prepare(MethodContext& context, const json& params) {
  auto p = parse_params<TextDocumentPositionParams>(params);
  if (!p) return invalid_params(p.error());
  auto where = prepare(context.state, *p);
  // The request was sound; the server cannot carry it out (RequestFailed).
  if (!where) return error_answer(-32803, where.error());
  return result_answer(where.value() ? json(*where.value()) : json(nullptr));
}

}  // namespace

const Method& method() {
  static const Method kMethod{"textDocument/rename", "renameProvider",
                              [] { return json{{"prepareProvider", true}}; }, degraded, extend};
  return kMethod;
}

// rust-analyzer's own answer stands: it knows every Rust use.
const Method& prepare_method() {
  static const Method kMethod{"textDocument/prepareRename", "", nullptr, degraded_prepare};
  return kMethod;
}

}  // namespace vantrel::ls::rename

// A rename that landed on the TypeScript side: the generated name changed in
// the app, and the Rust item must follow, or the next rebuild regenerates
// the old name and the app stops compiling.
namespace vantrel::ls::rename {
namespace {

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
  const model::Contract& contract = *package.contract;
  std::optional<std::string> r;
  switch (symbol.target.kind) {
    case Kind::StructField:
    case Kind::EnumVariantField:
    case Kind::ErrorVariantField:
    case Kind::PathParam:
    case Kind::QueryParam:
      // The Rust name follows where the container's rule makes the wire name
      // from it; a member's own `rename` keeps it (see rust_complement).
      if (std::optional<Member> member = member_of(state, contract, symbol.target); member && member->follows())
        if (auto side = rust_side(state, *member, new_name)) r = side->rust_name;
      break;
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
    RustComplement complement;
    EditList edits(state);
    std::optional<Member> member = member_of(state, *package.contract, symbol.target);
    if (member && !member->follows() && symbol.target.kind != Kind::EnumVariant &&
        symbol.target.kind != Kind::ErrorVariant) {
      // The wire name is the member's own `rename`: that string changes and
      // the Rust name stays, so there are no Rust uses to rename.
      auto side = rust_side(state, *member, new_name);
      if (!side) return std::nullopt;
      complement.rust_name = member->rust;
      edits.push_rust_side(model::Span{symbol.file, symbol.start, symbol.end}, *member, *side, new_name);
      complement.edit = edits.build(package.dir);
      return complement;
    }
    std::optional<std::string> r = rust_name_for(state, package, symbol, new_name);
    if (!r) return std::nullopt;
    complement.rust_name = *r;
    std::filesystem::path file = state.root() / symbol.file.str();
    if (std::optional<std::string> text = state.read_text(file))
      complement.position.emplace(file, range(*text, symbol.start, symbol.start, state.utf16()).start);
    edits.push_span(model::Span{symbol.file, symbol.start, symbol.end}, *r);
    if (symbol.target.kind == Kind::Endpoint)
      if (const model::Endpoint* endpoint = at(package.contract->endpoints, symbol.target.a))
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
