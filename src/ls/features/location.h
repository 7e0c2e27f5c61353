// Contract spans and byte ranges as protocol locations, converted in the
// column unit agreed at the handshake.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "ls/protocol.h"
#include "ls/state.h"
#include "model/span.h"

namespace vantrel::ls {

/// The location of bytes `start`..`end` of `text`, the content of `path`.
Location location(const std::filesystem::path& path, std::string_view text, uint32_t start, uint32_t end, bool utf16);

/// The location of a contract span (its file relative to the root), or
/// nothing when the file cannot be read.
std::optional<Location> span_location(const State& state, const model::Span& span);

}  // namespace vantrel::ls
