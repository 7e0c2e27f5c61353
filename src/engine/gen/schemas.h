// Schema lowering helpers that need no generator context: property keys and
// the names a type expression references. The context-bound parts
// (ts_type, schema_expr, declaration items) are members of TsLowering
// (engine/gen/ts_lowering.h).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/gen/ts_lowering.h"
#include "model/ir.h"

namespace vantrel::engine::gen {

/// The property key under which a wire name is written: bare when it is a
/// plain ASCII identifier (letters, digits, "_", "$", not starting with a
/// digit), otherwise double-quoted with inner double quotes escaped.
std::string object_key(std::string_view name);

/// Adds the name of every `Named` reference inside `ty` to `names`.
void collect_named(const model::TypeExpr& ty, NameSet& names);

/// `names` joined with `separator` between them.
std::string joined(const std::vector<std::string>& names, std::string_view separator);

bool is_nullable(model::Optionality o);
bool is_optional(model::Optionality o);

/// A field as an interface property and as a schema-object entry, each
/// marked for the field.
InterfaceField interface_field(const TsLowering& lowering, const model::Field& field);
ObjectEntry object_entry(TsLowering& lowering, const model::Field& field);
std::vector<InterfaceField> interface_fields(const TsLowering& lowering, const std::vector<model::Field>& fields);
std::vector<ObjectEntry> object_entries(TsLowering& lowering, const std::vector<model::Field>& fields);

/// Whether the package's schemas send any name that differs from the one
/// they decode, and so need the runtime's `renameOnSend`.
bool uses_rename_on_send(const model::Contract& contract);

/// (wire name, name serde reads) of every field whose two names differ.
std::vector<std::pair<std::string, std::string>> field_renames(const std::vector<model::Field>& fields);

}  // namespace vantrel::engine::gen
