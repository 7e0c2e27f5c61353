// Reading contract.json back into a Contract, for `vantrel diff` and the
// tests. Lenient where the writer is strict (key order, unknown keys), exact
// about types: a wrong type or a missing required key is an error naming the
// JSON path of the value. Of several problems the first in reading order (the
// order of the record fields below) is the one reported.
#include <cstdint>
#include <cstring>

#include "model/contract_json.h"
#include "model/contract_json_fields.h"
#include "model/contract_json_parse.h"

namespace vantrel::model {
namespace {

using Json = JsonValue;

/// Where a value sits, like "$.endpoints[0].route", as a chain of steps on
/// the stack. It is spelled out only for an error: building the text for
/// every value read would cost more than the reading itself.
struct Path {
  const Path* parent = nullptr;
  std::string_view key;  // a member step, when `index` is kNoIndex
  size_t index = kNoIndex;

  static constexpr size_t kNoIndex = SIZE_MAX;

  Path member(std::string_view name) const { return Path{this, name, kNoIndex}; }
  Path element(size_t i) const { return Path{this, {}, i}; }

  std::string text() const {
    if (!parent) return "$";
    std::string out = parent->text();
    if (index == kNoIndex) {
      out += '.';
      out += key;
    } else {
      out += '[' + std::to_string(index) + ']';
    }
    return out;
  }
};

/// Whether the key node `k` spells `key`. Keys of one record mostly differ
/// in length or first letter, which settles most comparisons without a call.
bool key_is(const Json& k, std::string_view key) {
  if (k.size != key.size()) return false;
  if (key.empty()) return true;
  return k.chars[0] == key[0] && std::memcmp(k.chars, key.data(), key.size()) == 0;
}

/// The value of member `key`, or null. A key given twice counts as its last
/// occurrence, as in a JSON object read into a map.
const Json* find_member(const Json& obj, std::string_view key) {
  const Json* found = nullptr;
  const Json* k = obj.first_child();
  for (uint32_t i = 0; i < obj.size; ++i) {
    const Json* value = k + 1;
    if (key_is(*k, key)) found = value;
    k = value->next();
  }
  return found;
}

/// The one key of an object that has exactly one distinct key, and its
/// (last) value; null for any other value.
const Json* only_member(const Json& obj, std::string_view* key) {
  if (obj.kind != JsonKind::Object || obj.size == 0) return nullptr;
  const Json* k = obj.first_child();
  *key = k->string();
  const Json* value = nullptr;
  for (uint32_t i = 0; i < obj.size; ++i) {
    if (k->string() != *key) return nullptr;
    value = k + 1;
    k = value->next();
  }
  return value;
}

bool is_string(const Json& j, std::string_view text) {
  return j.kind == JsonKind::String && j.string() == text;
}

/// Walks a parsed document and remembers the first problem it meets. After a
/// failure every read returns a default value, so callers need no checks.
class Reader {
 public:
  std::optional<std::string> error;

  void fail(const Path& path, std::string_view what) {
    if (!error) error = path.text() + ": " + std::string(what);
  }

  /// Reads the member `key` of the object `obj` with `read_one(reader,
  /// value, path)`; a missing member is an error.
  template <class ReadValue>
  auto field(const Json& obj, std::string_view key, const Path& path, ReadValue read_one)
      -> decltype(read_one(*this, obj, path)) {
    const Json* value = find(obj, key, path, true);
    if (!value) return {};
    return read_one(*this, *value, path.member(key));
  }

  /// Like `field`, but a missing member gives nothing.
  template <class ReadValue>
  auto optional_field(const Json& obj, std::string_view key, const Path& path, ReadValue read_one)
      -> std::optional<decltype(read_one(*this, obj, path))> {
    const Json* value = find(obj, key, path, false);
    if (!value) return std::nullopt;
    return read_one(*this, *value, path.member(key));
  }

  /// The tag and payload of a one-key object, as variants with a payload are
  /// written; nothing (and an error) for any other value.
  std::optional<std::pair<std::string_view, const Json*>> tagged(const Json& j, const Path& path) {
    std::string_view tag;
    const Json* payload = only_member(j, &tag);
    if (!payload) {
      fail(path, "expected an object with one key");
      return std::nullopt;
    }
    return std::make_pair(tag, payload);
  }

 private:
  const Json* find(const Json& obj, std::string_view key, const Path& path, bool required) {
    if (error) return nullptr;
    if (obj.kind != JsonKind::Object) {
      fail(path, "expected an object");
      return nullptr;
    }
    const Json* value = find_member(obj, key);
    if (!value) {
      if (required) fail(path, "missing key \"" + std::string(key) + "\"");
      return nullptr;
    }
    return value;
  }
};

std::string read_string(Reader& r, const Json& j, const Path& path) {
  if (j.kind != JsonKind::String) {
    r.fail(path, "expected a string");
    return {};
  }
  return std::string(j.string());
}

SymbolId read_symbol_id(Reader& r, const Json& j, const Path& path) {
  return SymbolId(read_string(r, j, path));
}

bool read_bool(Reader& r, const Json& j, const Path& path) {
  if (j.kind != JsonKind::True && j.kind != JsonKind::False) {
    r.fail(path, "expected true or false");
    return false;
  }
  return j.kind == JsonKind::True;
}

template <uint64_t kMax>
uint64_t read_unsigned(Reader& r, const Json& j, const Path& path) {
  if (j.kind != JsonKind::Unsigned || j.number > kMax) {
    r.fail(path, "expected an integer from 0 to " + std::to_string(kMax));
    return 0;
  }
  return j.number;
}

uint32_t read_u32(Reader& r, const Json& j, const Path& path) {
  return static_cast<uint32_t>(read_unsigned<UINT32_MAX>(r, j, path));
}

uint16_t read_u16(Reader& r, const Json& j, const Path& path) {
  return static_cast<uint16_t>(read_unsigned<UINT16_MAX>(r, j, path));
}

/// An enumeration written as its variant name.
template <auto& kAll, auto kName>
auto read_enum(Reader& r, const Json& j, const Path& path) {
  if (j.kind != JsonKind::String) {
    r.fail(path, "expected a string");
    return kAll[0];
  }
  std::string_view text = j.string();
  for (auto value : kAll) {
    if (kName(value) == text) return value;
  }
  r.fail(path, "unknown variant \"" + std::string(text) + "\"");
  return kAll[0];
}

// How each member type is read; records go through their key tables. Every
// reader takes the value's JSON path and fills `out`.
TypeExpr read_type_expr(Reader& r, const Json& j, const Path& path);
TypeShape read_type_shape(Reader& r, const Json& j, const Path& path);
RequestBody read_request_body(Reader& r, const Json& j, const Path& path);
SuccessBody read_success_body(Reader& r, const Json& j, const Path& path);

void read_value(Reader& r, const Json& j, const Path& path, std::string& out) { out = read_string(r, j, path); }
void read_value(Reader& r, const Json& j, const Path& path, DisplayPath& out) {
  out = DisplayPath(read_string(r, j, path));
}
void read_value(Reader& r, const Json& j, const Path& path, SymbolId& out) { out = read_symbol_id(r, j, path); }
void read_value(Reader& r, const Json& j, const Path& path, uint32_t& out) { out = read_u32(r, j, path); }
void read_value(Reader& r, const Json& j, const Path& path, uint16_t& out) { out = read_u16(r, j, path); }
void read_value(Reader& r, const Json& j, const Path& path, bool& out) { out = read_bool(r, j, path); }
void read_value(Reader& r, const Json& j, const Path& path, Optionality& out) {
  out = read_enum<kOptionalities, optionality_name>(r, j, path);
}

void read_value(Reader& r, const Json& j, const Path& path, RenameRule& out) {
  out = read_enum<kRenameRules, rename_rule_name>(r, j, path);
}
void read_value(Reader& r, const Json& j, const Path& path, VariantKind& out) {
  out = read_enum<kVariantKinds, variant_kind_name>(r, j, path);
}
void read_value(Reader& r, const Json& j, const Path& path, Transport& out) {
  out = read_enum<kTransports, transport_name>(r, j, path);
}
void read_value(Reader& r, const Json& j, const Path& path, HttpMethod& out) {
  out = read_enum<kHttpMethods, http_method_name>(r, j, path);
}
void read_value(Reader& r, const Json& j, const Path& path, TypeExpr& out) { out = read_type_expr(r, j, path); }
void read_value(Reader& r, const Json& j, const Path& path, TypeShape& out) { out = read_type_shape(r, j, path); }
void read_value(Reader& r, const Json& j, const Path& path, RequestBody& out) { out = read_request_body(r, j, path); }
void read_value(Reader& r, const Json& j, const Path& path, SuccessBody& out) { out = read_success_body(r, j, path); }
template <class T>
void read_value(Reader& r, const Json& j, const Path& path, std::vector<T>& out);
template <contract_json::Record R>
void read_value(Reader& r, const Json& j, const Path& path, R& out);

template <class T>
void read_value(Reader& r, const Json& j, const Path& path, Shared<T>& out) {
  read_value(r, j, path, out.edit());
}

/// `read_value` as a function that returns the value, for `Reader::field`.
template <class T>
T read_as(Reader& r, const Json& j, const Path& path) {
  T out{};
  read_value(r, j, path, out);
  return out;
}

template <class T>
void read_value(Reader& r, const Json& j, const Path& path, std::vector<T>& out) {
  if (j.kind != JsonKind::Array) {
    r.fail(path, "expected an array");
    return;
  }
  out.reserve(j.size);
  const Json* element = j.first_child();
  for (size_t i = 0; i < j.size && !r.error; ++i, element = element->next()) {
    out.push_back(read_as<T>(r, *element, path.element(i)));
  }
}

template <contract_json::Record R>
void read_value(Reader& r, const Json& j, const Path& path, R& out) {
  contract_json::for_each_key<R>([&](const auto& key) {
    auto& member = out.*key.member;
    using Member = std::decay_t<decltype(member)>;
    if constexpr (contract_json::kIsOptional<Member>) {
      member = r.optional_field(j, key.name, path, read_as<typename Member::value_type>);
    } else if (key.omitted_when_default) {
      member = r.optional_field(j, key.name, path, read_as<Member>).value_or(Member{});
    } else {
      member = r.field(j, key.name, path, read_as<Member>);
    }
  });
}

TypeExpr read_type_expr(Reader& r, const Json& j, const Path& path) {
  auto tagged = r.tagged(j, path);
  if (!tagged) return {};
  std::string_view tag = tagged->first;
  const Json& payload = *tagged->second;
  Path inner = path.member(tag);
  if (tag == "Primitive") return TypeExpr::primitive(read_enum<kPrimitives, primitive_name>(r, payload, inner));
  if (tag == "External") return TypeExpr::external(read_enum<kExternalTypes, external_type_name>(r, payload, inner));
  if (tag == "Option") return TypeExpr::option(read_type_expr(r, payload, inner));
  if (tag == "List") return TypeExpr::list(read_type_expr(r, payload, inner));
  if (tag == "Named") {
    SymbolId id = r.field(payload, "id", inner, read_symbol_id);
    std::string name = r.field(payload, "name", inner, read_string);
    std::vector<TypeExpr> args =
        r.optional_field(payload, "args", inner, read_as<std::vector<TypeExpr>>).value_or(std::vector<TypeExpr>{});
    return TypeExpr::named(std::move(id), std::move(name), std::move(args));
  }
  if (tag == "Param") return TypeExpr::param(read_string(r, payload, inner));
  if (tag == "Map") {
    TypeExpr key = r.field(payload, "key", inner, read_type_expr);
    return TypeExpr::map(std::move(key), r.field(payload, "value", inner, read_type_expr));
  }
  if (tag == "Tuple") return TypeExpr::tuple(read_as<std::vector<TypeExpr>>(r, payload, inner));
  r.fail(path, "unknown variant \"" + std::string(tag) + "\"");
  return {};
}

EnumRepr read_enum_repr(Reader& r, const Json& j, const Path& path) {
  if (is_string(j, "External")) return EnumRepr::external();
  if (is_string(j, "Untagged")) return EnumRepr::untagged();
  std::string_view tag;
  const Json* payload = only_member(j, &tag);
  if (payload && (tag == "Internal" || tag == "Adjacent")) {
    Path inner = path.member(tag);
    EnumRepr repr{tag == "Internal" ? EnumRepr::Kind::Internal : EnumRepr::Kind::Adjacent,
                  r.field(*payload, "tag", inner, read_string), ""};
    if (repr.kind == EnumRepr::Kind::Adjacent) repr.content = r.field(*payload, "content", inner, read_string);
    return repr;
  }
  r.fail(path, "expected \"External\", \"Untagged\", {\"Internal\": ...} or {\"Adjacent\": ...}");
  return {};
}

TypeShape read_type_shape(Reader& r, const Json& j, const Path& path) {
  auto tagged = r.tagged(j, path);
  if (!tagged) return {};
  std::string_view tag = tagged->first;
  const Json& payload = *tagged->second;
  Path inner = path.member(tag);
  if (tag == "Struct") {
    TypeShape::Struct shape{r.field(payload, "fields", inner, read_as<std::vector<Field>>)};
    shape.deny_unknown_fields = r.optional_field(payload, "deny_unknown_fields", inner, read_bool).value_or(false);
    shape.rest = r.optional_field(payload, "rest", inner, read_type_expr);
    return TypeShape{std::move(shape)};
  }
  if (tag == "Enum") {
    TypeShape::Enum shape{r.field(payload, "variants", inner, read_as<std::vector<EnumVariant>>), {}};
    shape.repr = r.optional_field(payload, "repr", inner, read_enum_repr).value_or(EnumRepr{});
    return TypeShape{std::move(shape)};
  }
  if (tag == "Newtype") return TypeShape{TypeShape::Newtype{read_type_expr(r, payload, inner)}};
  if (tag == "Tuple") {
    return TypeShape{TypeShape::Tuple{r.field(payload, "elements", inner, read_as<std::vector<TypeExpr>>)}};
  }
  r.fail(path, "unknown variant \"" + std::string(tag) + "\"");
  return {};
}

RequestBody read_request_body(Reader& r, const Json& j, const Path& path) {
  if (is_string(j, "Binary")) return RequestBody{RequestBody::Binary{}};
  std::string_view tag;
  const Json* payload = only_member(j, &tag);
  if (payload && tag == "Json") return RequestBody{RequestBody::Json{read_type_expr(r, *payload, path.member(tag))}};
  r.fail(path, "expected \"Binary\" or {\"Json\": type}");
  return {};
}

SuccessBody read_success_body(Reader& r, const Json& j, const Path& path) {
  if (is_string(j, "Empty")) return SuccessBody{SuccessBody::Empty{}};
  if (is_string(j, "Binary")) return SuccessBody{SuccessBody::Binary{}};
  std::string_view tag;
  const Json* payload = only_member(j, &tag);
  if (payload && tag == "Json") return SuccessBody{SuccessBody::Json{read_type_expr(r, *payload, path.member(tag))}};
  if (payload && tag == "Stream") {
    return SuccessBody{SuccessBody::Stream{read_type_expr(r, *payload, path.member(tag))}};
  }
  r.fail(path, "expected \"Empty\", \"Binary\", {\"Json\": type} or {\"Stream\": type}");
  return {};
}

}  // namespace

namespace {

base::Result<Contract, std::string> read_document(base::Result<JsonDocument, std::string> document) {
  if (!document.ok()) return base::err(std::move(document.error()));
  Reader reader;
  Contract contract = read_as<Contract>(reader, document->root(), Path{});
  if (reader.error) return base::err(std::move(*reader.error));
  return contract;
}

}  // namespace

base::Result<Contract, std::string> contract_from_json(std::string_view text) {
  return read_document(parse_json(text));
}

base::Result<Contract, std::string> contract_from_json_buffer(std::string text) {
  return read_document(parse_json_buffer(std::move(text)));
}

}  // namespace vantrel::model
