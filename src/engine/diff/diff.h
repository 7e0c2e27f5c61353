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

/// Whether the server's struct (a declaration of the newer contract) rejects
/// JSON properties it does not know (`#[serde(deny_unknown_fields)]`). The
/// contract does not record it, so the caller answers from the sources; it is
/// asked only for structs that lost a field the client sends.
using DeniesUnknownFields = std::function<bool(const model::TypeDecl&)>;

/// The changes from `base` to `now` of one package. Either side may be null:
/// a package on one side only is one "package-added" or "package-removed"
/// record. The result is merged and sorted (`merge_changes`, `sort_changes`).
std::vector<Change> diff_contracts(const model::Contract* base, const model::Contract* now,
                                   const DeniesUnknownFields& denies_unknown_fields);

}  // namespace vantrel::engine::diff
