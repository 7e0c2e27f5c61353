// The one entry point of extraction: from the discovered workspace and one
// Cargo package to its API contract and every diagnostic found on the way.
// Module map, type lowering, endpoint lowering and router analysis run in a
// fixed order; only the declarations reachable from the endpoints are kept,
// and generated names are checked for collisions. Pure: it reads only what
// the file provider serves and keeps no state between calls.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/result.h"
#include "base/two_threads.h"
#include "engine/extract/lowered_decls.h"
#include "engine/extract/lowering_memo.h"
#include "engine/extract/modules.h"
#include "engine/workspace.h"
#include "model/diag.h"
#include "model/ir.h"
#include "model/vfs.h"

namespace vantrel::engine::extract {

/// A package's contract and its diagnostics, in the order found.
struct Extraction {
  model::Contract contract;
  std::vector<model::Diagnostic> diagnostics;

  /// True when some diagnostic is an error: the contract is then not complete
  /// enough to generate from (but may still be shown).
  bool has_errors() const;
};

/// Extracts `cargo_package` of `workspace`, naming its client `ts_package`.
/// The only failure is the "unknown-package" error for a name that is not a
/// member of the workspace; every other problem is a diagnostic in the result.
/// Trees in `parsed` (if given) stand in for parsing the files whose text they
/// match; the result is the same with or without them. Independent parts of
/// the work go through `run_both`; the result is the same however it runs
/// them. With `memo`, declarations whose inputs are as the memo's last
/// extraction saw them are taken from it rather than lowered again, with the
/// same result, and the memo records this extraction (see LoweringMemo).
base::Result<Extraction, model::Diagnostic> extract(const Workspace& workspace, std::string_view cargo_package,
                                                    std::string_view ts_package, const model::FileProvider& provider,
                                                    const ParsedFiles* parsed = nullptr,
                                                    const base::RunBoth& run_both = base::run_in_turn,
                                                    LoweringMemo* memo = nullptr);

/// The ids of the declarations in `types` and `errors` that the endpoints
/// reach, directly or through other declarations' fields (the contract keeps
/// exactly these), as views of the maps' keys. Hashed: every reference of
/// the contract goes through the set, and ordered ids compared long shared
/// prefixes at each step.
std::unordered_set<std::string_view> reachable_ids(const std::vector<model::Endpoint>& endpoints,
                                                   const LoweredTypes& types, const LoweredErrors& errors);

/// Appends the declaration ids a type expression names (through options,
/// lists and maps) to `out`.
void collect_expr(const model::TypeExpr& expr, std::vector<model::SymbolId>& out);

/// Appends the ids an endpoint names directly to `out`: its parameters, JSON
/// body and success body (through `collect_expr`), then its error references.
void collect_endpoint(const model::Endpoint& endpoint, std::vector<model::SymbolId>& out);
/// The same, as pointers into `endpoint`, copying no id.
void collect_endpoint(const model::Endpoint& endpoint, std::vector<const model::SymbolId*>& out);

}  // namespace vantrel::engine::extract
