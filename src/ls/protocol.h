// The small typed records of the protocol that this server reads and writes
// itself. Features take these records and return them; only the proxy turns
// them into and out of JSON. Parsing fails with the JSON library's message,
// which the proxy answers as "invalid params: {}".
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "ls/convert.h"

namespace vantrel::ls {

using json = nlohmann::json;

struct TextDocumentItem {
  std::string uri;
  std::string language_id;
  int32_t version = 0;
  std::string text;
};

struct DidOpenParams {
  TextDocumentItem text_document;
};

struct ContentChange {
  std::optional<Range> range;  ///< absent: the text replaces the whole document
  std::string text;
};

struct DidChangeParams {
  std::string uri;
  int32_t version = 0;
  std::vector<ContentChange> content_changes;
};

struct DidCloseParams {
  std::string uri;
};

struct TextDocumentPositionParams {
  std::string uri;
  Position position;
};

struct ReferenceParams {
  TextDocumentPositionParams at;
  bool include_declaration = false;
};

struct RenameParams {
  TextDocumentPositionParams at;
  std::string new_name;
};

/// What the handshake needs of the editor's initialize params.
struct InitializeParams {
  std::optional<std::string> root_uri;  ///< first workspace folder, else rootUri
  std::vector<std::string> position_encodings;  ///< capabilities.general.positionEncodings
  bool watched_files_dynamic = false;  ///< may register file watchers at run time
  bool rust_analyzer_off = false;      ///< initializationOptions.rustAnalyzer == "off"
};

struct Location {
  std::string uri;
  Range range;
  bool operator==(const Location&) const = default;
};

struct MarkupHover {
  std::string markdown;
  std::optional<Range> range;
};

struct TextEdit {
  Range range;
  std::string new_text;
};

/// The edits of one document, at the version they were computed against
/// (none when the document is not open in the editor).
struct DocumentEdits {
  std::string uri;
  std::optional<int32_t> version;
  std::vector<TextEdit> edits;
};

/// Edits per document URI, either as a plain map or, when the versions
/// matter, as a list of versioned documents (then only "documentChanges" is
/// written).
struct WorkspaceEdit {
  std::map<std::string, std::vector<TextEdit>> changes;
  std::optional<std::vector<DocumentEdits>> document_changes;
};

/// What prepare-rename answers: the name's range and its current text.
struct PrepareRename {
  Range range;
  std::string placeholder;
};

void from_json(const json& j, Position& value);
void from_json(const json& j, Range& value);
void from_json(const json& j, TextDocumentItem& value);
void from_json(const json& j, DidOpenParams& value);
void from_json(const json& j, ContentChange& value);
void from_json(const json& j, DidChangeParams& value);
void from_json(const json& j, DidCloseParams& value);
void from_json(const json& j, TextDocumentPositionParams& value);
void from_json(const json& j, ReferenceParams& value);
void from_json(const json& j, RenameParams& value);
void from_json(const json& j, InitializeParams& value);

void to_json(json& j, const Position& value);
void to_json(json& j, const Range& value);
void to_json(json& j, const Location& value);
void to_json(json& j, const MarkupHover& value);
void to_json(json& j, const TextEdit& value);
void to_json(json& j, const DocumentEdits& value);
void to_json(json& j, const WorkspaceEdit& value);
void to_json(json& j, const PrepareRename& value);

/// Reads `params` as a `T`, or the reader's message.
template <class T>
base::Result<T, std::string> parse_params(const json& params) {
  try {
    return params.get<T>();
  } catch (const json::exception& e) {
    return base::err(std::string(e.what()));
  }
}

}  // namespace vantrel::ls
