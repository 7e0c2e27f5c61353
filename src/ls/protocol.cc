/*
 * Converts the protocol records declared in ls/protocol.h to and from JSON, through the from_json
 * and to_json hooks that nlohmann's get, get_to and assignment look up. Readers throw the JSON
 * library's exceptions on a missing key or a wrong type, and parse_params turns those into
 * messages. The initialize reader is more lenient and skips optional fields that are absent or
 * malformed. Writers build the shapes the editor reads.
 */
#include "ls/protocol.h"

namespace vantrel::ls {
namespace {

/// The string at `pointer`, or nothing when absent or of another type.
std::optional<std::string> string_at(const json& j, const char* pointer) {
  const json::json_pointer ptr(pointer);
  // A missing step anywhere along the path yields nothing instead of an exception.
  if (!j.contains(ptr)) return std::nullopt;
  const json& value = j.at(ptr);
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

}  // namespace

/// A protocol uinteger: a whole number from 0 to 2^31 - 1 is what editors
/// send; anything else (negative, fractional, beyond 32 bits) is refused
/// rather than wrapped.
static uint32_t read_uinteger(const json& j) {
  // Negative integers and fractions are stored as other number kinds, so -1 or 1.5 fail with 406,
  // while "3" or null fail with 302.
  if (!j.is_number_unsigned()) {
    if (j.is_number()) throw json::out_of_range::create(406, "number out of range", &j);
    throw json::type_error::create(302, std::string("type must be number, but is ") + j.type_name(), &j);
  }
  uint64_t value = j.get<uint64_t>();
  // Whole numbers up to UINT32_MAX pass, so 4294967295 is accepted and 4294967296 gets 406.
  if (value > UINT32_MAX) throw json::out_of_range::create(406, "number out of range", &j);
  return static_cast<uint32_t>(value);
}

void from_json(const json& j, Position& value) {
  value.line = read_uinteger(j.at("line"));
  value.character = read_uinteger(j.at("character"));
}

void from_json(const json& j, Range& value) {
  j.at("start").get_to(value.start);
  j.at("end").get_to(value.end);
}

void from_json(const json& j, TextDocumentItem& value) {
  j.at("uri").get_to(value.uri);
  j.at("languageId").get_to(value.language_id);
  j.at("version").get_to(value.version);
  j.at("text").get_to(value.text);
}

void from_json(const json& j, DidOpenParams& value) { j.at("textDocument").get_to(value.text_document); }

void from_json(const json& j, ContentChange& value) {
  // An explicit null range counts as absent, so the change replaces the whole text.
  if (j.contains("range") && !j.at("range").is_null()) value.range = j.at("range").get<Range>();
  j.at("text").get_to(value.text);
}

void from_json(const json& j, DidChangeParams& value) {
  j.at("textDocument").at("uri").get_to(value.uri);
  j.at("textDocument").at("version").get_to(value.version);
  j.at("contentChanges").get_to(value.content_changes);
}

void from_json(const json& j, DidCloseParams& value) { j.at("textDocument").at("uri").get_to(value.uri); }

void from_json(const json& j, TextDocumentPositionParams& value) {
  j.at("textDocument").at("uri").get_to(value.uri);
  j.at("position").get_to(value.position);
}

void from_json(const json& j, ReferenceParams& value) {
  // The position fields sit at the top level of the same object. "context" is optional, but when
  // present its includeDeclaration is required.
  j.get_to(value.at);
  if (j.contains("context")) j.at("context").at("includeDeclaration").get_to(value.include_declaration);
}

void from_json(const json& j, RenameParams& value) {
  j.get_to(value.at);
  j.at("newName").get_to(value.new_name);
}

void from_json(const json& j, InitializeParams& value) {
  // Without this check, a non-object would yield empty params instead of an error.
  if (!j.is_object()) throw json::type_error::create(302, "initialize params must be an object", &j);
  const json::json_pointer folders("/workspaceFolders");
  // The first workspace folder wins even when its "uri" is missing or not a string. Then root_uri
  // stays empty and rootUri is not consulted.
  if (j.contains(folders) && j.at(folders).is_array() && !j.at(folders).empty()) {
    value.root_uri = string_at(j.at(folders).at(0), "/uri");
  } else {
    value.root_uri = string_at(j, "/rootUri");
  }
  const json::json_pointer encodings("/capabilities/general/positionEncodings");
  if (j.contains(encodings) && j.at(encodings).is_array()) {
    // Entries that are not strings are skipped, not refused.
    for (const json& e : j.at(encodings))
      if (e.is_string()) value.position_encodings.push_back(e.get<std::string>());
  }
  const json::json_pointer dynamic("/capabilities/workspace/didChangeWatchedFiles/dynamicRegistration");
  // Only a real boolean true counts; a string "true" or a number leaves it false.
  value.watched_files_dynamic = j.contains(dynamic) && j.at(dynamic).is_boolean() && j.at(dynamic).get<bool>();
  // An absent option compares as unequal to "off", so rust-analyzer stays on.
  value.rust_analyzer_off = string_at(j, "/initializationOptions/rustAnalyzer") == "off";
}

void to_json(json& j, const Position& value) { j = {{"line", value.line}, {"character", value.character}}; }

void to_json(json& j, const Range& value) { j = {{"start", value.start}, {"end", value.end}}; }

void to_json(json& j, const Location& value) { j = {{"uri", value.uri}, {"range", value.range}}; }

void to_json(json& j, const MarkupHover& value) {
  j = {{"contents", {{"kind", "markdown"}, {"value", value.markdown}}}};
  if (value.range) j["range"] = *value.range;
}

void to_json(json& j, const TextEdit& value) { j = {{"range", value.range}, {"newText", value.new_text}}; }

void to_json(json& j, const DocumentEdits& value) {
  // A document not open in the editor is written with version null.
  j = {{"textDocument", {{"uri", value.uri}, {"version", value.version ? json(*value.version) : json(nullptr)}}},
       {"edits", value.edits}};
}

void to_json(json& j, const PrepareRename& value) { j = {{"range", value.range}, {"placeholder", value.placeholder}}; }

void to_json(json& j, const WorkspaceEdit& value) {
  // When versioned document changes are set, the plain map is ignored entirely.
  if (value.document_changes) {
    j = {{"documentChanges", *value.document_changes}};
    return;
  }
  j = json::object();
  // With no changes, the answer is still {"changes": {}}.
  j["changes"] = json::object();
  for (const auto& [uri, edits] : value.changes) j["changes"][uri] = edits;
}

}  // namespace vantrel::ls
