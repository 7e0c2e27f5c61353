// Positions and URIs: the analysis speaks in file paths and byte offsets, the
// editor in `file:` URIs and line/character positions whose characters are
// UTF-16 code units unless UTF-8 was agreed at the handshake. Every part of
// the server converts through these functions, so paths and offsets become
// protocol values, and paths are compared, the same way everywhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/line_index.h"

namespace vantrel::ls {

/// A 0-based line and character (UTF-16 units or bytes, as agreed).
struct Position {
  uint32_t line = 0;
  uint32_t character = 0;
  bool operator==(const Position&) const = default;
};

struct Range {
  Position start;
  Position end;
  bool operator==(const Range&) const = default;
};

/// A `file:` URI for `path`: letters, digits and "-._~/" are kept, every other
/// byte is percent-encoded in lower-case hexadecimal; backslashes become "/".
std::string path_to_uri(const std::filesystem::path& path);

/// The path of a `file:` URI with no authority or "localhost"; nothing for
/// other schemes, other hosts, bad percent escapes or non-UTF-8 results.
std::optional<std::filesystem::path> uri_to_path(std::string_view uri);

/// `path` relative to `root` ("/"-separated), or nothing when it does not lie
/// under the root.
std::optional<std::string> root_relative(const std::filesystem::path& root, const std::filesystem::path& path);

/// The protocol range of the bytes `start`..`end` of `text`.
Range range(std::string_view text, uint32_t start, uint32_t end, bool utf16);

/// A path as text normalised for comparison: "/" separators and a lower-case
/// drive letter; nothing else changes.
std::string path_key(const std::filesystem::path& path);

/// The byte offset of a protocol position in `text` (clamped as LineIndex
/// clamps).
uint32_t offset_at(std::string_view text, uint32_t line, uint32_t character, bool utf16);

/// A text with its line index, built once, for converting many offsets or
/// positions of one file: `range` and `offset_at` above index the whole text
/// on every call.
class IndexedText {
 public:
  explicit IndexedText(std::string text) : text_(std::move(text)), index_(text_) {}
  IndexedText(const IndexedText&) = delete;
  IndexedText& operator=(const IndexedText&) = delete;

  const std::string& text() const { return text_; }
  /// As `range` (text, start, end, utf16).
  Range range(uint32_t start, uint32_t end, bool utf16) const;
  /// As `offset_at` (text, line, character, utf16).
  uint32_t offset_at(uint32_t line, uint32_t character, bool utf16) const;
  /// The UTF-16 code units of the text before byte `offset` (clamped). The
  /// units before each line are counted on the first call, once per text.
  size_t utf16_offset(size_t offset) const;
  /// The inverse: the byte offset of UTF-16 offset `units`. An offset between
  /// the two units of a surrogate pair gives the end of its character, one
  /// past the text the end of the text. Shares the per-line table of
  /// `utf16_offset`, so only the line found is walked.
  size_t byte_offset_of_utf16(size_t units) const;

 private:
  /// UTF-16 units before each line, counted on the first call.
  const std::vector<size_t>& line_units() const;

  std::string text_;
  model::LineIndex index_;
  mutable std::vector<size_t> line_units_;  ///< UTF-16 units before each line; empty until needed
};

}  // namespace vantrel::ls
