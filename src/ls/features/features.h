// The cross-language answers: each feature takes its typed request and the
// analysis state and returns a value; none sees JSON or the connection. Until
// the contract-aware answers land, every feature finds nothing, which the
// proxy answers as a null result.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "ls/protocol.h"
#include "ls/state.h"

namespace vantrel::ls::hover {
/// Contract text for the item under the cursor, or nothing.
std::optional<MarkupHover> handle(State& state, const TextDocumentPositionParams& params);
/// The contract text to add below rust-analyzer's hover, or nothing.
std::optional<std::string> contract_markdown(State& state, const TextDocumentPositionParams& params);
}  // namespace vantrel::ls::hover

namespace vantrel::ls::definition {
/// Where the item under the cursor is defined on the other side; empty when
/// nothing is known.
std::vector<Location> handle(State& state, const TextDocumentPositionParams& params);
}  // namespace vantrel::ls::definition

namespace vantrel::ls::references {
/// Every mention of the item under the cursor in Rust and TypeScript, or
/// nothing when the cursor is on no contract item.
std::optional<std::vector<Location>> handle(State& state, const ReferenceParams& params);
/// The TypeScript mentions to add to rust-analyzer's references.
std::vector<Location> ts_locations(State& state, const ReferenceParams& params);
}  // namespace vantrel::ls::references

namespace vantrel::ls::rename {
/// The edit that renames the item under the cursor on both sides, nothing
/// when the cursor is on no contract item, or why the rename is refused.
base::Result<std::optional<WorkspaceEdit>, std::string> handle(State& state, const RenameParams& params);
/// The range of the renameable name under the cursor, or nothing.
std::optional<Range> prepare(State& state, const TextDocumentPositionParams& params);
}  // namespace vantrel::ls::rename
