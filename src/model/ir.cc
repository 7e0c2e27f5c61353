// Stable identifiers and the name tables of the contract's enumerations.
#include "model/ir.h"

#include <algorithm>
#include <type_traits>


namespace vantrel::model {

// XORs each byte into the hash and then multiplies by the prime, wrapping modulo 2^64. Passing an
// earlier result as `hash` continues that hash, and empty `bytes` return `hash` unchanged.
uint64_t fnv1a(std::string_view bytes, uint64_t hash) {
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= kFnvPrime;
  }
  return hash;
}

uint64_t symbol_hash_part(uint64_t hash, std::string_view part) {
  // Multiplying once by the prime is hashing a zero byte: the separator keeps
  // ("a", "bc") and ("ab", "c") apart.
  return fnv1a(part, hash * kFnvPrime);
}

// Starts from the offset basis over `kind` and adds each part with its separator. With no parts,
// the result is the plain FNV-1a of `kind`.
uint64_t symbol_hash(std::string_view kind, const std::vector<std::string_view>& parts) {
  uint64_t hash = fnv1a(kind);
  for (std::string_view part : parts) hash = symbol_hash_part(hash, part);
  return hash;
}

SymbolId SymbolId::from_hash(std::string_view kind, uint64_t hash) {
  // Sixteen lowercase hex digits, zero-padded, written by hand: ids are made
  // for every symbol and snprintf's format parsing showed up in profiles.
  constexpr char kHexDigits[] = "0123456789abcdef";
  char digits[16];
  // Fills the digits from the right, taking the low four bits each step. All sixteen are written
  // whatever the value, so a hash of 0x1f becomes "000000000000001f" with its leading zeros.
  for (int i = 15; i >= 0; --i, hash >>= 4) digits[i] = kHexDigits[hash & 0xf];
  // 17 is the colon plus sixteen digits. With kInline at 31, a kind of up to 14 bytes is assembled
  // on the stack: "error_variant" (13 bytes) makes 30.
  if (kind.size() + 17 <= kInline) {
    char text[kInline];
    char* end = std::copy(kind.begin(), kind.end(), text);
    *end++ = ':';
    end = std::copy(digits, digits + sizeof digits, end);
    // Both branches go through the string_view constructor, whose `assign` chooses inline or heap
    // storage again from the final length.
    return SymbolId(std::string_view(text, static_cast<size_t>(end - text)));
  }
  // A kind longer than 14 bytes is built in a std::string. `assign` then copies it onto the heap,
  // because the result no longer fits in place.
  std::string value;
  value.reserve(kind.size() + 17);
  value.append(kind);
  value.push_back(':');
  value.append(digits, sizeof digits);
  return SymbolId(std::string_view(value));
}

void SymbolId::assign(std::string_view value) {
  // `value` may view this id's own text, so it is copied before anything of
  // this id is freed.
  if (value.size() <= kInline) {
    // The old pointer must be read out before `inline_` is overwritten, since its first bytes hold
    // that pointer. It is deleted only after the copy, because `value` may view that very string.
    std::string* old = size_ == kOnHeap ? heap() : nullptr;
    std::copy(value.begin(), value.end(), inline_);
    size_ = static_cast<uint8_t>(value.size());
    delete old;
  } else {
    // The new string is made before `release` frees the old one, for the same reason. Its pointer
    // then goes into the first bytes of `inline_`.
    auto* text = new std::string(value);
    release();
    std::memcpy(inline_, &text, sizeof text);
    size_ = kOnHeap;
  }
}

// Hashes exactly as `symbol_hash` does, so every `from_parts` overload gives the same id for the
// same kind and parts.
SymbolId SymbolId::from_parts(std::string_view kind, std::initializer_list<std::string_view> parts) {
  uint64_t hash = fnv1a(kind);
  for (std::string_view part : parts) hash = symbol_hash_part(hash, part);
  return from_hash(kind, hash);
}

SymbolId SymbolId::from_parts(std::string_view kind, const std::vector<std::string>& parts) {
  uint64_t hash = fnv1a(kind);
  for (const std::string& part : parts) hash = symbol_hash_part(hash, part);
  return from_hash(kind, hash);
}

SymbolId SymbolId::from_parts(std::string_view kind, const std::vector<std::string_view>& parts) {
  return from_hash(kind, symbol_hash(kind, parts));
}

// Searches for the last colon, because the hex digits contain none. An id read back without a
// colon returns its whole text, and "field:00…" gives "field".
std::string_view SymbolId::kind() const {
  std::string_view view = str();
  size_t colon = view.rfind(':');
  return colon == std::string_view::npos ? view : view.substr(0, colon);
}

std::string_view primitive_name(Primitive p) {
  switch (p) {
    case Primitive::Bool: return "Bool";
    case Primitive::I8: return "I8";
    case Primitive::U8: return "U8";
    case Primitive::I16: return "I16";
    case Primitive::U16: return "U16";
    case Primitive::I32: return "I32";
    case Primitive::U32: return "U32";
    case Primitive::I64: return "I64";
    case Primitive::U64: return "U64";
    case Primitive::I128: return "I128";
    case Primitive::U128: return "U128";
    case Primitive::Usize: return "Usize";
    case Primitive::Isize: return "Isize";
    case Primitive::F32: return "F32";
    case Primitive::F64: return "F64";
    case Primitive::String: return "String";
  }
  // Reached only for a value outside the enumerators, such as one made by a cast. Each name
  // function here then returns an empty name.
  return "";
}

// A linear, case-sensitive search over the table. "Bool", "char" and "&str" therefore find
// nothing.
std::optional<Primitive> primitive_from_rust_name(std::string_view ident) {
  struct Entry {
    std::string_view name;
    Primitive primitive;
  };
  static constexpr Entry kTable[] = {
      {"bool", Primitive::Bool},   {"i8", Primitive::I8},       {"u8", Primitive::U8},
      {"i16", Primitive::I16},     {"u16", Primitive::U16},     {"i32", Primitive::I32},
      {"u32", Primitive::U32},     {"i64", Primitive::I64},     {"u64", Primitive::U64},
      {"i128", Primitive::I128},   {"u128", Primitive::U128},   {"usize", Primitive::Usize},
      {"isize", Primitive::Isize}, {"f32", Primitive::F32},     {"f64", Primitive::F64},
      {"str", Primitive::String},  {"String", Primitive::String},
  };
  for (const Entry& entry : kTable) {
    if (entry.name == ident) return entry.primitive;
  }
  return std::nullopt;
}

std::string_view external_type_name(ExternalType e) {
  switch (e) {
    case ExternalType::Uuid: return "Uuid";
    case ExternalType::DateTimeUtc: return "DateTimeUtc";
    case ExternalType::Decimal: return "Decimal";
    case ExternalType::JsonValue: return "JsonValue";
    case ExternalType::NaiveDate: return "NaiveDate";
    case ExternalType::NaiveDateTime: return "NaiveDateTime";
    case ExternalType::Url: return "Url";
    case ExternalType::DecimalNumber: return "DecimalNumber";
  }
  return "";
}

std::string_view variant_kind_name(VariantKind k) {
  switch (k) {
    case VariantKind::Unit: return "Unit";
    case VariantKind::Struct: return "Struct";
    case VariantKind::Newtype: return "Newtype";
    case VariantKind::Tuple: return "Tuple";
  }
  return "";
}

std::string_view rename_rule_name(RenameRule rule) {
  switch (rule) {
    case RenameRule::CamelCase: return "camelCase";
    case RenameRule::PascalCase: return "PascalCase";
    case RenameRule::SnakeCase: return "snake_case";
    case RenameRule::KebabCase: return "kebab-case";
    case RenameRule::ScreamingSnakeCase: return "SCREAMING_SNAKE_CASE";
    case RenameRule::LowerCase: return "lowercase";
    case RenameRule::UpperCase: return "UPPERCASE";
    case RenameRule::ScreamingKebabCase: return "SCREAMING-KEBAB-CASE";
  }
  return {};
}

std::string_view optionality_name(Optionality o) {
  switch (o) {
    case Optionality::Required: return "Required";
    case Optionality::Optional: return "Optional";
    case Optionality::Nullable: return "Nullable";
    case Optionality::OptionalNullable: return "OptionalNullable";
  }
  return "";
}

std::string_view transport_name(Transport t) {
  switch (t) {
    case Transport::Unary: return "Unary";
    case Transport::Sse: return "Sse";
    case Transport::BinaryDownload: return "BinaryDownload";
    case Transport::BinaryUpload: return "BinaryUpload";
  }
  return "";
}

std::string_view http_method_name(HttpMethod m) {
  switch (m) {
    case HttpMethod::Delete: return "Delete";
    case HttpMethod::Get: return "Get";
    case HttpMethod::Patch: return "Patch";
    case HttpMethod::Post: return "Post";
    case HttpMethod::Put: return "Put";
  }
  return "";
}

std::string_view http_method_upper(HttpMethod m) {
  switch (m) {
    case HttpMethod::Delete: return "DELETE";
    case HttpMethod::Get: return "GET";
    case HttpMethod::Patch: return "PATCH";
    case HttpMethod::Post: return "POST";
    case HttpMethod::Put: return "PUT";
  }
  return "";
}

// A separator is added only once `out` is non-empty, so an empty leading segment adds none: {"",
// "a"} gives "a".
std::string joined_rust_path(const std::vector<std::string>& segments) {
  std::string out;
  for (const std::string& segment : segments) {
    if (!out.empty()) out += "::";
    out += segment;
  }
  return out;
}

namespace {

// A Param is replaced by the argument of the first matching name whose index also has an argument.
// The replacement is not searched again. Primitive and ExternalType have no children and pass
// through the visit unchanged.
void substitute_in_place(TypeExpr& ty, const std::vector<std::string>& params, const std::vector<TypeExpr>& args) {
  if (const auto* param = std::get_if<TypeExpr::Param>(&ty.value)) {
    for (size_t i = 0; i < params.size() && i < args.size(); ++i) {
      if (params[i] == param->name) {
        ty = args[i];
        return;
      }
    }
    return;
  }
  std::visit(
      [&](auto& node) {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, TypeExpr::Named>) {
          for (TypeExpr& arg : node.args) substitute_in_place(arg, params, args);
        } else if constexpr (std::is_same_v<Node, TypeExpr::Option> || std::is_same_v<Node, TypeExpr::List>) {
          substitute_in_place(*node.inner, params, args);
        } else if constexpr (std::is_same_v<Node, TypeExpr::Map>) {
          substitute_in_place(*node.key, params, args);
          substitute_in_place(*node.value, params, args);
        } else if constexpr (std::is_same_v<Node, TypeExpr::Tuple>) {
          for (TypeExpr& element : node.elements) substitute_in_place(element, params, args);
        }
      },
      ty.value);
}

}  // namespace

// Works on a copy, so `ty` stays as it is. With no parameters the copy is returned untouched.
TypeExpr substituted(const TypeExpr& ty, const std::vector<std::string>& params, const std::vector<TypeExpr>& args) {
  TypeExpr out = ty;
  if (!params.empty()) substitute_in_place(out, params, args);
  return out;
}

// "/users/{id}/files/{*rest}" becomes "/users/{}/files/{*}". A '{' without a later '}' is copied
// as it stands, and so is the rest of the route.
std::string route_shape(std::string_view route) {
  std::string out;
  for (size_t i = 0; i < route.size(); ++i) {
    if (route[i] == '{') {
      size_t close = route.find('}', i);
      if (close != std::string_view::npos) {
        out += (i + 1 < route.size() && route[i + 1] == '*') ? "{*}" : "{}";
        // Jumps to the closing brace, and the loop's increment steps past it. Everything between
        // the braces, a nested '{' included, is dropped up to the first '}'.
        i = close;
        continue;
      }
    }
    out += route[i];
  }
  return out;
}

// Only integers wider than 32 bits count. U32 gives false and U64, Usize and I128 give true.
// Floats are excluded by `is_float`, and Bool and String report 0 bits.
bool is_wide_int(Primitive p) {
  const NumberRange range = number_range(p);
  return !range.is_float && range.bits > 32;
}

// The fields are, in order, is_float, is_signed and bits. Isize and Usize are treated as 64-bit
// integers.
NumberRange number_range(Primitive p) {
  switch (p) {
    case Primitive::I8:
      return {false, true, 8};
    case Primitive::U8:
      return {false, false, 8};
    case Primitive::I16:
      return {false, true, 16};
    case Primitive::U16:
      return {false, false, 16};
    case Primitive::I32:
      return {false, true, 32};
    case Primitive::U32:
      return {false, false, 32};
    case Primitive::I64:
    case Primitive::Isize:
      return {false, true, 64};
    case Primitive::U64:
    case Primitive::Usize:
      return {false, false, 64};
    case Primitive::I128:
      return {false, true, 128};
    case Primitive::U128:
      return {false, false, 128};
    case Primitive::F32:
    case Primitive::F64:
      // Both float primitives report the same signed 64-bit range, so callers cannot tell F32 from
      // F64 by this range.
      return {true, true, 64};
    default:
      // Bool and String fall here and get the all-default range, which is not float, not signed, 0
      // bits.
      return {};
  }
}

}  // namespace vantrel::model
