// Go-to-definition across the languages: the typed answer, and the
// "textDocument/definition" entry of the method table (its places are added
// to rust-analyzer's, or stand in for its error).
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

namespace vantrel::ls::definition {
/// Where the item under the cursor is defined on the other side.
struct Answer {
  std::vector<Location> locations;  ///< empty when nothing is known
  /// From Rust the answer is every generated declaration, a list even of
  /// one; from TypeScript it is the one Rust name.
  bool list = false;
};
Answer handle(State& state, const TextDocumentPositionParams& params);
/// "textDocument/definition".
const Method& method();
}  // namespace vantrel::ls::definition