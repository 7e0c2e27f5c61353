// Schema lowering: API types become a TypeScript type plus an Effect Schema
// value of the same name, API errors become tagged error classes, a union
// and a status decoder. Unrepresentable input (recursion, an error used as a
// field type) is reported as a diagnostic and lowering goes on.
#include "engine/gen/schemas.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <type_traits>
#include <unordered_map>

namespace vantrel::engine::gen {

namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

/// Every Named reference inside `ty`, in walk order (duplicates kept).
void named_refs(const model::TypeExpr& ty, std::vector<const model::TypeExpr::Named*>& refs) {
  if (const auto* named = std::get_if<model::TypeExpr::Named>(&ty.value)) refs.push_back(named);
  model::for_each_child(ty, [&](const model::TypeExpr& child) { named_refs(child, refs); });
}

}  // namespace

bool is_nullable(model::Optionality o) {
  return o == model::Optionality::Nullable || o == model::Optionality::OptionalNullable;
}
bool is_optional(model::Optionality o) {
  return o == model::Optionality::Optional || o == model::Optionality::OptionalNullable;
}

std::string object_key(std::string_view name) {
  bool plain = !name.empty() && (is_ascii_letter(name[0]) || name[0] == '_' || name[0] == '$') &&
               std::all_of(name.begin(), name.end(),
                           [](char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || c == '$'; });
  if (plain) return std::string(name);
  return string_literal(name);
}

void collect_named(const model::TypeExpr& ty, NameSet& names) {
  std::vector<const model::TypeExpr::Named*> refs;
  named_refs(ty, refs);
  for (const auto* named : refs) names.insert(named->name);
}

std::string TsLowering::ts_type(const model::TypeExpr& ty, EndpointImports& imports) const {
  return std::visit(Overloaded{
                        [&](model::Primitive p) -> std::string {
                          if (p == model::Primitive::Bool) return "boolean";
                          if (p == model::Primitive::String) return "string";
                          return big_integers_ && model::is_wide_int(p) ? "bigint" : "number";
                        },
                        [](model::ExternalType e) -> std::string {
                          if (e == model::ExternalType::JsonValue) return "unknown";
                          return e == model::ExternalType::DecimalNumber ? "number" : "string";
                        },
                        [&](const model::TypeExpr::Named& named) -> std::string {
                          imports.schemas.insert(named.name);
                          if (named.args.empty()) return named.name;
                          std::vector<std::string> args;
                          for (const model::TypeExpr& arg : named.args) args.push_back(ts_type(arg, imports));
                          return named.name + "<" + joined(args, ", ") + ">";
                        },
                        [](const model::TypeExpr::Param& param) -> std::string { return param.name; },
                        [&](const model::TypeExpr::Option& option) -> std::string {
                          return ts_type(*option.inner, imports) + " | null";
                        },
                        [&](const model::TypeExpr::List& list) -> std::string {
                          return "ReadonlyArray<" + ts_type(*list.inner, imports) + ">";
                        },
                        [&](const model::TypeExpr::Map& map) -> std::string {
                          return "Readonly<Record<string, " + ts_type(*map.value, imports) + ">>";
                        },
                        [&](const model::TypeExpr::Tuple& tuple) -> std::string {
                          return tuple_type(tuple.elements, imports, true);
                        },
                    },
                    ty.value);
}

namespace {

/// `text` matched literally inside a JavaScript regular expression literal.
std::string regex_escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}/").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

Expr TsLowering::key_schema(const model::TypeExpr& key) const {
  // serde_json writes a non-string key as a string and reads it back only in
  // the form it writes: an integer without sign or leading zeros (a minus
  // for signed types), "true" or "false".
  auto pattern = [&](const std::string& regex) {
    return Expr::raw(fmt::format("{}.check({}(/{}/))", schema_member("String"), schema_member("isPattern"), regex));
  };
  if (const auto* e = std::get_if<model::ExternalType>(&key.value)) return text_schema(*e);
  if (const auto* named = std::get_if<model::TypeExpr::Named>(&key.value)) {
    for (const model::TypeDecl& decl : contract_.types) {
      if (decl.id != named->id) continue;
      if (const auto* newtype = std::get_if<model::TypeShape::Newtype>(&decl.shape.value))
        return key_schema(model::substituted(newtype->inner, decl.type_params, named->args));
      if (const auto* en = std::get_if<model::TypeShape::Enum>(&decl.shape.value)) {
        // A unit variant's key: every name serde writes or reads for it.
        std::vector<std::string> names;
        for (const model::EnumVariant& variant : en->variants) {
          names.push_back(regex_escaped(variant.wire_name));
          if (variant.de_name) names.push_back(regex_escaped(*variant.de_name));
          for (const std::string& alias : variant.aliases) names.push_back(regex_escaped(alias));
        }
        return pattern("^(?:" + joined(names, "|") + ")$");
      }
    }
  }
  const auto* p = std::get_if<model::Primitive>(&key.value);
  if (p == nullptr || *p == model::Primitive::String) return Expr::raw(schema_member("String"));
  if (*p == model::Primitive::Bool) return pattern("^(?:true|false)$");
  return pattern(model::number_range(*p).is_signed ? "^-?(?:0|[1-9][0-9]*)$" : "^(?:0|[1-9][0-9]*)$");
}

Expr TsLowering::text_schema(model::ExternalType e) const {
  // Each pattern takes every spelling the crate's parser takes (in the
  // versions in use, which differ: chrono's got more lenient over time) and
  // refuses what is not that kind of text at all. Where a parser takes more
  // than a pattern can safely describe (calendar ranges, URL hosts), the
  // pattern stays wider: a schema must never refuse what serde accepts.
  constexpr std::string_view kHyphenated = "[0-9A-Fa-f]{8}(?:-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}";
  constexpr std::string_view kDate = R"(\s*[+-]?\d+\s*-\s*\d+\s*-\s*\d+)";
  constexpr std::string_view kTime = R"([\sTt]+\d+\s*:\s*\d+(?:\s*:\s*\d+(?:[.,]\d*)?)?)";
  std::string regex;
  switch (e) {
    case model::ExternalType::Uuid:
      // 32 hex digits, or the hyphenated form bare, braced or as a URN; hex
      // digits in either case.
      regex = fmt::format("^(?:[0-9A-Fa-f]{{32}}|(?:urn:uuid:)?{}|\\{{{}\\}})$", kHyphenated, kHyphenated);
      break;
    case model::ExternalType::DateTimeUtc:
      // RFC 3339 as chrono relaxes it: spaces between the parts, a space for
      // the "T", and "Z", "UTC" or a numeric offset.
      regex = fmt::format(R"(^{}{}\s*(?:[Zz]|[Uu][Tt][Cc]|[+-]\s*\d+(?:\s*:?\s*\d+)?)\s*$)", kDate, kTime);
      break;
    case model::ExternalType::NaiveDateTime:
      regex = fmt::format(R"(^{}{}\s*$)", kDate, kTime);
      break;
    case model::ExternalType::NaiveDate:
      regex = fmt::format(R"(^{}\s*$)", kDate);
      break;
    case model::ExternalType::Decimal:
      // rust_decimal reads a plain or scientific number with optional sign,
      // "_" between digits and either side of the point optional.
      regex = R"(^[+-]?(?=[._]*[0-9])[0-9_]*(?:\.[0-9_]*)?(?:[eE][+-]?[0-9]+)?$)";
      break;
    case model::ExternalType::Url:
      // Only an absolute URL parses without a base: a scheme first, after
      // the control characters and spaces the url crate strips (and the
      // tabs and newlines it removes anywhere).
      regex = R"(^[\x00-\x20]*[A-Za-z][A-Za-z0-9+.\-\t\n\r]*:)";
      break;
    case model::ExternalType::JsonValue:
      return Expr::raw(schema_member("Unknown"));
    case model::ExternalType::DecimalNumber:
      return Expr::raw(schema_member("Number"));
  }
  return Expr::raw(fmt::format("{}.check({}(/{}/))", schema_member("String"), schema_member("isPattern"), regex));
}

Expr TsLowering::number_schema(model::Primitive p) const {
  // serde refuses a fraction or a value outside the Rust type's range, in
  // both directions; the schema refuses what serde refuses. Wider integers
  // than a JavaScript number holds exactly must be safe integers: a larger
  // one has already been rounded by JSON.parse, so failing to decode is the
  // only answer that loses nothing silently.
  const model::NumberRange range = model::number_range(p);
  if (range.is_float || range.bits == 0) return Expr::raw(schema_member("Number"));
  if (big_integers_ && model::is_wide_int(p)) {
    // The bounds as bigint literals: 2^63, 2^64 and 2^128 are past what a
    // 64-bit integer computes.
    std::string_view minimum = "0", maximum;
    switch (range.bits) {
      case 64:
        if (range.is_signed) minimum = "-9223372036854775808";
        maximum = range.is_signed ? "9223372036854775807" : "18446744073709551615";
        break;
      default:
        if (range.is_signed) minimum = "-170141183460469231731687303715884105728";
        maximum = range.is_signed ? "170141183460469231731687303715884105727" : "340282366920938463463374607431768211455";
        break;
    }
    return Expr::call(runtime_.local("bigInteger"),
                      exprs(Expr::raw(std::string(minimum) + "n"), Expr::raw(std::string(maximum) + "n")));
  }
  if (range.bits <= 32) {
    const int64_t minimum = range.is_signed ? -(int64_t{1} << (range.bits - 1)) : 0;
    const int64_t maximum = (int64_t{1} << (range.is_signed ? range.bits - 1 : range.bits)) - 1;
    return Expr::raw(fmt::format("{}.check({}({{ minimum: {}, maximum: {} }}))", schema_member("Int"),
                                 schema_member("isBetween"), minimum, maximum));
  }
  if (range.is_signed) return Expr::raw(schema_member("Int"));
  return Expr::raw(fmt::format("{}.check({}(0))", schema_member("Int"), schema_member("isGreaterThanOrEqualTo")));
}

Expr TsLowering::schema_expr(const model::TypeExpr& ty) {
  return std::visit(Overloaded{
                        [&](model::Primitive p) -> Expr {
                          if (p == model::Primitive::Bool) return Expr::raw(schema_member("Boolean"));
                          if (p == model::Primitive::String) return Expr::raw(schema_member("String"));
                          return number_schema(p);
                        },
                        [&](model::ExternalType e) -> Expr { return text_schema(e); },
                        [&](const model::TypeExpr::Named& named) -> Expr {
                          // A generic type's schema is a function of one schema
                          // per type argument.
                          auto reference = [&] {
                            if (named.args.empty()) return Expr::raw(named.name);
                            std::vector<Expr> args;
                            for (const model::TypeExpr& arg : named.args) args.push_back(schema_expr(arg));
                            return Expr::call(named.name, std::move(args));
                          };
                          if (auto at = type_position_.find(named.id.str());
                              at != type_position_.end() && at->second >= emitting_) {
                            // Recursion: the constant is not defined yet here. The
                            // explicit type is what TypeScript needs to type a
                            // constant that refers to itself; the encoded side is
                            // left open, as renamed keys and literals make it
                            // differ from the type.
                            EndpointImports scratch;
                            return Expr::call(schema_member("suspend"),
                                              exprs(Expr::arrow({}, reference(),
                                                                schema_member("Codec") + "<" +
                                                                    ts_type(model::TypeExpr{named}, scratch) +
                                                                    ", unknown>")));
                          }
                          for (const model::ErrorDecl& error : contract_.errors) {
                            if (error.id == named.id) {
                              diagnostics_.push_back(model::Diagnostic::error(
                                  "error-as-type", "API error `" + named.name +
                                                       "` is used as a field type; declare a separate Api enum instead"));
                              break;
                            }
                          }
                          return reference();
                        },
                        [](const model::TypeExpr::Param& param) -> Expr { return Expr::raw(param.name); },
                        [&](const model::TypeExpr::Option& option) -> Expr {
                          return Expr::call(schema_member("NullOr"), exprs(schema_expr(*option.inner)));
                        },
                        [&](const model::TypeExpr::List& list) -> Expr {
                          return Expr::call(schema_member("Array"), exprs(schema_expr(*list.inner)));
                        },
                        [&](const model::TypeExpr::Map& map) -> Expr {
                          return Expr::call(schema_member("Record"),
                                            exprs(key_schema(*map.key), schema_expr(*map.value)));
                        },
                        [&](const model::TypeExpr::Tuple& tuple) -> Expr {
                          return tuple_schema(tuple.elements, true);
                        },
                    },
                    ty.value);
}

std::string TsLowering::tuple_type(const std::vector<model::TypeExpr>& elements, EndpointImports& imports,
                                   bool empty_is_null) const {
  if (elements.empty()) return empty_is_null ? "null" : "readonly []";
  std::string out = "readonly [";
  for (size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) out += ", ";
    out += ts_type(elements[i], imports);
  }
  return out + "]";
}

Expr TsLowering::tuple_schema(const std::vector<model::TypeExpr>& elements, bool empty_is_null) {
  if (elements.empty() && empty_is_null) return Expr::raw(schema_member("Null"));
  std::vector<Expr> schemas;
  for (const model::TypeExpr& element : elements) schemas.push_back(schema_expr(element));
  return Expr::call(schema_member("Tuple"), exprs(Expr::array(std::move(schemas))));
}

bool TsLowering::needs_big_integer(const model::TypeExpr& ty) const {
  if (!big_integers_) return false;
  if (const auto* p = std::get_if<model::Primitive>(&ty.value)) return model::is_wide_int(*p);
  // A key stays a string, its pattern the same in either case.
  if (const auto* map = std::get_if<model::TypeExpr::Map>(&ty.value)) return needs_big_integer(*map->value);
  bool found = false;
  model::for_each_child(ty, [&](const model::TypeExpr& child) { found = found || needs_big_integer(child); });
  return found;
}

bool TsLowering::types_need_big_integer() const {
  bool found = false;
  for (const model::TypeDecl& decl : contract_.types) {
    model::for_each_shape_type(decl.shape, [&](const model::TypeExpr& ty) { found = found || needs_big_integer(ty); });
  }
  return found;
}

bool TsLowering::errors_need_big_integer() const {
  for (const model::ErrorDecl& error : contract_.errors)
    for (const model::ErrorVariant& variant : error.variants)
      for (const model::Field& field : variant.fields)
        if (needs_big_integer(field.ty)) return true;
  return false;
}

Expr TsLowering::schema_expr_imported(const model::TypeExpr& ty, EndpointImports& imports) {
  if (needs_big_integer(ty)) imports.runtime_values.insert("bigInteger");
  NameSet names;
  collect_named(ty, names);
  imports.schemas.insert(names.begin(), names.end());
  if (!std::holds_alternative<model::TypeExpr::Named>(ty.value)) imports.compat.insert("Schema");
  return schema_expr(ty);
}

std::vector<const model::TypeDecl*> TsLowering::topo_sorted_types() {
  enum class State { Visiting, Done };
  std::unordered_map<std::string_view, const model::TypeDecl*> by_id;
  for (const model::TypeDecl& decl : contract_.types) by_id.emplace(decl.id.str(), &decl);
  std::unordered_map<const model::TypeDecl*, State> state;
  std::vector<const model::TypeDecl*> order;

  auto references = [](const model::TypeDecl& decl) {
    std::vector<const model::TypeExpr::Named*> refs;
    model::for_each_shape_type(decl.shape, [&](const model::TypeExpr& ty) { named_refs(ty, refs); });
    return refs;
  };

  // Depth-first; contract types are few and shallow enough that recursion
  // depth is bounded by the longest dependency chain. A declaration reached
  // again while it is being visited lies on a cycle and is simply passed:
  // it comes after the ones that refer back to it.
  auto visit = [&](auto& self, const model::TypeDecl& decl) -> void {
    if (state.count(&decl)) return;
    state.emplace(&decl, State::Visiting);
    for (const auto* ref : references(decl)) {
      auto target = by_id.find(ref->id.str());
      if (target != by_id.end()) self(self, *target->second);
    }
    state[&decl] = State::Done;
    order.push_back(&decl);
  };
  for (const auto& decl : contract_.types) visit(visit, decl);
  type_position_.clear();
  for (size_t i = 0; i < order.size(); ++i) type_position_.emplace(order[i]->id.str(), i);
  return order;
}

namespace {

/// Sets the position of the type being emitted for as long as it lives.
class Emitting {
 public:
  Emitting(size_t& slot, size_t position) : slot_(slot), saved_(slot) { slot_ = position; }
  ~Emitting() { slot_ = saved_; }
  Emitting(const Emitting&) = delete;
  Emitting& operator=(const Emitting&) = delete;

 private:
  size_t& slot_;
  size_t saved_;
};

}  // namespace

InterfaceField interface_field(const TsLowering& lowering, const model::Field& field) {
  EndpointImports scratch;
  std::string ty = lowering.ts_type(field.ty, scratch);
  if (is_nullable(field.optionality)) ty += " | null";
  return InterfaceField{object_key(field.wire_name), std::move(ty), field.docs, mark(field.id, MarkKind::Field),
                        is_optional(field.optionality)};
}

ObjectEntry object_entry(TsLowering& lowering, const model::Field& field) {
  Expr value = lowering.schema_expr(field.ty);
  if (is_nullable(field.optionality)) {
    value = Expr::call(lowering.schema_member("NullOr"), exprs(std::move(value)));
  }
  if (is_optional(field.optionality)) {
    value = Expr::call(lowering.schema_member("optionalKey"), exprs(std::move(value)));
  }
  return ObjectEntry{object_key(field.wire_name), mark(field.id, MarkKind::FieldKey), std::move(value)};
}

std::vector<InterfaceField> interface_fields(const TsLowering& lowering, const std::vector<model::Field>& fields) {
  std::vector<InterfaceField> result;
  for (const auto& field : fields) result.push_back(interface_field(lowering, field));
  return result;
}

std::vector<ObjectEntry> object_entries(TsLowering& lowering, const std::vector<model::Field>& fields) {
  std::vector<ObjectEntry> result;
  for (const auto& field : fields) result.push_back(object_entry(lowering, field));
  return result;
}

Expr TsLowering::send_renamed(Expr schema, const std::vector<std::pair<std::string, std::string>>& renames) {
  if (renames.empty()) return schema;
  std::vector<ObjectEntry> keys;
  for (const auto& [from, to] : renames) keys.push_back(ObjectEntry{object_key(from), std::nullopt, Expr::str(to)});
  return Expr::call(runtime_.local("renameOnSend"), exprs(std::move(schema), Expr::object(std::move(keys))));
}

std::vector<std::pair<std::string, std::string>> field_renames(const std::vector<model::Field>& fields) {
  std::vector<std::pair<std::string, std::string>> renames;
  for (const auto& field : fields) {
    if (field.de_name) renames.emplace_back(field.wire_name, *field.de_name);
  }
  return renames;
}

Expr TsLowering::refusing_unknown_keys(Expr schema) {
  std::vector<ObjectEntry> excess;
  excess.push_back(ObjectEntry{"onExcessProperty", std::nullopt, Expr::str("error")});
  std::vector<ObjectEntry> options;
  options.push_back(ObjectEntry{"parseOptions", std::nullopt, Expr::object(std::move(excess))});
  return Expr::call_expr(Expr::member(std::move(schema), "annotate"), exprs(Expr::object(std::move(options))));
}

Expr TsLowering::fields_struct(const std::vector<model::Field>& fields, bool deny_unknown_fields,
                                const std::optional<model::TypeExpr>& rest) {
  Expr schema = Expr::call(schema_member("Struct"), exprs(Expr::object(object_entries(*this, fields))));
  if (rest) {
    Expr record = Expr::call(schema_member("Record"), exprs(Expr::raw(schema_member("String")), schema_expr(*rest)));
    schema = Expr::call(schema_member("StructWithRest"), exprs(std::move(schema), Expr::array(exprs(std::move(record)))));
  }
  if (deny_unknown_fields) schema = refusing_unknown_keys(std::move(schema));
  return send_renamed(std::move(schema), field_renames(fields));
}

std::string joined(const std::vector<std::string>& names, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += separator;
    out += names[i];
  }
  return out;
}


Item TsLowering::schema_item(const model::TypeDecl& decl, Expr schema) {
  if (decl.type_params.empty()) {
    return Item{Item::Const{decl.ts_name, std::nullopt, mark(decl.id, MarkKind::Type), std::move(schema), false}};
  }
  // The declared return type is the interface of the same name: TypeScript
  // cannot itself tell that a struct schema over type parameters decodes to
  // it, and callers (and a recursive reference) need that type.
  const std::string codec = schema_member("Codec");
  std::vector<std::pair<std::string, std::string>> params;
  for (const std::string& param : decl.type_params) params.emplace_back(param, codec + "<" + param + ", unknown>");
  return Item{Item::Function{decl.ts_name, std::move(params),
                             codec + "<" + decl.ts_name + "<" + joined(decl.type_params, ", ") + ">, unknown>",
                             std::nullopt, mark(decl.id, MarkKind::Type), std::move(schema), "", decl.type_params}};
}

void TsLowering::type_items(const model::TypeDecl& decl, std::vector<Item>& items) {
  auto position = type_position_.find(decl.id.str());
  Emitting emitting(emitting_, position == type_position_.end() ? kAllDefined : position->second);
  items.push_back(Item::blank());
  std::visit(
      Overloaded{
          [&](const model::TypeShape::Struct& s) {
            std::vector<InterfaceField> fields = interface_fields(*this, s.fields);
            if (s.rest) {
              // A flattened map: every key no field names. Only a map of
              // any JSON value is flattened, so the index signature takes
              // the named fields' values too, as TypeScript requires.
              EndpointImports scratch;
              fields.push_back(InterfaceField{"[key: string]", ts_type(*s.rest, scratch), std::nullopt, std::nullopt,
                                              false});
            }
            items.push_back(Item{Item::Interface{decl.ts_name, std::move(fields), decl.docs,
                                                 mark(decl.id, MarkKind::Type), decl.type_params}});
            items.push_back(schema_item(decl, fields_struct(s.fields, s.deny_unknown_fields, s.rest)));
          },
          [&](const model::TypeShape::Enum& e) { enum_items(decl, e, items); },
          [&](const model::TypeShape::Newtype& n) {
            EndpointImports scratch;
            items.push_back(Item{Item::TypeAlias{decl.ts_name, ts_type(n.inner, scratch), decl.docs,
                                                 mark(decl.id, MarkKind::Type), decl.type_params}});
            items.push_back(schema_item(decl, schema_expr(n.inner)));
          },
          [&](const model::TypeShape::Tuple& t) {
            EndpointImports scratch;
            items.push_back(Item{Item::TypeAlias{decl.ts_name, tuple_type(t.elements, scratch, false), decl.docs,
                                                 mark(decl.id, MarkKind::Type), decl.type_params}});
            items.push_back(schema_item(decl, tuple_schema(t.elements, false)));
          },
      },
      decl.shape.value);
}

void TsLowering::error_items(const model::ErrorDecl& decl, std::vector<Item>& items) {
  std::vector<std::string> tags;
  for (const auto& variant : decl.variants) {
    items.push_back(Item::blank());
    Expr factory = Expr::call_expr(Expr::raw(schema_member("TaggedErrorClass<") + variant.tag + ">"), exprs());
    Expr extends = Expr::call_expr(std::move(factory),
                                   exprs(Expr::str(variant.tag), Expr::object(object_entries(*this, variant.fields))));
    items.push_back(
        Item{Item::Class{variant.tag, variant.docs, mark(variant.id, MarkKind::ErrorVariant), std::move(extends)}});
    tags.push_back(variant.tag);
  }
  items.push_back(Item::blank());
  // An error without variants can never be decoded; "never" and a decoder
  // without cases keep the file valid.
  std::string alias = tags.empty() ? "never" : joined(tags, " | ");
  items.push_back(Item{Item::TypeAlias{decl.ts_name, std::move(alias), decl.docs, mark(decl.id, MarkKind::Error)}});
  std::vector<Expr> members;
  for (const auto& tag : tags) members.push_back(Expr::raw(tag));
  items.push_back(Item{Item::Const{decl.ts_name, std::nullopt, mark(decl.id, MarkKind::Error),
                                   Expr::call(schema_member("Union"), exprs(Expr::array(std::move(members)))),
                                   false}});

  std::vector<uint16_t> statuses;
  for (const auto& variant : decl.variants) statuses.push_back(variant.status);
  std::sort(statuses.begin(), statuses.end());
  statuses.erase(std::unique(statuses.begin(), statuses.end()), statuses.end());
  std::vector<std::string> cases;
  for (auto status : statuses) cases.push_back("    case " + std::to_string(status) + ":");
  const std::string& name = decl.ts_name;
  std::string decode_cases;
  if (!cases.empty()) {
    decode_cases =
        joined(cases, "\n") + "\n      return " + runtime_.local("decodeWithSchema") + "(input, " + name + ")\n";
  }
  items.push_back(Item{Item::Raw{"export const decode" + name + " = (\n  status: number,\n  input: unknown,\n): " +
                                 runtime_member("Effect", "Effect<") + name + ", " + runtime_.local("ApiClientError") +
                                 "> | undefined => {\n  switch (status) {\n" + decode_cases +
                                 "    default:\n      return undefined\n  }\n}"}});
}

}  // namespace vantrel::engine::gen
