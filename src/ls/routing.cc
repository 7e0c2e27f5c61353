/*
 * Reshapes JSON-RPC values for the proxy in front of rust-analyzer: hovers gain appended markdown,
 * definition and reference answers gain extra places without repeats, and workspace edits are
 * merged or scanned for the ranges they touch. Editor content changes are replayed over the text
 * State holds for a document. The remaining helpers frame responses and notifications, and
 * guarded_answer turns an exception from a handler into an internal error.
 */
#include "ls/routing.h"

#include <algorithm>

#include "ls/edited_text.h"

namespace vantrel::ls {

namespace {

/// The contract text without its markup, for a hover in plain text: the
/// editor asked for plain text, so "**" and "`" would show as they are.
std::string plain_text_of(const std::string& markdown) {
  std::string text;
  text.reserve(markdown.size());
  for (size_t i = 0; i < markdown.size(); ++i) {
    if (markdown[i] == '`') continue;
    // This skips the second asterisk and the loop's increment skips the first, so "**a**" becomes
    // "a"; a lone asterisk is kept.
    if (markdown.compare(i, 2, "**") == 0) {
      ++i;
      continue;
    }
    text += markdown[i];
  }
  return text;
}

}  // namespace

json append_hover_markdown(json result, const std::string& markdown) {
  // With no hover to extend, the markdown alone becomes the whole hover.
  if (result.is_null()) return json{{"contents", {{"kind", "markdown"}, {"value", markdown}}}};
  const json::json_pointer value("/contents/value");
  if (result.is_object() && result.contains(value) && result.at(value).is_string()) {
    const json::json_pointer kind("/contents/kind");
    bool plain = result.contains(kind) && result.at(kind) == "plaintext";
    // The separator is a markdown rule; for a plaintext hover only the appended part loses its
    // backticks and double asterisks, and the rule's text stays as typed.
    result.at(value) = result.at(value).get<std::string>() + "\n\n---\n\n" + (plain ? plain_text_of(markdown) : markdown);
  }
  return result;
}

std::optional<std::string> apply_content_changes(const State& state, const std::filesystem::path& path,
                                                 const std::vector<ContentChange>& changes) {
  std::optional<EditedText> edited;
  if (std::optional<std::string> text = state.read_text(path)) edited.emplace(std::move(*text), state.utf16());
  for (const ContentChange& change : changes) {
    // A change without a range replaces the whole document, so later ranged changes apply even
    // when State had no text for the path.
    if (!change.range) {
      edited.emplace(change.text, state.utf16());
      continue;
    }
    // A ranged change with no base text yields nothing rather than a guess.
    if (!edited) return std::nullopt;
    edited->replace(*change.range, change.text);
  }
  // An empty change list on a path with no known text also ends here.
  if (!edited) return std::nullopt;
  return std::move(*edited).take();
}

namespace {

/// Where a Location or LocationLink points, to tell the same place twice.
std::pair<json, json> place_of(const json& location) {
  if (!location.is_object()) return {};
  if (location.contains("targetUri")) return {location.value("targetUri", json()), location.value("targetRange", json())};
  return {location.value("uri", json()), location.value("range", json())};
}

}  // namespace

json merge_locations(json result, const std::vector<Location>& extra) {
  // Strings, numbers and booleans are not location answers, so they pass through untouched.
  if (extra.empty() || !(result.is_null() || result.is_object() || result.is_array())) return result;
  json list = json::array();
  if (result.is_object()) list.push_back(std::move(result));
  else if (result.is_array()) list = std::move(result);
  // The first entry decides the form of every added entry; a LocationLink gets the location's
  // range as both target range and selection range.
  const bool links = !list.empty() && list.front().is_object() && list.front().contains("targetUri");
  for (const Location& location : extra) {
    json added = links ? json{{"targetUri", location.uri},
                              {"targetRange", location.range},
                              {"targetSelectionRange", location.range}}
                       : json(location);
    std::pair<json, json> place = place_of(added);
    // Places compare by uri and range only, so each added entry is also checked against those
    // added before it.
    if (std::none_of(list.begin(), list.end(), [&](const json& existing) { return place_of(existing) == place; }))
      list.push_back(std::move(added));
  }
  return list;
}

void merge_workspace_edits(json& target, const json& extra) {
  // Only edits given as documentChanges are merged; an extra carrying only changes adds nothing.
  if (!extra.is_object() || !extra.contains("documentChanges") || !extra["documentChanges"].is_array()) return;
  const json& documents = extra["documentChanges"];
  if (!target.is_object()) target = json::object();
  // A target already in the uri-keyed changes form keeps it: each document's edits are appended
  // under its uri, after any already there.
  if (target.contains("changes") && target["changes"].is_object()) {
    for (const json& document : documents) {
      std::string uri = document.at("textDocument").at("uri").get<std::string>();
      json& list = target["changes"][uri];
      if (!list.is_array()) list = json::array();
      for (const json& edit : document.at("edits")) list.push_back(edit);
    }
  } else if (!target.contains("documentChanges")) {
    target["documentChanges"] = documents;
  } else {
    for (const json& document : documents) target["documentChanges"].push_back(document);
  }
}

std::vector<Location> edit_locations(const json& edit) {
  std::vector<Location> out;
  auto take = [&](const json& uri, const json& edits) {
    if (!uri.is_string() || !edits.is_array()) return;
    for (const json& text_edit : edits) {
      // Text edits lacking a range are skipped, and the catch below drops a range that fails to
      // convert without ending the scan.
      if (!text_edit.is_object() || !text_edit.contains("range")) continue;
      try {
        out.push_back({uri.get<std::string>(), text_edit.at("range").get<Range>()});
      } catch (const json::exception&) {
        // a range this server cannot read names no item
      }
    }
  };
  if (!edit.is_object()) return out;
  if (edit.contains("changes") && edit["changes"].is_object())
    for (const auto& [uri, edits] : edit["changes"].items()) take(json(uri), edits);
  // Resource operations carry no textDocument and edits pair, so the check below passes over them.
  if (edit.contains("documentChanges") && edit["documentChanges"].is_array())
    for (const json& document : edit["documentChanges"])
      if (document.is_object() && document.contains("textDocument") && document.contains("edits") &&
          document["textDocument"].is_object())
        take(document["textDocument"].value("uri", json()), document["edits"]);
  return out;
}

json response(const json& id, json result) { return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}; }

json error_response(const json& id, int code, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

json notification(const std::string& method, json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

json guarded_answer(const std::function<json()>& handler) {
  try {
    return handler();
  } catch (...) {
    // -32603 is the JSON-RPC internal error code; like a handler's own answer, this carries no id
    // or jsonrpc field.
    return json{{"error", {{"code", -32603}, {"message", "vantrel-ls request handler panicked"}}}};
  }
}

// dump keeps a string's quotes, so the number 1 and the string "1" give different keys.
std::string id_key(const json& id) { return id.dump(); }

// Here 1 and "1" both give 1, so this text cannot serve as a key.
std::string id_text(const json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

}  // namespace vantrel::ls
