// The declarations an extraction has lowered, by id, before the contract
// takes the reachable ones in name order. Records are shared: one taken over
// from the previous extraction is that extraction's record itself.
#pragma once

#include <map>

#include "model/ir.h"

namespace vantrel::engine::extract {

using LoweredTypes = std::map<model::SymbolId, model::Shared<model::TypeDecl>>;
using LoweredErrors = std::map<model::SymbolId, model::Shared<model::ErrorDecl>>;

}  // namespace vantrel::engine::extract
