// A change between two contracts of one package, classified by what a client
// generated from the older contract does against a server built from the
// newer one. Records are plain values; the diff stage builds them and the
// command line prints them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/ir.h"
#include "model/span.h"

namespace vantrel::engine::diff {

/// Which way the data of a change travels, seen from the client.
enum class Direction { Request, Response, Both };

/// "request", "response" or "both".
std::string_view direction_name(Direction direction);

/// The contract a change's span points into.
enum class Side { Now, Base };

struct Change {
  std::string_view code;  ///< kebab-case, a string literal
  bool breaking = false;  ///< an old client fails against the new server
  std::string package;    ///< the npm package name
  std::optional<model::SymbolId> symbol;  ///< the item the change is about; none for a whole package
  /// The item as a reader knows it: its Rust path ("app::models::User::name")
  /// and its name on the wire ("displayName", "GET /users/{id}"), where it
  /// has one.
  std::optional<std::string> rust_path;
  std::optional<std::string> wire_name;
  std::optional<Direction> direction;     ///< none for endpoint- and package-level changes
  std::string message;
  std::optional<model::Span> span;  ///< in the newer sources, or the base's where the item is gone
  Side side = Side::Now;

  bool operator==(const Change&) const = default;
};

/// Sorts changes into the order they are printed: by package, then the
/// newer sources' places before the base's, then file, offset, code, symbol
/// and message, so equal inputs print identically.
void sort_changes(std::vector<Change>& changes);

/// Folds records about the same item with the same code into one: the
/// directions combine ("request" and "response" give "both") and the record
/// breaks when either did.
std::vector<Change> merge_changes(std::vector<Change> changes);

}  // namespace vantrel::engine::diff
