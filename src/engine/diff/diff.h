// The diff stage: from a package's base contract and its contract now to the
// list of changes an already deployed client would notice. Pure: it compares
// wire shapes (JSON property names, tags, routes, statuses and the values
// serde writes and reads), never Rust spellings, so a Rust rename that keeps
// the wire name is no change.
#pragma once

#include <functional>
#include <vector>

#include "engine/diff/change.h"
#include "model/ir.h"

namespace vantrel::engine::diff {

/// The changes from `base` to `now` of one package. Either side may be null:
/// a package on one side only is one "package-added" or "package-removed"
/// record. The result is merged and sorted (`merge_changes`, `sort_changes`).
std::vector<Change> diff_contracts(const model::Contract* base, const model::Contract* now);

}  // namespace vantrel::engine::diff
