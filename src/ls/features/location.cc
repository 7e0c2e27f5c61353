#include "ls/features/location.h"

#include "ls/convert.h"

namespace vantrel::ls {

Location location(const std::filesystem::path& path, std::string_view text, uint32_t start, uint32_t end, bool utf16) {
  return Location{path_to_uri(path), range(text, start, end, utf16)};
}

std::optional<Location> span_location(const State& state, const model::Span& span) {
  std::filesystem::path path = state.root() / span.file;
  std::optional<std::string> text = state.read_text(path);
  if (!text) return std::nullopt;
  return location(path, *text, span.start, span.end, state.utf16());
}

}  // namespace vantrel::ls
