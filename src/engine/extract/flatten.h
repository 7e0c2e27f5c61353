// `#[serde(flatten)]`: serde writes a flattened field's own keys among those
// of the struct that holds it, and reads them back from there. Lowering keeps
// each flattened field as it is written, with its type; once every
// declaration is lowered, this pass puts in its place what serde puts on the
// wire, so that generation, diff and the language server see plain fields.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "engine/extract/lowered_decls.h"
#include "model/diag.h"
#include "model/ir.h"

namespace vantrel::engine::extract {

/// Replaces every field whose id is in `flattened` by what serde writes for
/// it: the fields of a flattened struct, as that use binds the struct's type
/// parameters (flattened structs within it included), or, for a flattened
/// map that takes any JSON value, the rest of the struct's keys. What serde
/// cannot read back or a client could not tell apart is reported and left
/// out: a flattened enum, newtype or `Option`, a map of any other value, a
/// second rest map, a key that comes twice, a struct that flattens itself,
/// and `deny_unknown_fields` on either side (serde does not support it with
/// flatten).
void merge_flattened(LoweredTypes& types, LoweredErrors& errors, const std::set<model::SymbolId>& flattened,
                     std::vector<model::Diagnostic>& diagnostics);

}  // namespace vantrel::engine::extract
