// Which contract item lies under the editor's cursor. Every cross-language
// feature starts here. Three kinds of files know their items: a generated
// TypeScript file through the marks the generator recorded, a Rust file of the
// workspace through the RustSymbol list and the router mounts, and an
// application TypeScript file through the usage index.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ls/state.h"

namespace vantrel::ls {

struct Resolved {
  std::string symbol;          ///< the item's SymbolId text
  std::filesystem::path path;  ///< the file the request was about
  size_t package = 0;          ///< index into the snapshot's packages
  uint32_t start = 0;          ///< byte offsets of the text that stands for the item
  uint32_t end = 0;
};

/// The item under (line, character) of the document `uri`, or nothing.
std::optional<Resolved> resolve(const State& state, std::string_view uri, uint32_t line, uint32_t character);

/// Where a router call names `endpoint`'s handler: the handler name at the
/// end of the mount span when the bytes there are exactly that name (as in
/// `handlers::get_user`), else the whole span.
std::pair<uint32_t, uint32_t> narrow_mount(std::string_view text, const model::Span& mount,
                                           const model::Endpoint& endpoint);

}  // namespace vantrel::ls
