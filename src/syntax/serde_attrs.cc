// Reading `#[serde(...)]` entries and checking them against the position they
// stand in. The messages say why an entry cannot be represented, so that the
// user can change the Rust type rather than guess.
#include "syntax/serde_attrs.h"

#include <fmt/format.h>

#include <utility>

namespace vantrel::syntax {
namespace {

using rustsyn::TokenCursor;
using Status = base::Result<base::Unit, SynError>;

// Reported when a name inside the parenthesised `rename`/`rename_all`/`rename_all_fields` form is
// neither `serialize` nor `deserialize`; the error points at that name.
constexpr std::string_view kRenameSplitKey = "expected `serialize` or `deserialize`";
// Each of these label suffixes begins with a space because `fail_labeled` joins label and suffix
// with no separator, so "Api" plus this gives "Api supports serde flatten only on named fields".
constexpr std::string_view kFlattenOnlyOnFields = " supports serde flatten only on named fields";
constexpr std::string_view kSkipOnlyOnFields = " supports serde skip attributes only on fields";
// A format string with one `{}`, filled by `FieldWireShape::from_type` with the key that leaves
// the field out, either `skip_serializing` or `skip_serializing_if = "<path>"`.
constexpr std::string_view kLeftOutButRequired =
    "serde leaves this field out when writing ({}) but requires it when reading, so no client could send back what "
    "it receives; add #[serde(default)] to the field or the struct";
// Used for `serialize_with`, `deserialize_with` and `with`; a custom function can write any JSON,
// so no schema can be derived from the field's type.
constexpr std::string_view kCustomWith =
    "custom serde serializers are not supported by vantrel unless an explicit API wire-shape override is added; "
    "use a representable API DTO or newtype instead";
// The answer for every key `parse_entry` does not recognise, and for any path key longer than one
// segment.
constexpr std::string_view kUnsupported = "unsupported serde attribute for vantrel API types";

// Copies the message into an owned string, since callers pass views of constants and temporaries.
SynError error(std::string_view message, Range range) { return SynError{std::string(message), range}; }

Status fail(std::string_view message, Range range) { return base::err(error(message, range)); }

// The label is prepended directly, so `rest` must supply its own leading space.
Status fail_labeled(std::string_view label, std::string_view rest, Range at) {
  return base::err(SynError{std::string(label) + std::string(rest), at});
}

/// The range of the entry that starts at token `first`: up to the last token
/// before the next top-level comma.
Range entry_range(const TokenCursor& cursor, size_t first) {
  // `tokens()` is the list at this cursor's nesting level, so a parenthesised group counts as one
  // token and its inner commas are not seen here.
  const auto& tokens = cursor.tokens();
  Range range = tokens[first].range;
  // For `rename(serialize = "a", deserialize = "b")` the range covers `rename` and the whole
  // group, and stops at the comma after it. `first` must index a token, which holds because the
  // caller only parses an entry when the cursor is not at its end.
  for (size_t i = first + 1; i < tokens.size() && !tokens[i].is_punct(","); ++i) range = range.cover(tokens[i].range);
  return range;
}

/// A string literal value: the literal's text unescaped and its range.
struct StrValue {
  // The unescaped text, so escape sequences in the Rust literal are already resolved.
  std::string value;
  Range range;
};

/// `= "..."` after an entry's key.
base::Result<StrValue, SynError> parse_str_value(TokenCursor& cursor) {
  // The `=` is required; its absence is reported by the cursor at the current token.
  if (auto eq = cursor.expect_punct("="); !eq.ok()) return base::err(std::move(eq.error()));
  const rustsyn::Token* t = cursor.peek();
  // `peek` gives null at the end of the list and `lit()` gives nothing for a token that is not a
  // literal; both cases take the same error path as a literal of another kind, such as an integer.
  std::optional<rustsyn::Lit> lit = t ? t->lit() : std::nullopt;
  if (!lit || lit->kind() != rustsyn::LitKind::Str) return base::err(cursor.error_here("expected string literal"));
  // The token is consumed only after the checks, so the error above points at the offending token
  // and not past it.
  cursor.next();
  auto value = lit->string_value();
  // Unescaping can fail on its own, so its error is passed on unchanged.
  if (!value.ok()) return base::err(std::move(value.error()));
  return StrValue{std::move(*value), lit->range()};
}

/// Reads a `= "..."` value into `slot`.
Status set_str(TokenCursor& cursor, std::optional<std::string>& slot) {
  auto value = parse_str_value(cursor);
  if (!value.ok()) return base::err(std::move(value.error()));
  // Assigning overwrites, so with two `tag = ...` entries the later value wins, as the header
  // promises.
  slot = std::move(value->value);
  return base::Unit{};
}

/// Reads a `= "rule"` value into `slot`.
Status set_rule(TokenCursor& cursor, std::optional<RenameRule>& slot) {
  auto value = parse_str_value(cursor);
  if (!value.ok()) return base::err(std::move(value.error()));
  // The literal's range is passed so that an unknown rule name is reported at the string itself.
  auto rule = parse_rename_rule(value->value, value->range);
  if (!rule.ok()) return base::err(std::move(rule.error()));
  slot = *rule;
  return base::Unit{};
}

/// The `(serialize = "...", deserialize = "...")` form of `rename`,
/// `rename_all` and `rename_all_fields`: each side read by `set` into its
/// own slot; either may be missing, as serde allows.
template <class Slot, class Set>
Status set_split(TokenCursor& cursor, Slot& serialize, Slot& deserialize, Set set) {
  // The split form must be a parenthesised group; `expect_group` consumes it and returns a cursor
  // over its contents.
  auto group = cursor.expect_group(rustsyn::Delimiter::Paren);
  if (!group.ok()) return base::err(std::move(group.error()));
  TokenCursor inner = std::move(*group);
  while (!inner.at_end()) {
    auto side = inner.expect_ident();
    if (!side.ok()) return base::err(std::move(side.error()));
    // Naming the same side twice overwrites the first value. A side that is never named keeps
    // whatever an earlier attribute put in its slot.
    Slot* slot = side->text == "serialize" ? &serialize : side->text == "deserialize" ? &deserialize : nullptr;
    if (!slot) return fail(kRenameSplitKey, side->range);
    // `set` consumes the side's `= "..."` and stores it.
    if (Status status = set(inner, *slot); !status.ok()) return status;
    // After each value comes either the end or a comma, so `(serialize = "a",)` is accepted: the
    // comma is consumed, and the loop then stops at the end.
    if (inner.at_end()) break;
    if (auto comma = inner.expect_punct(","); !comma.ok()) return base::err(std::move(comma.error()));
  }
  // Empty parentheses, `rename()`, also succeed and change nothing.
  return base::Unit{};
}

// This decides between the split form `rename(...)` and the plain `rename = "..."`. At the end of
// the list it returns false, and the plain path then fails when it expects `=`.
bool at_group(const TokenCursor& cursor) {
  const rustsyn::Token* t = cursor.peek();
  return t && t->kind == rustsyn::TokenKind::Group;
}

/// One entry `key` or `key = "value"`, applied to `out`.
Status parse_entry(TokenCursor& cursor, SerdeAttrs& out) {
  // The index is taken before the key is consumed, so that `entry_range` starts at the key.
  size_t first = cursor.position_index();
  auto path = cursor.parse_path();
  if (!path.ok()) return base::err(std::move(path.error()));
  // Only a bare single identifier becomes a key. `::rename` and `a::b` get an empty key, which
  // matches no branch and ends in `kUnsupported`.
  std::string_view key = (!path->leading_colon && path->segments.size() == 1) ? path->segments[0].text : "";
  // Computed once, before the value is parsed, and used only for the two final refusals.
  Range entry = entry_range(cursor, first);

  if (key == "rename") {
    // The split form returns at once; `rename` and `rename_de` are each set only if their side was
    // named.
    if (at_group(cursor)) return set_split(cursor, out.rename, out.rename_de, set_str);
    if (Status status = set_str(cursor, out.rename); !status.ok()) return status;
    // The plain form gives reading the same name as writing, so a later plain `rename` overrides
    // an earlier split one on both sides.
    out.rename_de = out.rename;
    return base::Unit{};
  }
  if (key == "rename_all" || key == "rename_all_fields") {
    bool fields = key == "rename_all_fields";
    // References to the member pair let one body serve both keys, e.g. `rename_all_fields =
    // "camelCase"` fills `rename_all_fields` and then `rename_all_fields_de`.
    auto& serialize = fields ? out.rename_all_fields : out.rename_all;
    auto& deserialize = fields ? out.rename_all_fields_de : out.rename_all_de;
    if (at_group(cursor)) return set_split(cursor, serialize, deserialize, set_rule);
    if (Status status = set_rule(cursor, serialize); !status.ok()) return status;
    // The same plain-form rule as `rename`: one rule for both directions.
    deserialize = serialize;
    return base::Unit{};
  }
  if (key == "tag") return set_str(cursor, out.tag);
  if (key == "content") return set_str(cursor, out.content);
  // Keys that are a word alone, each setting one flag.
  static constexpr std::pair<std::string_view, bool SerdeAttrs::*> kWordKeys[] = {
      {"skip", &SerdeAttrs::skip},
      {"skip_serializing", &SerdeAttrs::skip_serializing},
      {"skip_deserializing", &SerdeAttrs::skip_deserializing},
      {"transparent", &SerdeAttrs::transparent},
      {"deny_unknown_fields", &SerdeAttrs::deny_unknown_fields},
      {"untagged", &SerdeAttrs::untagged},
      {"flatten", &SerdeAttrs::flatten},
  };
  // Setting a flag twice is harmless. Nothing after the word is consumed, so `skip = true` leaves
  // `=` for the caller, whose comma check then fails there.
  for (const auto& [word, flag] : kWordKeys) {
    if (key == word) {
      out.*flag = true;
      return base::Unit{};
    }
  }
  // `use_default` is set before the optional value is looked at, so both `default` and `default =
  // "path"` mark the field.
  if (key == "default") {
    out.use_default = true;
    // `peek_punct` only looks at the token, so a bare `default` followed by a comma leaves the
    // comma for the caller.
    if (!cursor.peek_punct("=")) return base::Unit{};
    auto ignored = parse_str_value(cursor);  // the default function is not part of the wire shape
    if (!ignored.ok()) return base::err(std::move(ignored.error()));
    return base::Unit{};
  }
  if (key == "alias") {
    auto value = parse_str_value(cursor);
    if (!value.ok()) return base::err(std::move(value.error()));
    // Aliases accumulate across entries and attributes, in order, with duplicates kept.
    out.aliases.push_back(std::move(value->value));
    return base::Unit{};
  }
  if (key == "skip_serializing_if") {
    auto value = parse_str_value(cursor);
    if (!value.ok()) return base::err(std::move(value.error()));
    // Only the predicate's path text is kept; later code uses its presence and quotes it in the
    // read/write error.
    out.skip_serializing_if = std::move(value->value);
    return base::Unit{};
  }
  if (key == "serialize_with" || key == "deserialize_with" || key == "with") return fail(kCustomWith, entry);
  return fail(kUnsupported, entry);
}

/// The arguments of one `#[serde(...)]`, which must be in list form.
Status parse_serde_attribute(const rustsyn::Attribute& attr, SerdeAttrs& out) {
  // `#[serde]` with no arguments is refused at the attribute's path.
  if (attr.style() == rustsyn::AttrStyle::Word) {
    return fail("expected attribute arguments in parentheses: #[serde(...)]", attr.path().range);
  }
  if (attr.style() == rustsyn::AttrStyle::NameValue) {
    // For `#[serde = "x"]` the error points at the `=` if the syntax node has one, and otherwise
    // at the whole attribute.
    rustsyn::Node eq = attr.node().first_named_child().token("=");
    return fail("expected parentheses: #[serde(...)]", eq ? eq.range() : attr.range());
  }
  TokenCursor cursor = attr.args();
  // The same separator rule as the split form: entries are separated by commas, a trailing comma
  // is allowed, and `#[serde()]` changes nothing.
  while (!cursor.at_end()) {
    // The first failing entry stops the parse; the partly filled `out` is then dropped by
    // `from_attrs`.
    if (Status entry = parse_entry(cursor, out); !entry.ok()) return entry;
    if (cursor.at_end()) break;
    if (auto comma = cursor.expect_punct(","); !comma.ok()) return base::err(std::move(comma.error()));
  }
  return base::Unit{};
}

}  // namespace

base::Result<SerdeAttrs, SynError> SerdeAttrs::from_attrs(const std::vector<rustsyn::Attribute>& attrs) {
  // One `SerdeAttrs` collects entries from every serde attribute of the item, so `#[serde(rename =
  // "a")] #[serde(skip)]` gives the same result as a single combined attribute.
  SerdeAttrs out;
  for (const rustsyn::Attribute& attr : attrs) {
    // Doc comments and attributes with any other path are passed over without being parsed.
    if (attr.is_doc_comment() || !attr.path_is("serde")) continue;
    if (Status status = parse_serde_attribute(attr, out); !status.ok()) return base::err(std::move(status.error()));
  }
  return out;
}

// The checks run in a fixed order and the first one that fails is reported, so a field with both
// `tag` and `untagged` gets the `tag` message. `rename`, `alias`, `default` and the skip keys pass
// unless `flatten` is also set.
Status validate_field(const SerdeAttrs& a, std::string_view label, Range at) {
  if (a.tag) return fail_labeled(label, " fields cannot use serde tag", at);
  if (a.has_rename_all() || a.has_rename_all_fields()) {
    return fail_labeled(label, " fields cannot use serde rename_all attributes", at);
  }
  if (a.content) return fail_labeled(label, " fields cannot use serde content", at);
  if (a.untagged) return fail_labeled(label, " fields cannot use serde untagged", at);
  if (a.transparent) return fail_labeled(label, " fields cannot use serde transparent", at);
  if (a.deny_unknown_fields) return fail_labeled(label, " fields cannot use serde deny_unknown_fields", at);
  // `has_skip` covers `skip_serializing_if` as well, so a flattened field with that predicate is
  // refused too.
  if (a.flatten && (a.rename || a.rename_de || !a.aliases.empty() || a.use_default || a.has_skip())) {
    // The keys are the flattened value's own; a name, a default or a skip
    // of the field as a whole has no key to apply to.
    return fail_labeled(label, " fields cannot combine serde flatten with rename, alias, default or skip", at);
  }
  return base::Unit{};
}

// Variants may keep `rename`, `alias` and `rename_all`, since none of these are checked here.
Status validate_enum_variant(const SerdeAttrs& a, std::string_view label, Range at) {
  if (a.has_skip()) return fail_labeled(label, kSkipOnlyOnFields, at);
  if (a.flatten) return fail_labeled(label, kFlattenOnlyOnFields, at);
  // A `tag` or `content` given on a variant is refused with a message pointing to the enum itself.
  if (a.tag) return fail_labeled(label, " supports serde tag only on enum containers", at);
  if (a.content) return fail_labeled(label, " supports serde content only on enum containers", at);
  if (a.untagged) {
    // serde 1.0.181 and later can leave single variants untagged; their JSON
    // then depends on the order serde tries the others, so it is refused.
    return fail_labeled(label, " supports serde untagged only on enum containers", at);
  }
  if (a.has_rename_all_fields()) {
    return fail_labeled(label, " supports serde rename_all_fields only on enum containers", at);
  }
  if (a.use_default) return fail_labeled(label, " supports serde default only on fields", at);
  if (a.transparent) return fail_labeled(label, " enum variants cannot use serde transparent", at);
  if (a.deny_unknown_fields) return fail_labeled(label, " enum variants cannot use serde deny_unknown_fields", at);
  return base::Unit{};
}

// Used for the enums labelled "ApiError"; `rename_all` and `rename_all_fields` are not checked and
// pass.
Status validate_enum_container(const SerdeAttrs& a, std::string_view label, Range at) {
  if (a.has_skip()) return fail_labeled(label, kSkipOnlyOnFields, at);
  if (a.flatten) return fail_labeled(label, kFlattenOnlyOnFields, at);
  if (a.transparent) return fail_labeled(label, " enums cannot use serde transparent", at);
  if (a.use_default) return fail_labeled(label, " supports serde default only on fields", at);
  if (a.deny_unknown_fields) {
    return fail_labeled(label,
                        " enums cannot use serde deny_unknown_fields; put it on payload DTOs with generated struct "
                        "shapes instead",
                        at);
  }
  // Checked before the tag checks, so even `tag = "_tag", content = "c"` is refused: only internal
  // tagging passes.
  if (a.content || a.untagged) {
    return fail_labeled(label,
                        " enums must be internally tagged with #[serde(tag = \"_tag\")]: the server library writes "
                        "errors that way and clients tell them apart by _tag",
                        at);
  }
  if (!a.tag) {
    return fail_labeled(label,
                        " enums must use #[serde(tag = \"_tag\")] so Rust JSON and generated TypeScript schemas "
                        "share the same discriminator",
                        at);
  }
  // An exact comparison, so `tag = "kind"` or `tag = "_TAG"` fails, and the found value is quoted
  // in the message.
  if (*a.tag != "_tag") {
    return fail_labeled(label,
                        " enums support only #[serde(tag = \"_tag\")] because generated TypeScript schemas use _tag "
                        "discriminators; found tag `" +
                            *a.tag + "`",
                        at);
  }
  return base::Unit{};
}

// The label is fixed to "Api". All four serde enum shapes pass: none, `tag` alone, `tag` with
// `content`, and `untagged`.
Status validate_api_enum_container(const SerdeAttrs& a, Range at) {
  if (a.has_skip()) return fail_labeled("Api", kSkipOnlyOnFields, at);
  if (a.flatten) return fail_labeled("Api", kFlattenOnlyOnFields, at);
  if (a.transparent) return fail_labeled("Api", " enums cannot use serde transparent", at);
  if (a.use_default) return fail_labeled("Api", " supports serde default only on fields", at);
  if (a.deny_unknown_fields) {
    return fail_labeled("Api",
                        " enums cannot use serde deny_unknown_fields; put it on payload DTOs with generated struct "
                        "shapes instead",
                        at);
  }
  // E.g. `untagged, content = "c"` stops here, before the content-without-tag check below could
  // report it.
  if (a.untagged && (a.tag || a.content)) {
    return fail_labeled("Api", " enums cannot be both untagged and tagged; serde refuses that combination", at);
  }
  if (a.content && !a.tag) {
    return fail_labeled("Api", " enums with serde content also need serde tag; serde refuses content alone", at);
  }
  return base::Unit{};
}

// `rename`, `rename_all`, `default`, `transparent`, `alias` and `deny_unknown_fields` are not
// checked and pass on structs.
Status validate_struct_container(const SerdeAttrs& a, std::string_view label, Range at) {
  if (a.has_skip()) return fail_labeled(label, kSkipOnlyOnFields, at);
  if (a.flatten) return fail_labeled(label, kFlattenOnlyOnFields, at);
  if (a.tag) return fail_labeled(label, " supports serde tag only on enums", at);
  if (a.content) return fail_labeled(label, " supports serde content only on enums", at);
  if (a.untagged) return fail_labeled(label, " supports serde untagged only on enums", at);
  if (a.has_rename_all_fields()) {
    return fail_labeled(label, " supports serde rename_all_fields only on enum containers with struct variants", at);
  }
  return base::Unit{};
}

// `rename`, `alias` and `transparent` are not checked and pass on newtypes.
Status validate_newtype_container(const SerdeAttrs& a, std::string_view label, Range at) {
  if (a.has_skip()) return fail_labeled(label, kSkipOnlyOnFields, at);
  if (a.flatten) return fail_labeled(label, kFlattenOnlyOnFields, at);
  if (a.tag) return fail_labeled(label, " supports serde tag only on enums", at);
  if (a.content) return fail_labeled(label, " supports serde content only on enums", at);
  if (a.untagged) return fail_labeled(label, " supports serde untagged only on enums", at);
  if (a.use_default) return fail_labeled(label, " supports serde default only on fields", at);
  if (a.has_rename_all() || a.has_rename_all_fields()) {
    return fail_labeled(label, " newtypes cannot use serde rename_all attributes", at);
  }
  if (a.deny_unknown_fields) {
    return fail_labeled(label, " newtypes cannot use serde deny_unknown_fields because their wire shape is the inner value",
                        at);
  }
  return base::Unit{};
}

Status validate_transparent_field(const SerdeAttrs& a, std::string_view label, Range at) {
  // Every member of `SerdeAttrs` is listed, so any serde entry at all on the field refuses it.
  bool anything = a.rename || a.rename_de || a.tag || a.content || a.untagged || a.has_rename_all() ||
                  a.has_rename_all_fields() || a.transparent ||
                  a.deny_unknown_fields || a.use_default || a.has_skip() || !a.aliases.empty() || a.flatten;
  if (anything) {
    return fail_labeled(label,
                        " serde transparent fields must not carry serde field-shape attributes because the exported "
                        "wire shape is the inner value",
                        at);
  }
  return base::Unit{};
}

std::optional<rustsyn::Type> option_inner_type(const rustsyn::Type& ty) {
  // Only path types qualify; references, tuples and the like give nothing.
  if (ty.kind() != rustsyn::TypeKind::Path) return std::nullopt;
  std::optional<rustsyn::TypePath> path = ty.path();
  // Only the last segment is compared, so `std::option::Option<T>` and a user type named `Option`
  // are treated alike; a bare `Option` with no angle arguments gives nothing.
  if (!path || !path->last() || path->last()->ident.text != "Option" || !path->last()->has_angle_args()) {
    return std::nullopt;
  }
  std::vector<rustsyn::GenericArg> args = path->last()->generic_args();
  // Exactly one argument, and it must be a type: `Option<A, B>` or an argument of another kind
  // gives nothing.
  if (args.size() != 1 || args[0].kind != rustsyn::GenericArg::Kind::Type) return std::nullopt;
  return args[0].type();
}

base::Result<FieldWireShape, SynError> FieldWireShape::from_type(const rustsyn::Type& field_type,
                                                                 const SerdeAttrs& attrs, bool container_default) {
  using model::Optionality;
  // A fully skipped field is returned as declared, marked omitted, before any read/write check,
  // since it never reaches the wire.
  if (attrs.skip) return FieldWireShape{field_type, Optionality::Required, true};
  std::optional<rustsyn::Type> inner = option_inner_type(field_type);
  // serde reads a missing Option as None and a missing defaulted field as
  // its default; a field it never reads takes its default too.
  const bool may_be_missing_on_read = inner || attrs.use_default || container_default || attrs.skip_deserializing;
  const bool may_be_missing_on_write = attrs.skip_serializing || attrs.skip_serializing_if;
  // E.g. a `String` field with `skip_serializing_if` and no default is refused; the same field as
  // `Option<String>`, or with `default` on the field or container, passes.
  if (may_be_missing_on_write && !may_be_missing_on_read) {
    // `skip_serializing` is named first when both keys are set.
    std::string why = attrs.skip_serializing ? "skip_serializing"
                                             : "skip_serializing_if = \"" + *attrs.skip_serializing_if + "\"";
    // `fmt::runtime` formats the `string_view` constant at run time, substituting `why`; the error
    // points at the field's type.
    return base::err(SynError{fmt::format(fmt::runtime(kLeftOutButRequired), why), field_type.range()});
  }
  // A key serde may leave out, or need not read, is optional to the client;
  // a plain Option is always written (as null or a value).
  const bool optional_key = may_be_missing_on_write || attrs.use_default || container_default ||
                            attrs.skip_deserializing;
  // An `Option<String>` gives type `String`: Nullable when plain, OptionalNullable with e.g.
  // `skip_serializing_if`.
  if (inner) return FieldWireShape{*inner, optional_key ? Optionality::OptionalNullable : Optionality::Nullable};
  // A `u32` field is Required when plain and Optional with `default`, `skip_deserializing` or a
  // container default.
  return FieldWireShape{field_type, optional_key ? Optionality::Optional : Optionality::Required};
}

}  // namespace vantrel::syntax
