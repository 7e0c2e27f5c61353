// Where application TypeScript reads or writes a generated property (a field
// or a parameter). Plain usage scanning cannot see property accesses, so the
// TypeScript plugin is asked, through the hub, for the rename locations of
// the property's declaration in the generated file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "ls/plugin.h"
#include "ls/state.h"

namespace vantrel::ls {

/// A place in a TypeScript file, in bytes.
struct PropertyLocation {
  std::filesystem::path file;
  uint32_t start = 0;
  uint32_t end = 0;
  bool operator==(const PropertyLocation&) const = default;
};

/// The seconds to wait for the plugin: `value` read as a whole number with an
/// optional leading "+", else 3 (unset, empty, not a number, too large).
uint64_t plugin_timeout_seconds(const char* value);

/// The app's TypeScript places the plugin reports for `symbol`'s property,
/// in its order, without generated files, files other than ".ts"/".tsx" and
/// unreadable files. Empty without a hub, for other kinds of items, or when
/// the query fails (the failure goes to standard error).
std::vector<PropertyLocation> property_locations(const State& state, PluginHub* hub, const PackageSnapshot& package,
                                                 const RustSymbol& symbol);

}  // namespace vantrel::ls
