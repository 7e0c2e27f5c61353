/*
 * Turns byte ranges of files into protocol locations, either through an IndexedText's line index
 * or through freshly read text, with columns counted in UTF-16 or not as `utf16` says. Contract
 * spans are resolved against the state's root. TextCache keeps each read, failures included, so
 * answers that convert many places of one file read it once.
 */
#include "ls/features/location.h"

#include "base/utf8.h"
#include "ls/convert.h"

namespace vantrel::ls {

Location location(const std::filesystem::path& path, std::string_view text, uint32_t start, uint32_t end, bool utf16) {
  return Location{path_to_uri(path), range(text, start, end, utf16)};
}

Location location(const std::filesystem::path& path, const IndexedText& text, uint32_t start, uint32_t end,
                  bool utf16) {
  return Location{path_to_uri(path), text.range(start, end, utf16)};
}

std::optional<std::string> span_text(const State& state, const model::Span& span) {
  std::optional<std::string> text = state.read_text(state.root() / span.file.str());
  // A span is rejected when start lies past end, end lies past the text, or either offset falls
  // inside a UTF-8 character, so the substr below can neither throw nor split a character.
  if (!text || span.start > span.end || span.end > text->size() || !base::is_char_boundary(*text, span.start) ||
      !base::is_char_boundary(*text, span.end))
    return std::nullopt;
  return text->substr(span.start, span.end - span.start);
}

const IndexedText* TextCache::get(const std::filesystem::path& path) {
  auto found = files_.find(path);
  if (found == files_.end()) {
    std::optional<std::string> text = state_.read_text(path);
    // An unreadable file is stored as null, so later gets for the same path return null without
    // reading it again.
    found = files_.emplace(path, text ? std::make_unique<IndexedText>(std::move(*text)) : nullptr).first;
  }
  return found->second.get();
}

std::optional<Location> span_location(const State& state, const model::Span& span) {
  std::filesystem::path path = state.root() / span.file.str();
  std::optional<std::string> text = state.read_text(path);
  if (!text) return std::nullopt;
  return location(path, *text, span.start, span.end, state.utf16());
}

}  // namespace vantrel::ls
