// The unused-endpoint lint: every endpoint the app never really uses (see
// UsageIndex::strongly_used_endpoints), reported on its handler.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/config.h"
#include "model/diag.h"
#include "model/ir.h"

namespace vantrel::engine {

/// One "unused-endpoint" diagnostic per endpoint of `contract`, in contract
/// order, that is neither `allow_unused` nor in `used`: an error at level
/// Deny, a warning at Warn, nothing at Off. It stands on the `#[api]`
/// attribute, else on the handler's name.
std::vector<model::Diagnostic> unused_endpoint_diagnostics(const model::Contract& contract,
                                                           const std::set<std::string>& used, LintLevel level);

}  // namespace vantrel::engine
