// The names that API items get in the generated TypeScript, checked before
// anything is generated. The generator keeps most names working: a package
// that declares a name it also imports from the runtime package (a type
// called `Schema`, `Effect` or `Stream`) imports the runtime's name under an
// alias. What no alias can fix is refused here, on the Rust name, with what to
// rename: words that JavaScript reserves, TypeScript's own type names, the
// generated client's `ApiConfig` and `layer`, the globals and parameter names
// that generated code relies on, and two items that would generate the same
// name in one file or in the package's index.
#pragma once

#include <vector>

#include "model/diag.h"
#include "model/ir.h"

namespace vantrel::engine::extract {

/// Appends an error for every name of `contract` that cannot stand in the
/// generated package: "invalid-api-item" for a name that no generated file
/// may declare, "name-collision" for two items generating one name.
void check_ts_names(const model::Contract& contract, std::vector<model::Diagnostic>& diagnostics);

}  // namespace vantrel::engine::extract
