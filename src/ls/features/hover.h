// Hover text about API items: the typed answers, and the
// "textDocument/hover" entry of the method table (its degraded answer, and
// the contract text it adds below rust-analyzer's hover).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "ls/features/method.h"
#include "ls/plugin.h"
#include "ls/protocol.h"
#include "ls/state.h"

namespace vantrel::ls::hover {
/// Contract text for the item under the cursor, or nothing.
std::optional<MarkupHover> handle(State& state, const TextDocumentPositionParams& params);
/// The contract text to add below rust-analyzer's hover, or nothing.
std::optional<std::string> contract_markdown(State& state, const TextDocumentPositionParams& params);
/// The contract text about one item; nothing when the symbol's indexes no
/// longer fit the contract.
std::optional<std::string> markdown_for_symbol(const PackageSnapshot& package, const RustSymbol& symbol);
/// "textDocument/hover".
const Method& method();
}  // namespace vantrel::ls::hover