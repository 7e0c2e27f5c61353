// The cross-language answers: each feature takes its typed request and the
// analysis state and returns a value; none sees JSON or the connection. A
// feature that finds nothing returns an empty value, which the proxy answers
// as a null result or leaves rust-analyzer's answer unchanged with.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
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
}  // namespace vantrel::ls::hover

namespace vantrel::ls::definition {
/// Where the item under the cursor is defined on the other side; empty when
/// nothing is known.
std::vector<Location> handle(State& state, const TextDocumentPositionParams& params);
}  // namespace vantrel::ls::definition

namespace vantrel::ls::references {
/// Every mention of the item under the cursor in Rust and TypeScript, or
/// nothing when the cursor is on no contract item.
/// `hub` (null when none runs) adds the plugin's property places.
std::optional<std::vector<Location>> handle(State& state, PluginHub* hub, const ReferenceParams& params);
/// The TypeScript mentions to add to rust-analyzer's references.
std::vector<Location> ts_locations(State& state, PluginHub* hub, const ReferenceParams& params);
/// Where the app's TypeScript uses `symbol` of `package`, each place once.
/// The usage index's places first, then the plugin's property places.
std::vector<Location> ts_usage_locations(const State& state, PluginHub* hub, const PackageSnapshot& package,
                                         std::string_view symbol);
}  // namespace vantrel::ls::references

namespace vantrel::ls::rename {
/// "_" or an ASCII letter, then "_", ASCII letters and digits.
bool is_identifier(std::string_view text);
/// The edit that renames the item under the cursor on both sides, nothing
/// when the cursor is on no contract item, or why the rename is refused.
base::Result<std::optional<WorkspaceEdit>, std::string> handle(State& state, PluginHub* hub,
                                                               const RenameParams& params);
/// The app's TypeScript edits that go with rust-analyzer's Rust rename, whose
/// text edits (their documents and ranges) are `ra_edits`; nothing when the
/// item is no API item or nothing in the app follows its name.
std::optional<WorkspaceEdit> ts_complement(State& state, PluginHub* hub, const RenameParams& params,
                                           const std::vector<Location>& ra_edits);
/// The range and text of the name under the cursor, or nothing.
std::optional<PrepareRename> prepare(State& state, const TextDocumentPositionParams& params);
}  // namespace vantrel::ls::rename
