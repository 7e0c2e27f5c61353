// The keys of every contract.json record: for each record type the keys in
// the order they are written, with the member each one holds. The writer
// (contract_json.cc) and the reader (contract_json_read.cc) both walk these
// tables, so adding or renaming a key is one change here. How a member is
// written follows from its type: std::optional members are omitted when
// empty; a key marked `omitted_when_default` is omitted while its member holds
// the default value and reads as that default when absent. Tagged unions
// (TypeExpr, TypeShape, the bodies) are not records and are coded by hand.
#pragma once

#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "model/ir.h"

namespace vantrel::model::contract_json {

// One entry of a record's key table holds the name written in the file, the member it holds, and
// whether the writer skips the key while that member equals its value-initialized default.
template <class Record, class Member>
struct Key {
  std::string_view name;
  Member Record::*member;
  bool omitted_when_default = false;
};

// This is the usual key, written whenever its member is not an empty optional.
template <class Record, class Member>
constexpr Key<Record, Member> key(std::string_view name, Member Record::*member) {
  return {name, member, false};
}

// Use this for members whose default should leave no trace in the file. The writer compares
// against Member{}, so the member type needs a default constructor and ==. The flag has no effect
// on optional members, which are skipped when empty anyway.
template <class Record, class Member>
constexpr Key<Record, Member> key_omitted_when_default(std::string_view name, Member Record::*member) {
  return {name, member, true};
}

/// Specialised for every record type; `kKeys` is a tuple of `Key`s.
template <class Record>
struct Keys;

/// Whether `T` is written as an object with a key table.
template <class T>
concept Record = requires { Keys<T>::kKeys; };

// These are the member types the writer treats as optional: it tests each as a bool, skips the key
// when false and writes *member otherwise.
template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;
// OptionalText joins std::optional here, so it must support the same test and dereference.
template <>
inline constexpr bool kIsOptional<OptionalText> = true;

/// Calls `visit(key)` for every key of `R`, in order.
template <class R, class Visit>
void for_each_key(Visit&& visit) {
  // The comma fold calls visit once per key, left to right through the tuple, which fixes the key
  // order in the written text; visit must be generic because each Key has its own member type.
  std::apply([&](const auto&... keys) { (visit(keys), ...); }, Keys<R>::kKeys);
}

template <>
struct Keys<Span> {
  // The order of each tuple below is the order in the file; reordering changes every written
  // contract.json, while reading still accepts keys in any order.
  static constexpr auto kKeys = std::tuple{key("file", &Span::file), key("start", &Span::start),
                                           key("end", &Span::end)};
};

template <>
struct Keys<DeclSpans> {
  static constexpr auto kKeys = std::tuple{key("name", &DeclSpans::name), key("full", &DeclSpans::full),
                                           key("attr", &DeclSpans::attr)};
};

template <>
struct Keys<Field> {
  // The ty key goes through the hand-coded TypeExpr writer; no key here is marked, so each is
  // written unless its member is an empty optional.
  static constexpr auto kKeys =
      std::tuple{key("id", &Field::id),   key("rust_name", &Field::rust_name),
                 key("wire_name", &Field::wire_name), key("de_name", &Field::de_name),
                 key("rename_all", &Field::rename_all), key("rename_all_de", &Field::rename_all_de),
                 key("ty", &Field::ty),
                 key("optionality", &Field::optionality), key("docs", &Field::docs),
                 key("spans", &Field::spans)};
};

template <>
struct Keys<EnumVariant> {
  // The aliases and elements keys are left out while they hold their defaults, so a variant that
  // uses neither writes no key for them.
  static constexpr auto kKeys =
      std::tuple{key("id", &EnumVariant::id),
                 key("rust_name", &EnumVariant::rust_name),
                 key("wire_name", &EnumVariant::wire_name),
                 key("de_name", &EnumVariant::de_name),
                 key("rename_all", &EnumVariant::rename_all),
                 key("rename_all_de", &EnumVariant::rename_all_de),
                 key_omitted_when_default("aliases", &EnumVariant::aliases),
                 key("kind", &EnumVariant::kind),
                 key("fields", &EnumVariant::fields),
                 key_omitted_when_default("elements", &EnumVariant::elements),
                 key("docs", &EnumVariant::docs),
                 key("spans", &EnumVariant::spans)};
};

template <>
struct Keys<TypeDecl> {
  // The shape key is written by the TypeShape visitor as a one-key object such as {"Struct": ...};
  // type_params is left out while default.
  static constexpr auto kKeys =
      std::tuple{key("id", &TypeDecl::id),        key("rust_path", &TypeDecl::rust_path),
                 key("rust_name", &TypeDecl::rust_name), key("ts_name", &TypeDecl::ts_name),
                 key_omitted_when_default("type_params", &TypeDecl::type_params),
                 key("shape", &TypeDecl::shape),  key("docs", &TypeDecl::docs),
                 key("spans", &TypeDecl::spans)};
};

template <>
struct Keys<ErrorVariant> {
  static constexpr auto kKeys =
      std::tuple{key("id", &ErrorVariant::id),         key("rust_name", &ErrorVariant::rust_name),
                 key("tag", &ErrorVariant::tag),       key("rename_all", &ErrorVariant::rename_all),
                 key("status", &ErrorVariant::status),
                 key("fields", &ErrorVariant::fields), key("docs", &ErrorVariant::docs),
                 key("spans", &ErrorVariant::spans)};
};

template <>
struct Keys<ErrorDecl> {
  static constexpr auto kKeys =
      std::tuple{key("id", &ErrorDecl::id),         key("rust_path", &ErrorDecl::rust_path),
                 key("rust_name", &ErrorDecl::rust_name), key("ts_name", &ErrorDecl::ts_name),
                 key("variants", &ErrorDecl::variants),   key("docs", &ErrorDecl::docs),
                 key("spans", &ErrorDecl::spans)};
};

template <>
struct Keys<ErrorRef> {
  // Only these two members of an ErrorRef reach the file.
  static constexpr auto kKeys = std::tuple{key("id", &ErrorRef::id), key("name", &ErrorRef::name)};
};

template <>
struct Keys<Param> {
  static constexpr auto kKeys = std::tuple{key("id", &Param::id), key("name", &Param::name),
                                           key("rename_all", &Param::rename_all), key("ty", &Param::ty), key("required", &Param::required),
                                           key("span", &Param::span)};
};

template <>
struct Keys<RequestShape> {
  // The body key is written by the RequestBody overload, as a one-key Json object or the string
  // "Binary".
  static constexpr auto kKeys =
      std::tuple{key("path_params", &RequestShape::path_params), key("query_params", &RequestShape::query_params),
                 key("body", &RequestShape::body)};
};

template <>
struct Keys<SuccessChannel> {
  // The body key goes through the SuccessBody overload, so it is a bare string for Empty and
  // Binary and a one-key object otherwise.
  static constexpr auto kKeys = std::tuple{key("transport", &SuccessChannel::transport),
                                           key("status", &SuccessChannel::status), key("body", &SuccessChannel::body)};
};

template <>
struct Keys<Endpoint> {
  // The two trailing keys are omitted while default, so an endpoint that sets neither writes at
  // most the first twelve keys.
  static constexpr auto kKeys = std::tuple{
      key("id", &Endpoint::id),
      key("rust_path", &Endpoint::rust_path),
      key("rust_name", &Endpoint::rust_name),
      key("ts_module", &Endpoint::ts_module),
      key("ts_name", &Endpoint::ts_name),
      key("route", &Endpoint::route),
      key("method", &Endpoint::method),
      key("request", &Endpoint::request),
      key("success", &Endpoint::success),
      key("errors", &Endpoint::errors),
      key("docs", &Endpoint::docs),
      key("spans", &Endpoint::spans),
      key_omitted_when_default("router_mounts", &Endpoint::router_mounts),
      key_omitted_when_default("allow_unused", &Endpoint::allow_unused),
  };
};

template <>
struct Keys<PackageMeta> {
  static constexpr auto kKeys = std::tuple{key("ts_package", &PackageMeta::ts_package),
                                           key("cargo_package", &PackageMeta::cargo_package)};
};

template <>
struct Keys<SourceLines> {
  static constexpr auto kKeys = std::tuple{key("file", &SourceLines::file), key("starts", &SourceLines::starts)};
};

template <>
struct Keys<Contract> {
  // The schema_version key is the first key of the outermost object; source_lines is left out
  // while it holds its default.
  static constexpr auto kKeys =
      std::tuple{key("schema_version", &Contract::schema_version), key("package", &Contract::package),
                 key("endpoints", &Contract::endpoints), key("types", &Contract::types),
                 key("errors", &Contract::errors),
                 key_omitted_when_default("source_lines", &Contract::source_lines)};
};

}  // namespace vantrel::model::contract_json
