// Map keys named by an Api type, checked once the whole contract is known:
// serde_json can write a key only as a JSON string, so the type must be a
// newtype over a key type or an enum serde writes as a bare string.
#pragma once

#include <vector>

#include "model/diag.h"
#include "model/ir.h"

namespace vantrel::engine::extract {

/// Whether `key` is a type serde_json writes as a map key (a string): a
/// String, an integer, a bool, a Uuid, a newtype over one of them, or an
/// externally tagged enum of unit variants only.
bool is_string_key(const model::Contract& contract, const model::TypeExpr& key);

/// Appends an "invalid-map-key" error for each map, in a type or an
/// endpoint, whose key is a named type that serde_json cannot write as a key.
void check_map_keys(const model::Contract& contract, std::vector<model::Diagnostic>& diagnostics);

}  // namespace vantrel::engine::extract
