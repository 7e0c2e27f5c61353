// Find-references across the languages: the typed answers, and the
// "textDocument/references" entry of the method table.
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
/// "textDocument/references".
const Method& method();
}  // namespace vantrel::ls::references