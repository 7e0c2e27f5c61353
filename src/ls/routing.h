// The small JSON utilities the proxy uses while routing messages: extending
// rust-analyzer's answers, applying an editor's content changes, merging
// workspace edits, and building responses. Pure functions, tested alone.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ls/protocol.h"
#include "ls/state.h"

namespace vantrel::ls {

/// A null hover becomes a markdown hover; a hover whose "/contents/value" is
/// a string gets the markdown appended below a rule, in a plain-text
/// rendering when the hover's kind is "plaintext" (the editor asked for plain
/// text); any other shape is returned unchanged.
json append_hover_markdown(json result, const std::string& markdown);

/// The document's text after `changes`, starting from the open buffer (else
/// the disk); nothing when a ranged change finds no text to apply to.
std::optional<std::string> apply_content_changes(const State& state, const std::filesystem::path& path,
                                                 const std::vector<ContentChange>& changes);

/// rust-analyzer's definition or references answer (null, a Location, a list
/// of Locations or of LocationLinks) with `extra` added as a list, each place
/// once, in the form the answer already uses; an answer of another shape, or
/// nothing to add, comes back unchanged.
json merge_locations(json result, const std::vector<Location>& extra);

/// Appends `extra`'s "documentChanges" to `target` in whatever form `target`
/// already uses.
void merge_workspace_edits(json& target, const json& extra);

/// Where a workspace edit changes text: every text edit of "changes", then
/// of "documentChanges" (resource operations skipped), as (uri, range).
/// Malformed entries are skipped.
std::vector<Location> edit_locations(const json& edit);

/// A success response.
json response(const json& id, json result);
/// An error response.
json error_response(const json& id, int code, const std::string& message);
/// A notification.
json notification(const std::string& method, json params);

/// What `handler` answers ({"result": ...} or {"error": ...}), or error
/// -32603 "vantrel-ls request handler panicked" when it fails unexpectedly,
/// so that one broken request never ends the session.
json guarded_answer(const std::function<json()>& handler);

/// A request id as a map key: kind and value both count (1 and "1" differ).
std::string id_key(const json& id);
/// A request id as text: a string without its quotes, anything else dumped.
std::string id_text(const json& id);

}  // namespace vantrel::ls
