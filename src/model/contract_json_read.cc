// Reading contract.json back into a Contract, for `vantrel diff` and the
// tests. Lenient where the writer is strict (key order, unknown keys), exact
// about types: a wrong type or a missing required key is an error naming the
// JSON path of the value. Of several problems the first in reading order (the
// order of the record fields below) is the one reported.
#include <cstdint>

#include "model/contract_json.h"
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

/// The value of member `key`, or null. A key given twice counts as its last
/// occurrence, as in a JSON object read into a map.
const Json* find_member(const Json& obj, std::string_view key) {
  const Json* found = nullptr;
  const Json* k = obj.first_child();
  for (uint32_t i = 0; i < obj.size; ++i) {
    const Json* value = k + 1;
    if (k->string() == key) found = value;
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

  /// Reads the member `key` of the object `obj` with `read_value(reader,
  /// value, path)`; a missing member is an error unless `Optional` is asked.
  template <class ReadValue>
  auto field(const Json& obj, std::string_view key, const Path& path, ReadValue read_value)
      -> decltype(read_value(*this, obj, path)) {
    const Json* value = find(obj, key, path, true);
    if (!value) return {};
    return read_value(*this, *value, path.member(key));
  }

  /// Like `field`, but a missing member gives nothing.
  template <class ReadValue>
  auto optional_field(const Json& obj, std::string_view key, const Path& path, ReadValue read_value)
      -> std::optional<decltype(read_value(*this, obj, path))> {
    const Json* value = find(obj, key, path, false);
    if (!value) return std::nullopt;
    return read_value(*this, *value, path.member(key));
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

template <class ReadOne>
auto read_list(ReadOne read_one) {
  return [read_one](Reader& r, const Json& j, const Path& path) {
    std::vector<decltype(read_one(r, j, path))> out;
    if (j.kind != JsonKind::Array) {
      r.fail(path, "expected an array");
      return out;
    }
    out.reserve(j.size);
    const Json* element = j.first_child();
    for (size_t i = 0; i < j.size && !r.error; ++i, element = element->next()) {
      out.push_back(read_one(r, *element, path.element(i)));
    }
    return out;
  };
}

Span read_span(Reader& r, const Json& j, const Path& path) {
  Span span;
  span.file = r.field(j, "file", path, read_string);
  span.start = r.field(j, "start", path, read_u32);
  span.end = r.field(j, "end", path, read_u32);
  return span;
}

DeclSpans read_decl_spans(Reader& r, const Json& j, const Path& path) {
  DeclSpans spans;
  spans.name = r.field(j, "name", path, read_span);
  spans.full = r.field(j, "full", path, read_span);
  spans.attr = r.optional_field(j, "attr", path, read_span);
  return spans;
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
    return TypeExpr::named(std::move(id), r.field(payload, "name", inner, read_string));
  }
  if (tag == "Map") {
    TypeExpr key = r.field(payload, "key", inner, read_type_expr);
    return TypeExpr::map(std::move(key), r.field(payload, "value", inner, read_type_expr));
  }
  r.fail(path, "unknown variant \"" + std::string(tag) + "\"");
  return {};
}

Field read_field(Reader& r, const Json& j, const Path& path) {
  Field field;
  field.id = r.field(j, "id", path, read_symbol_id);
  field.rust_name = r.field(j, "rust_name", path, read_string);
  field.wire_name = r.field(j, "wire_name", path, read_string);
  field.ty = r.field(j, "ty", path, read_type_expr);
  field.optionality = r.field(j, "optionality", path, read_enum<kOptionalities, optionality_name>);
  field.docs = r.optional_field(j, "docs", path, read_string);
  field.spans = r.field(j, "spans", path, read_decl_spans);
  return field;
}

EnumVariant read_enum_variant(Reader& r, const Json& j, const Path& path) {
  EnumVariant variant;
  variant.id = r.field(j, "id", path, read_symbol_id);
  variant.rust_name = r.field(j, "rust_name", path, read_string);
  variant.wire_name = r.field(j, "wire_name", path, read_string);
  variant.fields = r.field(j, "fields", path, read_list(read_field));
  variant.docs = r.optional_field(j, "docs", path, read_string);
  variant.spans = r.field(j, "spans", path, read_decl_spans);
  return variant;
}

TypeShape read_type_shape(Reader& r, const Json& j, const Path& path) {
  auto tagged = r.tagged(j, path);
  if (!tagged) return {};
  std::string_view tag = tagged->first;
  const Json& payload = *tagged->second;
  Path inner = path.member(tag);
  if (tag == "Struct") return TypeShape{TypeShape::Struct{r.field(payload, "fields", inner, read_list(read_field))}};
  if (tag == "Enum") {
    return TypeShape{TypeShape::Enum{r.field(payload, "variants", inner, read_list(read_enum_variant))}};
  }
  if (tag == "Newtype") return TypeShape{TypeShape::Newtype{read_type_expr(r, payload, inner)}};
  r.fail(path, "unknown variant \"" + std::string(tag) + "\"");
  return {};
}

TypeDecl read_type_decl(Reader& r, const Json& j, const Path& path) {
  TypeDecl decl;
  decl.id = r.field(j, "id", path, read_symbol_id);
  decl.rust_path = r.field(j, "rust_path", path, read_list(read_string));
  decl.rust_name = r.field(j, "rust_name", path, read_string);
  decl.ts_name = r.field(j, "ts_name", path, read_string);
  decl.shape = r.field(j, "shape", path, read_type_shape);
  decl.docs = r.optional_field(j, "docs", path, read_string);
  decl.spans = r.field(j, "spans", path, read_decl_spans);
  return decl;
}

ErrorVariant read_error_variant(Reader& r, const Json& j, const Path& path) {
  ErrorVariant variant;
  variant.id = r.field(j, "id", path, read_symbol_id);
  variant.rust_name = r.field(j, "rust_name", path, read_string);
  variant.tag = r.field(j, "tag", path, read_string);
  variant.status = r.field(j, "status", path, read_u16);
  variant.fields = r.field(j, "fields", path, read_list(read_field));
  variant.docs = r.optional_field(j, "docs", path, read_string);
  variant.spans = r.field(j, "spans", path, read_decl_spans);
  return variant;
}

ErrorDecl read_error_decl(Reader& r, const Json& j, const Path& path) {
  ErrorDecl decl;
  decl.id = r.field(j, "id", path, read_symbol_id);
  decl.rust_path = r.field(j, "rust_path", path, read_list(read_string));
  decl.rust_name = r.field(j, "rust_name", path, read_string);
  decl.ts_name = r.field(j, "ts_name", path, read_string);
  decl.variants = r.field(j, "variants", path, read_list(read_error_variant));
  decl.docs = r.optional_field(j, "docs", path, read_string);
  decl.spans = r.field(j, "spans", path, read_decl_spans);
  return decl;
}

ErrorRef read_error_ref(Reader& r, const Json& j, const Path& path) {
  ErrorRef ref;
  ref.id = r.field(j, "id", path, read_symbol_id);
  ref.name = r.field(j, "name", path, read_string);
  return ref;
}

Param read_param(Reader& r, const Json& j, const Path& path) {
  Param param;
  param.id = r.field(j, "id", path, read_symbol_id);
  param.name = r.field(j, "name", path, read_string);
  param.ty = r.field(j, "ty", path, read_type_expr);
  param.required = r.field(j, "required", path, read_bool);
  param.span = r.field(j, "span", path, read_span);
  return param;
}

RequestBody read_request_body(Reader& r, const Json& j, const Path& path) {
  if (is_string(j, "Binary")) return RequestBody{RequestBody::Binary{}};
  std::string_view tag;
  const Json* payload = only_member(j, &tag);
  if (payload && tag == "Json") return RequestBody{RequestBody::Json{read_type_expr(r, *payload, path.member(tag))}};
  r.fail(path, "expected \"Binary\" or {\"Json\": type}");
  return {};
}

RequestShape read_request(Reader& r, const Json& j, const Path& path) {
  RequestShape request;
  request.path_params = r.field(j, "path_params", path, read_list(read_param));
  request.query_params = r.field(j, "query_params", path, read_list(read_param));
  request.body = r.optional_field(j, "body", path, read_request_body);
  return request;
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

SuccessChannel read_success(Reader& r, const Json& j, const Path& path) {
  SuccessChannel success;
  success.transport = r.field(j, "transport", path, read_enum<kTransports, transport_name>);
  success.status = r.field(j, "status", path, read_u16);
  success.body = r.field(j, "body", path, read_success_body);
  return success;
}

Endpoint read_endpoint(Reader& r, const Json& j, const Path& path) {
  Endpoint endpoint;
  endpoint.id = r.field(j, "id", path, read_symbol_id);
  endpoint.rust_path = r.field(j, "rust_path", path, read_list(read_string));
  endpoint.rust_name = r.field(j, "rust_name", path, read_string);
  endpoint.ts_module = r.field(j, "ts_module", path, read_string);
  endpoint.ts_name = r.field(j, "ts_name", path, read_string);
  endpoint.route = r.field(j, "route", path, read_string);
  endpoint.method = r.field(j, "method", path, read_enum<kHttpMethods, http_method_name>);
  endpoint.request = r.field(j, "request", path, read_request);
  endpoint.success = r.field(j, "success", path, read_success);
  endpoint.errors = r.field(j, "errors", path, read_list(read_error_ref));
  endpoint.docs = r.optional_field(j, "docs", path, read_string);
  endpoint.spans = r.field(j, "spans", path, read_decl_spans);
  endpoint.router_mounts = r.optional_field(j, "router_mounts", path, read_list(read_span)).value_or(std::vector<Span>{});
  endpoint.allow_unused = r.optional_field(j, "allow_unused", path, read_bool).value_or(false);
  return endpoint;
}

PackageMeta read_package(Reader& r, const Json& j, const Path& path) {
  PackageMeta package;
  package.ts_package = r.field(j, "ts_package", path, read_string);
  package.cargo_package = r.field(j, "cargo_package", path, read_string);
  return package;
}

Contract read_contract(Reader& r, const Json& j, const Path& path) {
  Contract contract;
  contract.schema_version = r.field(j, "schema_version", path, read_u32);
  contract.package = r.field(j, "package", path, read_package);
  contract.endpoints = r.field(j, "endpoints", path, read_list(read_endpoint));
  contract.types = r.field(j, "types", path, read_list(read_type_decl));
  contract.errors = r.field(j, "errors", path, read_list(read_error_decl));
  return contract;
}

}  // namespace

base::Result<Contract, std::string> contract_from_json(std::string_view text) {
  auto document = parse_json(text);
  if (!document.ok()) return base::err(std::move(document.error()));
  Reader reader;
  Contract contract = read_contract(reader, document->root(), Path{});
  if (reader.error) return base::err(std::move(*reader.error));
  return contract;
}

}  // namespace vantrel::model
