// The contract: the language-neutral description of one package's API that
// every later stage shares. The extractor builds it from Rust sources, the
// generator turns it into TypeScript, the usage index and the language server
// navigate by it. Field order in each record is also the key order of
// contract.json (model/contract_json.h), so do not reorder fields.
//
// All records own their data and copy deeply, but for the contract's type
// and error declarations, which copies share (model/shared_record.h); every
// record compares by value.
#pragma once

#include <array>
#include <compare>
#include <cstring>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "model/box.h"
#include "model/optional_text.h"
#include "model/shared_record.h"
#include "model/span.h"

namespace vantrel::model {

// ---------------------------------------------------------------------------
// Stable identifiers

/// FNV-1a, 64 bits.
inline constexpr uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ULL;
inline constexpr uint64_t kFnvPrime = 0x100000001b3ULL;

/// Continues an FNV-1a hash over `bytes`.
uint64_t fnv1a(std::string_view bytes, uint64_t hash = kFnvOffsetBasis);

/// The hash behind a SymbolId: FNV-1a over `kind`, then per part one
/// multiplication by the prime (a zero separator byte) and the part's bytes.
uint64_t symbol_hash(std::string_view kind, const std::vector<std::string_view>& parts);

/// Continues a symbol hash with one more part (separator, then the part), so a
/// caller can hash the kind once and reuse it.
uint64_t symbol_hash_part(uint64_t hash, std::string_view part);

/// The stable identifier of a contract item: "{kind}:{16 lowercase hex digits}".
/// Compared and ordered as its string.
///
/// Every id this tool makes is at most 30 bytes ("error_variant:" and the
/// digits) and is held in place: the contract holds one per declaration,
/// field, variant, endpoint and named type reference, and as strings, longer
/// than a string keeps in place, each of them was a heap allocation. An id
/// read back from a file is not checked, so a longer one goes to the heap.
/// Views of `str()` therefore point into the id itself: they last only as
/// long as the record holding it stays where it is.
class SymbolId {
 public:
  SymbolId() = default;
  /// Wraps an id as read back (for example from contract.json); not checked.
  explicit SymbolId(std::string_view value) { assign(value); }
  SymbolId(const SymbolId& other) { assign(other.str()); }
  SymbolId(SymbolId&& other) noexcept { take(other); }
  SymbolId& operator=(const SymbolId& other) {
    if (this != &other) assign(other.str());
    return *this;
  }
  SymbolId& operator=(SymbolId&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~SymbolId() { release(); }

  static SymbolId from_parts(std::string_view kind, std::initializer_list<std::string_view> parts = {});
  static SymbolId from_parts(std::string_view kind, const std::vector<std::string>& parts);
  static SymbolId from_parts(std::string_view kind, const std::vector<std::string_view>& parts);
  /// The id of `kind` with an already computed hash.
  static SymbolId from_hash(std::string_view kind, uint64_t hash);

  std::string_view str() const { return size_ == kOnHeap ? std::string_view(*heap()) : std::string_view(inline_, size_); }
  /// The text before the colon.
  std::string_view kind() const;

  friend bool operator==(const SymbolId& a, const SymbolId& b) { return a.str() == b.str(); }
  friend bool operator==(const SymbolId& a, std::string_view b) { return a.str() == b; }
  friend std::strong_ordering operator<=>(const SymbolId& a, const SymbolId& b) { return a.str() <=> b.str(); }

 private:
  static constexpr size_t kInline = 31;
  /// `size_` of an id longer than `kInline`: the start of `inline_` then
  /// holds the pointer to the id's own string. A separate pointer would make
  /// every id, and so every field record, eight bytes larger.
  static constexpr uint8_t kOnHeap = 0xFF;
  static_assert(kInline < kOnHeap && kInline >= sizeof(std::string*));

  void assign(std::string_view value);
  std::string* heap() const {
    std::string* text;
    std::memcpy(&text, inline_, sizeof text);
    return text;
  }
  void release() {
    if (size_ == kOnHeap) delete heap();
    size_ = 0;
  }
  void take(SymbolId& other) {
    std::memcpy(inline_, other.inline_, kInline);
    size_ = other.size_;
    other.size_ = 0;
  }

  char inline_[kInline] = {};
  uint8_t size_ = 0;
};
static_assert(sizeof(SymbolId) == 32);

// ---------------------------------------------------------------------------
// Enumerations (declaration order is part of the format)

enum class Primitive { Bool, I8, U8, I16, U16, I32, U32, I64, U64, I128, U128, Usize, Isize, F32, F64, String };
inline constexpr std::array kPrimitives = {
    Primitive::Bool, Primitive::I8,   Primitive::U8,    Primitive::I16,   Primitive::U16,  Primitive::I32,
    Primitive::U32,  Primitive::I64,  Primitive::U64,   Primitive::I128,  Primitive::U128, Primitive::Usize,
    Primitive::Isize, Primitive::F32, Primitive::F64,   Primitive::String};
/// "Bool", "I8", ... "String".
std::string_view primitive_name(Primitive p);
/// The primitive a Rust identifier names ("str" and "String" are both
/// String); nothing for every other identifier, "char" included.
std::optional<Primitive> primitive_from_rust_name(std::string_view ident);

/// The outside types serde writes as strings, serde_json's any value, and
/// a `Decimal` that the build's features make a JSON number. New ones go at
/// the end: contract.json names them, not their order.
enum class ExternalType { Uuid, DateTimeUtc, Decimal, JsonValue, NaiveDate, NaiveDateTime, Url, DecimalNumber };
inline constexpr std::array kExternalTypes = {ExternalType::Uuid,          ExternalType::DateTimeUtc,
                                              ExternalType::Decimal,       ExternalType::JsonValue,
                                              ExternalType::NaiveDate,     ExternalType::NaiveDateTime,
                                              ExternalType::Url,           ExternalType::DecimalNumber};
std::string_view external_type_name(ExternalType e);

enum class Optionality : uint8_t { Required, Optional, Nullable, OptionalNullable };
inline constexpr std::array kOptionalities = {Optionality::Required, Optionality::Optional, Optionality::Nullable,
                                              Optionality::OptionalNullable};
std::string_view optionality_name(Optionality o);

enum class Transport { Unary, Sse, BinaryDownload, BinaryUpload };
inline constexpr std::array kTransports = {Transport::Unary, Transport::Sse, Transport::BinaryDownload,
                                           Transport::BinaryUpload};
std::string_view transport_name(Transport t);

enum class HttpMethod { Delete, Get, Patch, Post, Put };
inline constexpr std::array kHttpMethods = {HttpMethod::Delete, HttpMethod::Get, HttpMethod::Patch, HttpMethod::Post,
                                            HttpMethod::Put};
/// "Delete", "Get", ... as in contract.json.
std::string_view http_method_name(HttpMethod m);
/// "DELETE", "GET", ... as shown in messages.
std::string_view http_method_upper(HttpMethod m);

/// serde's `rename_all` rules, which make wire names from Rust names.
/// One byte, as are `Optionality`: a field record holds two optional rules and
/// its optionality side by side.
enum class RenameRule : uint8_t {
  CamelCase,
  PascalCase,
  SnakeCase,
  KebabCase,
  ScreamingSnakeCase,
  LowerCase,
  UpperCase,
  ScreamingKebabCase
};
inline constexpr std::array kRenameRules = {RenameRule::CamelCase,          RenameRule::PascalCase,
                                            RenameRule::SnakeCase,          RenameRule::KebabCase,
                                            RenameRule::ScreamingSnakeCase, RenameRule::LowerCase,
                                            RenameRule::UpperCase,          RenameRule::ScreamingKebabCase};
/// The rule's name as written in `rename_all = "..."`.
std::string_view rename_rule_name(RenameRule rule);

/// What a number primitive holds: floats, and integers of a width and
/// signedness. Bool and String hold no number (0 bits).
struct NumberRange {
  bool is_float = false;
  bool is_signed = false;
  int bits = 0;
};
NumberRange number_range(Primitive p);
/// Whether `p` is an integer a JavaScript number cannot hold every value of
/// (64 bits and wider, `isize` and `usize` included).
bool is_wide_int(Primitive p);

/// A Rust path's segments joined with "::" (`api::books::Book`), as
/// messages and hovers show it.
std::string joined_rust_path(const std::vector<std::string>& segments);

/// `route` with every `{name}` as "{}" and every `{*name}` as "{*}": routes
/// of one shape are one route to axum's router and to a client, whatever
/// their parameters are called.
std::string route_shape(std::string_view route);

// ---------------------------------------------------------------------------
// Records

/// The places of a declaration.
struct DeclSpans {
  Span name;                ///< the identifier
  Span full;                ///< the whole item, attributes and doc comments included
  std::optional<Span> attr; ///< the `#[api(...)]` attribute of an endpoint only

  bool operator==(const DeclSpans&) const = default;
};

/// A type as the contract sees it.
struct TypeExpr {
  /// A reference to a TypeDecl or ErrorDecl; `args` bind a generic
  /// declaration's type parameters, in order.
  struct Named {
    SymbolId id;
    std::string name;
    std::vector<TypeExpr> args;
    bool operator==(const Named&) const = default;
  };
  struct Option {
    Box<TypeExpr> inner;
    bool operator==(const Option&) const = default;
  };
  struct List {
    Box<TypeExpr> inner;
    bool operator==(const List&) const = default;
  };
  struct Map {
    Box<TypeExpr> key;
    Box<TypeExpr> value;
    bool operator==(const Map&) const = default;
  };
  /// A Rust tuple type, which serde writes as an array of its elements. The
  /// empty tuple is Rust's `()`, which serde writes as null.
  struct Tuple {
    std::vector<TypeExpr> elements;
    bool operator==(const Tuple&) const = default;
  };
  /// A type parameter of the generic declaration this expression is part
  /// of, by its name.
  struct Param {
    std::string name;
    bool operator==(const Param&) const = default;
  };
  /// Alternatives in the format's variant order.
  using Value = std::variant<Primitive, Named, Option, List, Map, ExternalType, Tuple, Param>;

  Value value;

  static TypeExpr primitive(Primitive p) { return TypeExpr{p}; }
  static TypeExpr named(SymbolId id, std::string name, std::vector<TypeExpr> args = {}) {
    return TypeExpr{Named{std::move(id), std::move(name), std::move(args)}};
  }
  static TypeExpr param(std::string name) { return TypeExpr{Param{std::move(name)}}; }
  static TypeExpr option(TypeExpr inner) { return TypeExpr{Option{Box<TypeExpr>(std::move(inner))}}; }
  static TypeExpr list(TypeExpr inner) { return TypeExpr{List{Box<TypeExpr>(std::move(inner))}}; }
  static TypeExpr map(TypeExpr key, TypeExpr value) {
    return TypeExpr{Map{Box<TypeExpr>(std::move(key)), Box<TypeExpr>(std::move(value))}};
  }
  static TypeExpr external(ExternalType e) { return TypeExpr{e}; }
  static TypeExpr tuple(std::vector<TypeExpr> elements) { return TypeExpr{Tuple{std::move(elements)}}; }

  bool operator==(const TypeExpr&) const = default;
};

struct Field {
  SymbolId id;
  std::string rust_name;
  std::string wire_name;  ///< the JSON property name after renaming, as serde writes it
  /// The name serde reads, where `rename(deserialize = ...)` or a split
  /// `rename_all` makes it differ from `wire_name`: what a client sends.
  OptionalText de_name;
  /// The container's `rename_all` rules for writing and reading, which make
  /// `wire_name` and `de_name` from `rust_name` unless the field has its own
  /// `rename`: a renamed field's wire names follow them.
  std::optional<RenameRule> rename_all;
  std::optional<RenameRule> rename_all_de;
  Optionality optionality = Optionality::Required;
  TypeExpr ty;
  OptionalText docs;
  DeclSpans spans;

  bool operator==(const Field&) const = default;
};

/// What a variant holds, which decides what serde writes for it.
enum class VariantKind { Unit, Struct, Newtype, Tuple };
inline constexpr std::array kVariantKinds = {VariantKind::Unit, VariantKind::Struct, VariantKind::Newtype,
                                             VariantKind::Tuple};
std::string_view variant_kind_name(VariantKind k);

struct EnumVariant {
  SymbolId id;
  std::string rust_name;
  std::string wire_name;  ///< the variant's name on the wire, as serde writes it
  /// The name serde reads where it differs from `wire_name` (see Field).
  std::optional<std::string> de_name;
  /// The enum's `rename_all` rules for its variants' names (see Field).
  std::optional<RenameRule> rename_all;
  std::optional<RenameRule> rename_all_de;
  /// Further names serde accepts when it reads the variant (`alias`).
  std::vector<std::string> aliases;
  /// Set only where `fields` cannot tell: a variant without fields is a unit
  /// variant and one with fields a struct variant unless this says otherwise
  /// (`V {}`, `V(T)`, `V(A, B)`, `V()`). Use `kind_of`.
  std::optional<VariantKind> kind;
  std::vector<Field> fields;  ///< the named fields of a struct variant
  std::vector<TypeExpr> elements;  ///< the payload of a newtype or tuple variant
  std::optional<std::string> docs;
  DeclSpans spans;

  bool operator==(const EnumVariant&) const = default;
};

/// What `variant` holds.
inline VariantKind kind_of(const EnumVariant& variant) {
  if (variant.kind) return *variant.kind;
  return variant.fields.empty() ? VariantKind::Unit : VariantKind::Struct;
}

/// How serde writes an enum's variants. An enum without serde attributes is
/// externally tagged; `Internal` with the tag "_tag" is the representation
/// that API errors use and the default of the format.
struct EnumRepr {
  enum class Kind { External, Internal, Adjacent, Untagged };
  Kind kind = Kind::Internal;
  std::string tag = "_tag";  ///< Internal and Adjacent
  std::string content;       ///< Adjacent

  static EnumRepr external() { return EnumRepr{Kind::External, "", ""}; }
  static EnumRepr untagged() { return EnumRepr{Kind::Untagged, "", ""}; }
  static EnumRepr internal(std::string tag) { return EnumRepr{Kind::Internal, std::move(tag), ""}; }
  static EnumRepr adjacent(std::string tag, std::string content) {
    return EnumRepr{Kind::Adjacent, std::move(tag), std::move(content)};
  }

  bool operator==(const EnumRepr&) const = default;
};

/// A struct with named fields. Declared outside TypeShape so that it is
/// complete, default member initialiser included, where the variant needs it.
struct StructShape {
  std::vector<Field> fields;
  /// `#[serde(deny_unknown_fields)]`: serde refuses properties it does not
  /// know.
  bool deny_unknown_fields = false;
  /// The value type of the properties no field names, which a flattened
  /// map (`#[serde(flatten)] extra: HashMap<String, Value>`) holds. The
  /// fields of a flattened struct are among `fields` already.
  std::optional<TypeExpr> rest = std::nullopt;
  bool operator==(const StructShape&) const = default;
};

struct TypeShape {
  using Struct = StructShape;
  struct Enum {
    std::vector<EnumVariant> variants;
    EnumRepr repr;
    bool operator==(const Enum&) const = default;
  };
  /// The inner type of a single-field tuple struct or a transparent struct.
  /// A unit struct is a newtype of `()`: serde writes it as null.
  struct Newtype {
    TypeExpr inner;
    bool operator==(const Newtype&) const = default;
  };
  /// A tuple struct of any other arity, which serde writes as an array (an
  /// empty one for `struct S();`).
  struct Tuple {
    std::vector<TypeExpr> elements;
    bool operator==(const Tuple&) const = default;
  };
  using Value = std::variant<Struct, Enum, Newtype, Tuple>;

  Value value;

  bool operator==(const TypeShape&) const = default;
};

/// A type deriving `Api`.
struct TypeDecl {
  SymbolId id;
  std::vector<std::string> rust_path;  ///< module path, then the type's name
  std::string rust_name;
  std::string ts_name;
  /// A generic declaration's type parameters, in order; its shape refers to
  /// them as TypeExpr::Param. Lifetimes are not type parameters.
  std::vector<std::string> type_params;
  TypeShape shape;
  std::optional<std::string> docs;
  DeclSpans spans;

  bool operator==(const TypeDecl&) const = default;
};

struct ErrorVariant {
  SymbolId id;
  std::string rust_name;
  std::string tag;  ///< the `_tag` value and TypeScript error class name
  /// The error enum's `rename_all` rule, which makes `tag` from `rust_name`
  /// unless the variant has its own `rename`.
  std::optional<RenameRule> rename_all;
  uint16_t status = 0;  ///< 400 to 599
  std::vector<Field> fields;
  std::optional<std::string> docs;
  DeclSpans spans;

  bool operator==(const ErrorVariant&) const = default;
};

/// An enum deriving `ApiError`.
struct ErrorDecl {
  SymbolId id;
  std::vector<std::string> rust_path;
  std::string rust_name;
  std::string ts_name;
  std::vector<ErrorVariant> variants;
  std::optional<std::string> docs;
  DeclSpans spans;

  bool operator==(const ErrorDecl&) const = default;
};

struct ErrorRef {
  SymbolId id;  ///< of an ErrorDecl
  std::string name;

  bool operator==(const ErrorRef&) const = default;
};

/// A path or query parameter.
struct Param {
  SymbolId id;
  std::string name;  ///< the wire name
  /// The query struct's `rename_all` rule for reading, which makes `name`
  /// from the Rust field name unless the field has its own `rename`.
  std::optional<RenameRule> rename_all;
  TypeExpr ty;
  bool required = false;
  Span span;

  bool operator==(const Param&) const = default;
};

struct RequestBody {
  struct Json {
    TypeExpr ty;
    bool operator==(const Json&) const = default;
  };
  /// Raw bytes.
  struct Binary {
    bool operator==(const Binary&) const = default;
  };
  using Value = std::variant<Json, Binary>;

  Value value;

  bool operator==(const RequestBody&) const = default;
};

struct RequestShape {
  std::vector<Param> path_params;  ///< in the order of the handler's Path arguments
  std::vector<Param> query_params;
  std::optional<RequestBody> body;

  bool operator==(const RequestShape&) const = default;
};

struct SuccessBody {
  struct Empty {
    bool operator==(const Empty&) const = default;
  };
  struct Json {
    TypeExpr ty;
    bool operator==(const Json&) const = default;
  };
  /// A server-sent event stream of `item`.
  struct Stream {
    TypeExpr item;
    bool operator==(const Stream&) const = default;
  };
  struct Binary {
    bool operator==(const Binary&) const = default;
  };
  using Value = std::variant<Empty, Json, Stream, Binary>;

  Value value;

  bool operator==(const SuccessBody&) const = default;
};

struct SuccessChannel {
  Transport transport = Transport::Unary;
  uint16_t status = 200;
  SuccessBody body;

  bool operator==(const SuccessChannel&) const = default;
};

struct Endpoint {
  SymbolId id;
  std::vector<std::string> rust_path;  ///< module path, then the handler's name
  std::string rust_name;
  std::string ts_module;
  std::string ts_name;
  std::string route;  ///< the full route after all router mounts
  HttpMethod method = HttpMethod::Get;
  RequestShape request;
  SuccessChannel success;
  std::vector<ErrorRef> errors;
  std::optional<std::string> docs;
  DeclSpans spans;  ///< `attr` is the `#[api]` attribute
  std::vector<Span> router_mounts;  ///< the router calls that mount the endpoint
  bool allow_unused = false;

  bool operator==(const Endpoint&) const = default;
};

struct PackageMeta {
  std::string ts_package;     ///< the npm package name
  std::string cargo_package;  ///< the Cargo package name

  bool operator==(const PackageMeta&) const = default;
};

/// Where each line of a source file begins (byte offsets, the first 0).
struct SourceLines {
  std::string file;  ///< as spans name it
  std::vector<uint32_t> starts;

  bool operator==(const SourceLines&) const = default;
};

inline constexpr uint32_t kSchemaVersion = 3;

struct Contract {
  uint32_t schema_version = kSchemaVersion;
  PackageMeta package;
  std::vector<Endpoint> endpoints;
  /// Shared: a rebuild takes most records over from the previous contract.
  std::vector<Shared<TypeDecl>> types;
  std::vector<Shared<ErrorDecl>> errors;
  /// The lines of the files the spans point into, in path order, so that a
  /// contract.json read back without its sources (the base of a diff) still
  /// shows each span's line. Only a written contract.json carries them;
  /// extraction leaves them empty.
  std::vector<SourceLines> source_lines;

  bool operator==(const Contract&) const = default;
};

/// Where a contract's records lie. Moving a contract moves its vectors'
/// buffers, so its records stay where they are: a memo that read a
/// contract's records knows by this that a contract handed to it later is
/// that same one, moved but unchanged, and keeps no copy of its own.
struct RecordPlacement {
  const Shared<TypeDecl>* types = nullptr;
  size_t type_count = 0;
  const Shared<ErrorDecl>* errors = nullptr;
  size_t error_count = 0;
  const Endpoint* endpoints = nullptr;
  size_t endpoint_count = 0;

  static RecordPlacement of(const Contract& contract) {
    return RecordPlacement{contract.types.data(),  contract.types.size(),     contract.errors.data(),
                           contract.errors.size(), contract.endpoints.data(), contract.endpoints.size()};
  }
  bool operator==(const RecordPlacement&) const = default;
};

/// Calls `f` on each type expression directly inside `ty`: the element of an
/// option or list, a map's key then value, a tuple's elements or a named
/// type's arguments in order.
template <class F>
void for_each_child(const TypeExpr& ty, F&& f) {
  if (const auto* named = std::get_if<TypeExpr::Named>(&ty.value)) {
    for (const TypeExpr& arg : named->args) f(arg);
  } else if (const auto* option = std::get_if<TypeExpr::Option>(&ty.value)) {
    f(*option->inner);
  } else if (const auto* list = std::get_if<TypeExpr::List>(&ty.value)) {
    f(*list->inner);
  } else if (const auto* map = std::get_if<TypeExpr::Map>(&ty.value)) {
    f(*map->key);
    f(*map->value);
  } else if (const auto* tuple = std::get_if<TypeExpr::Tuple>(&ty.value)) {
    for (const TypeExpr& element : tuple->elements) f(element);
  }
}

/// `ty` with every TypeExpr::Param named `params[i]` replaced by `args[i]`:
/// a generic declaration's type as one use of it (`Page<User>`) sees it. A
/// parameter without an argument stays as it is.
TypeExpr substituted(const TypeExpr& ty, const std::vector<std::string>& params, const std::vector<TypeExpr>& args);

/// Calls `f` on each type expression a declaration's shape holds, in
/// declaration order: field types (then a struct's rest), each variant's
/// field types and payload,
/// a newtype's inner type, a tuple's elements.
template <class F>
void for_each_shape_type(const TypeShape& shape, F&& f) {
  if (const auto* s = std::get_if<TypeShape::Struct>(&shape.value)) {
    for (const Field& field : s->fields) f(field.ty);
    if (s->rest) f(*s->rest);
  } else if (const auto* e = std::get_if<TypeShape::Enum>(&shape.value)) {
    for (const EnumVariant& variant : e->variants) {
      for (const Field& field : variant.fields) f(field.ty);
      for (const TypeExpr& element : variant.elements) f(element);
    }
  } else if (const auto* n = std::get_if<TypeShape::Newtype>(&shape.value)) {
    f(n->inner);
  } else if (const auto* t = std::get_if<TypeShape::Tuple>(&shape.value)) {
    for (const TypeExpr& element : t->elements) f(element);
  }
}

}  // namespace vantrel::model

template <>
struct std::hash<vantrel::model::SymbolId> {
  size_t operator()(const vantrel::model::SymbolId& id) const noexcept {
    return std::hash<std::string_view>{}(id.str());
  }
};
