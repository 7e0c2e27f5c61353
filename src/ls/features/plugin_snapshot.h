// What the TypeScript plugin is told after each rebuild: the generated
// directories and, for every mark of the generated code, the item it
// declares, its hover text and where its Rust declaration is, all in UTF-16
// offsets (the unit TypeScript counts in).
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "ls/state.h"

namespace vantrel::ls {

/// The "snapshot" message of the current snapshot; nothing without one.
/// Marks whose generated file or Rust file cannot be read, or whose item has
/// no Rust symbol, are left out.
std::optional<nlohmann::json> plugin_snapshot(const State& state);

}  // namespace vantrel::ls
