// Contract spans and byte ranges as protocol locations, converted in the
// column unit agreed at the handshake.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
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

/// The text of a contract span (its file relative to the root), or nothing
/// when the file cannot be read or the offsets are not character boundaries.
std::optional<std::string> span_text(const State& state, const model::Span& span);

/// The location of bytes `start`..`end` of an indexed file text.
Location location(const std::filesystem::path& path, const IndexedText& text, uint32_t start, uint32_t end,
                  bool utf16);

/// Files read through the state (open buffer, else disk) once each, with
/// their line index, for answers that convert many places of the same files.
class TextCache {
 public:
  explicit TextCache(const State& state) : state_(state) {}
  /// The file's text; null when it cannot be read.
  const IndexedText* get(const std::filesystem::path& path);

 private:
  const State& state_;
  std::map<std::filesystem::path, std::unique_ptr<IndexedText>> files_;  ///< null: unreadable
};

}  // namespace vantrel::ls
