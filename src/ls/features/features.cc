// The features' first form: no contract item is recognised yet, so each
// finds nothing. They keep their final signatures so that the proxy's
// dispatch does not change when the real answers arrive.
#include "ls/features/features.h"

namespace vantrel::ls::hover {
std::optional<MarkupHover> handle(State&, const TextDocumentPositionParams&) { return std::nullopt; }
std::optional<std::string> contract_markdown(State&, const TextDocumentPositionParams&) { return std::nullopt; }
}  // namespace vantrel::ls::hover

namespace vantrel::ls::definition {
std::vector<Location> handle(State&, const TextDocumentPositionParams&) { return {}; }
}  // namespace vantrel::ls::definition

namespace vantrel::ls::references {
std::optional<std::vector<Location>> handle(State&, const ReferenceParams&) { return std::nullopt; }
std::vector<Location> ts_locations(State&, const ReferenceParams&) { return {}; }
}  // namespace vantrel::ls::references

namespace vantrel::ls::rename {
base::Result<std::optional<WorkspaceEdit>, std::string> handle(State&, const RenameParams&) {
  return std::optional<WorkspaceEdit>();
}
std::optional<Range> prepare(State&, const TextDocumentPositionParams&) { return std::nullopt; }
}  // namespace vantrel::ls::rename
