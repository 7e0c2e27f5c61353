// The `#[serde(...)]` attributes of API types: their merged, parsed form, the
// rules for each position they can stand in, and the wire optionality of a
// field. Only what generated schemas can describe exactly is accepted; every
// other key is refused with the reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "model/ir.h"
#include "rustsyn/attribute.h"
#include "rustsyn/types.h"
#include "syntax/rename.h"
#include "syntax/syn_error.h"

namespace vantrel::syntax {

/// The merged content of every `#[serde(...)]` attribute of one item.
///
/// serde names things separately for writing and reading
/// (`rename(serialize = "a", deserialize = "b")`); `rename`, `rename_all` and
/// `rename_all_fields` are the names and rules for writing, the `_de`
/// members those for reading. A plain `rename = "x"` sets both.
struct SerdeAttrs {
  std::vector<std::string> aliases;  ///< every `alias = "..."`, in order
  std::optional<std::string> rename;
  std::optional<std::string> rename_de;
  std::optional<std::string> tag;
  std::optional<std::string> content;
  bool untagged = false;
  bool transparent = false;
  bool deny_unknown_fields = false;
  bool flatten = false;  ///< a field whose own keys stand among its owner's
  bool use_default = false;  ///< `default` or `default = "path"` (`default` is a C++ keyword)
  bool skip = false;                ///< neither written nor read
  bool skip_serializing = false;    ///< never written
  bool skip_deserializing = false;  ///< never read (the default stands in)
  std::optional<std::string> skip_serializing_if;  ///< the predicate's path

  std::optional<RenameRule> rename_all;
  std::optional<RenameRule> rename_all_de;
  std::optional<RenameRule> rename_all_fields;
  std::optional<RenameRule> rename_all_fields_de;

  /// Whether any `rename_all` or `rename_all_fields` rule is set.
  bool has_rename_all() const { return rename_all || rename_all_de; }
  bool has_rename_all_fields() const { return rename_all_fields || rename_all_fields_de; }
  /// Whether any of the `skip` keys is set.
  bool has_skip() const { return skip || skip_serializing || skip_deserializing || skip_serializing_if; }

  /// Reads the `serde` attributes among `attrs`, in order; a later string
  /// value replaces an earlier one. Fails at the first unsupported entry.
  static base::Result<SerdeAttrs, SynError> from_attrs(const std::vector<rustsyn::Attribute>& attrs);

  bool operator==(const SerdeAttrs&) const = default;
};

// Position rules. Each fails with the first rule the attributes break,
// naming `label` ("Api" or "ApiError") and pointing at `at`.

/// A field of a struct or struct variant.
base::Result<base::Unit, SynError> validate_field(const SerdeAttrs& attrs, std::string_view label, Range at);
/// A variant of an enum.
base::Result<base::Unit, SynError> validate_enum_variant(const SerdeAttrs& attrs, std::string_view label, Range at);
/// An ApiError enum; it must be tagged `_tag`, which the server library
/// writes and clients catch errors by.
base::Result<base::Unit, SynError> validate_enum_container(const SerdeAttrs& attrs, std::string_view label,
                                                           Range at);
/// An Api enum, in any representation serde has: `tag` and `content`
/// together, `tag` alone, `untagged`, or none (externally tagged).
base::Result<base::Unit, SynError> validate_api_enum_container(const SerdeAttrs& attrs, Range at);
/// A struct with named fields.
base::Result<base::Unit, SynError> validate_struct_container(const SerdeAttrs& attrs, std::string_view label,
                                                             Range at);
/// A tuple struct of one field.
base::Result<base::Unit, SynError> validate_newtype_container(const SerdeAttrs& attrs, std::string_view label,
                                                              Range at);
/// The field of a `#[serde(transparent)]` struct: it must carry nothing.
base::Result<base::Unit, SynError> validate_transparent_field(const SerdeAttrs& attrs, std::string_view label,
                                                              Range at);

/// What a field puts on the wire: its type (the `T` of an `Option<T>`) and
/// whether the key may be missing and the value null.
struct FieldWireShape {
  rustsyn::Type ty;
  model::Optionality optionality = model::Optionality::Required;
  /// `skip`: the field is never on the wire.
  bool omitted = false;

  /// The shape of a field declared with type `field_type` and `attrs`, in a
  /// struct whose container `#[serde(default)]` is `container_default`.
  /// A field serde writes but cannot read back (left out when written but
  /// required when read) is refused: no client could send what it receives.
  static base::Result<FieldWireShape, SynError> from_type(const rustsyn::Type& field_type, const SerdeAttrs& attrs,
                                                          bool container_default = false);
};

/// The `T` of `Option<T>` (by last path segment, so `std::option::Option<T>`
/// counts), or nothing for any other type.
std::optional<rustsyn::Type> option_inner_type(const rustsyn::Type& ty);

}  // namespace vantrel::syntax
