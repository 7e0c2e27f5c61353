// Hover text about API items: what the contract knows of the item under the
// cursor (route, wire names, statuses, docs, TypeScript usage count), in
// Rust, in the generated client and in the app alike.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "ls/convert.h"
#include "ls/features/hover.h"
#include "ls/features/record_at.h"
#include "ls/features/resolve.h"
#include "ls/routing.h"

namespace vantrel::ls::hover {
namespace {

using Kind = SymbolTarget::Kind;

// Markdown paragraphs are separated by a blank line; absent docs add nothing.
void append_docs(std::string& text, const std::optional<std::string>& docs) {
  if (docs) text += "\n\n" + *docs;
}

// Each variant appears as tag and status, for example tag "NotFound" with status 404 gives
// "NotFound (404)", joined with ", ".
std::string variant_list(const std::vector<model::ErrorVariant>& variants) {
  std::vector<std::string> entries;
  for (const auto& v : variants) entries.push_back(fmt::format("{} ({})", v.tag, v.status));
  return fmt::format("{}", fmt::join(entries, ", "));
}

// Counts the TypeScript usage references the usage scan recorded for the item's id.
size_t usage_count(const PackageSnapshot& package, std::string_view id) { return package.usage.refs_for(id).size(); }

// Null when the target's index lies past the end of the list, as `at` checks.
const model::Field* field_of(const std::vector<model::Field>& fields, uint32_t index) { return at(fields, index); }

/// " (read as `b`)" where serde reads another name than it writes.
std::string read_name_note(const std::optional<std::string>& de_name) {
  return de_name ? fmt::format(" (read as `{}`)", *de_name) : std::string();
}

std::string field_text(const model::Field& field) {
  std::string text = fmt::format("**{}**\n\nWire name: `{}`{}", field.rust_name, field.wire_name,
                                 read_name_note(field.de_name));
  append_docs(text, field.docs);
  return text;
}

// Builds a heading of method and route, then the Rust path, docs, errors and the TypeScript name;
// it never yields nothing.
std::optional<std::string> endpoint_text(const PackageSnapshot& package, const model::Endpoint& endpoint) {
  std::string text = fmt::format("**{} {}**\n\n`{}`", model::http_method_upper(endpoint.method), endpoint.route,
                                 model::joined_rust_path(endpoint.rust_path));
  append_docs(text, endpoint.docs);
  std::vector<std::string> entries;
  for (const model::ErrorRef& ref : endpoint.errors) {
    // Each error reference is looked up by id, and the break keeps the variants of only the first
    // declaration found.
    for (uint32_t e : package.index.errors_of.find(ref.id.str())) {
      for (const auto& v : package.contract->errors[e]->variants)
        entries.push_back(fmt::format("{} ({})", v.tag, v.status));
      break;
    }
  }
  // The Errors line appears only when at least one variant was found.
  if (!entries.empty()) text += fmt::format("\n\nErrors: {}", fmt::join(entries, ", "));
  text += fmt::format("\n\nTypeScript: `{}.{}` — {} usage(s)", endpoint.ts_module, endpoint.ts_name,
                      usage_count(package, endpoint.id.str()));
  return text;
}

std::optional<std::string> param_text(const PackageSnapshot& package, const RustSymbol& symbol) {
  // target.a indexes the endpoint; target.b indexes the path or the query parameter list, chosen
  // by the target's kind.
  const model::Endpoint* endpoint = at(package.contract->endpoints, symbol.target.a);
  if (!endpoint) return std::nullopt;
  bool path = symbol.target.kind == Kind::PathParam;
  const model::Param* param =
      at(path ? endpoint->request.path_params : endpoint->request.query_params, symbol.target.b);
  if (!param) return std::nullopt;
  return fmt::format("**{}**\n\n{} parameter of `{}` ({} {})", param->name, path ? "Path" : "Query",
                     endpoint->rust_name, model::http_method_upper(endpoint->method), endpoint->route);
}

std::optional<std::string> type_member_text(const PackageSnapshot& package, const RustSymbol& symbol) {
  const model::TypeDecl* type = at(package.contract->types, symbol.target.a);
  if (!type) return std::nullopt;
  // A field target on a type whose shape is no longer a struct gives nothing.
  if (symbol.target.kind == Kind::StructField) {
    const auto* shape = std::get_if<model::TypeShape::Struct>(&type->shape.value);
    const model::Field* field = shape ? field_of(shape->fields, symbol.target.b) : nullptr;
    if (!field) return std::nullopt;
    return field_text(*field);
  }
  // Past the struct case the kind is EnumVariant or EnumVariantField, so the type must be an enum.
  const auto* shape = std::get_if<model::TypeShape::Enum>(&type->shape.value);
  const model::EnumVariant* variant = shape ? at(shape->variants, symbol.target.b) : nullptr;
  if (!variant) return std::nullopt;
  if (symbol.target.kind == Kind::EnumVariantField) {
    const model::Field* field = field_of(variant->fields, symbol.target.c);
    if (!field) return std::nullopt;
    return field_text(*field);
  }
  std::string text =
      fmt::format("**{}**\n\nTag: `{}`{}", variant->rust_name, variant->wire_name, read_name_note(variant->de_name));
  if (!variant->aliases.empty()) {
    std::string aliases;
    // Aliases "x" and "y" give "`x`, `y`": the first gets no leading comma.
    for (const std::string& alias : variant->aliases) aliases += (aliases.empty() ? "`" : ", `") + alias + "`";
    text += " — also read as " + aliases;
  }
  append_docs(text, variant->docs);
  return text;
}

// target.a picks the error declaration, target.b its variant, and target.c a field of that
// variant.
std::optional<std::string> error_member_text(const PackageSnapshot& package, const RustSymbol& symbol) {
  const model::ErrorDecl* error = at(package.contract->errors, symbol.target.a);
  if (!error) return std::nullopt;
  const model::ErrorVariant* variant = at(error->variants, symbol.target.b);
  if (!variant) return std::nullopt;
  if (symbol.target.kind == Kind::ErrorVariantField) {
    const model::Field* field = field_of(variant->fields, symbol.target.c);
    if (!field) return std::nullopt;
    return field_text(*field);
  }
  std::string text = fmt::format("**{}**\n\nTag: `{}` — HTTP {}", variant->rust_name, variant->tag, variant->status);
  append_docs(text, variant->docs);
  return text;
}

}  // namespace

// Dispatches on the target's kind; each branch checks its indexes against the current contract and
// gives nothing when one falls out of range.
std::optional<std::string> markdown_for_symbol(const PackageSnapshot& package, const RustSymbol& symbol) {
  const model::Contract& contract = *package.contract;
  switch (symbol.target.kind) {
    case Kind::Endpoint: {
      const model::Endpoint* endpoint = at(contract.endpoints, symbol.target.a);
      return endpoint ? endpoint_text(package, *endpoint) : std::nullopt;
    }
    case Kind::PathParam:
    case Kind::QueryParam:
      return param_text(package, symbol);
    case Kind::Type: {
      const model::TypeDecl* type = at(contract.types, symbol.target.a);
      if (!type) return std::nullopt;
      std::string text = fmt::format("**{}**\n\n`{}`", type->rust_name, model::joined_rust_path(type->rust_path));
      append_docs(text, type->docs);
      text += fmt::format("\n\nTypeScript: `{}` — {} usage(s)", type->ts_name, usage_count(package, type->id.str()));
      return text;
    }
    case Kind::StructField:
    case Kind::EnumVariant:
    case Kind::EnumVariantField:
      return type_member_text(package, symbol);
    case Kind::Error: {
      const model::ErrorDecl* error = at(contract.errors, symbol.target.a);
      if (!error) return std::nullopt;
      std::string text = fmt::format("**{}**\n\n`{}`", error->rust_name, model::joined_rust_path(error->rust_path));
      append_docs(text, error->docs);
      if (!error->variants.empty()) text += "\n\nVariants: " + variant_list(error->variants);
      text += fmt::format("\n\nTypeScript: `{}` — {} usage(s)", error->ts_name, usage_count(package, error->id.str()));
      return text;
    }
    case Kind::ErrorVariant:
    case Kind::ErrorVariantField:
      return error_member_text(package, symbol);
  }
  // Reached only for a kind value outside the listed enumerators.
  return std::nullopt;
}

// The cursor is resolved to a package and a symbol id, and the first Rust symbol with that id
// supplies the text.
std::optional<std::string> contract_markdown(State& state, const TextDocumentPositionParams& params) {
  std::optional<Resolved> resolved = resolve(state, params.uri, params.position.line, params.position.character);
  if (!resolved) return std::nullopt;
  const PackageSnapshot& package = state.snapshot()->packages[resolved->package];
  const auto& found = package.index.symbols_of.find(resolved->symbol);
  if (found.empty()) return std::nullopt;  // items known only to TypeScript have no contract text
  return markdown_for_symbol(package, package.symbols[found.front()]);
}

// Works like contract_markdown, but also needs the resolved file's text to turn the item's byte
// range into a protocol range in the agreed column unit.
std::optional<MarkupHover> handle(State& state, const TextDocumentPositionParams& params) {
  std::optional<Resolved> resolved = resolve(state, params.uri, params.position.line, params.position.character);
  if (!resolved) return std::nullopt;
  const PackageSnapshot& package = state.snapshot()->packages[resolved->package];
  const auto& found = package.index.symbols_of.find(resolved->symbol);
  if (found.empty()) return std::nullopt;
  std::optional<std::string> markdown = markdown_for_symbol(package, package.symbols[found.front()]);
  if (!markdown) return std::nullopt;
  std::optional<std::string> text = state.read_text(resolved->path);
  // Without the file's text no range can be computed, so there is no hover at all.
  if (!text) return std::nullopt;
  return MarkupHover{std::move(*markdown), range(*text, resolved->start, resolved->end, state.utf16())};
}

namespace {

// Used when rust-analyzer gives no answer: bad params give -32602, and no contract text gives a
// null result.
json degraded(MethodContext& context, const json& params) {
  auto p = parse_params<TextDocumentPositionParams>(params);
  if (!p) return invalid_params(p.error());
  auto hover = handle(context.state, *p);
  return result_answer(hover ? json(*hover) : json(nullptr));
}

/// rust-analyzer's hover with the contract's text below it.
json extend(MethodContext& context, const json& params, const json& message) {
  // Starts from a copy of rust-analyzer's answer, so unparsable params or a lack of contract text
  // return that answer unchanged.
  json answer = message;
  auto p = parse_params<TextDocumentPositionParams>(params);
  if (!p) return answer;
  if (auto markdown = contract_markdown(context.state, *p))
    answer["result"] = append_hover_markdown(message.value("result", json()), *markdown);
  return answer;
}

}  // namespace

const Method& method() {
  // extends_errors stays false, so rust-analyzer's error answers reach the editor unchanged and
  // hover is not announced when the server stands alone.
  static const Method kMethod{"textDocument/hover", "hoverProvider", [] { return json(true); }, degraded, extend};
  return kMethod;
}

}  // namespace vantrel::ls::hover
