// Checks on enums that need the whole contract: what an internally tagged
// newtype variant holds, and untagged variants an earlier one shadows.
#pragma once

#include <vector>

#include "model/diag.h"
#include "model/ir.h"

namespace vantrel::engine::extract {

/// Appends an error for each internally tagged newtype variant whose payload
/// is not an Api struct with named fields (serde can put only a struct's
/// fields beside the tag, and fails at run time on anything else), and an
/// "untagged-overlap" warning for each untagged variant whose JSON an earlier
/// variant already accepts (serde and the generated schema both take the
/// first variant that reads, so the later one is never decoded).
void check_enum_payloads(const model::Contract& contract, std::vector<model::Diagnostic>& diagnostics);

}  // namespace vantrel::engine::extract
