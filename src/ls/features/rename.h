// Rename across the languages: the typed answers, the Rust side of a
// TypeScript rename, and the "textDocument/rename" and
// "textDocument/prepareRename" entries of the method table.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "ls/features/method.h"
#include "ls/plugin.h"
#include "ls/protocol.h"
#include "ls/state.h"

namespace vantrel::ls::rename {
/// "_" or an ASCII letter, then "_", ASCII letters and digits.
bool is_identifier(std::string_view text);
/// The edit that renames the item under the cursor on both sides, nothing
/// when the cursor is on no contract item, or why the rename is refused.
base::Result<std::optional<WorkspaceEdit>, std::string> handle(State& state, PluginHub* hub,
                                                               const RenameParams& params);
/// The app's TypeScript edits that go with rust-analyzer's Rust rename, whose
/// text edits (their documents and ranges) are `ra_edits`; nothing when the
/// item is no API item or nothing in the app follows its name.
std::optional<WorkspaceEdit> ts_complement(State& state, PluginHub* hub, const RenameParams& params,
                                           const std::vector<Location>& ra_edits);
/// The range and text of the name under the cursor, nothing away from any
/// item, or why the item cannot be renamed. `handle` and `prepare` answer
/// without rust-analyzer, so they refuse types and error types, whose Rust
/// uses only rust-analyzer finds.
base::Result<std::optional<PrepareRename>, std::string> prepare(State& state,
                                                               const TextDocumentPositionParams& params);
/// "textDocument/rename".
const Method& method();
/// "textDocument/prepareRename".
const Method& prepare_method();
}  // namespace vantrel::ls::rename

namespace vantrel::ls::rename {

/// The Rust side of a rename the TypeScript plugin performed: the tool's own
/// edit of the Rust declaration (and, for a handler, of the router calls
/// that mount it), the new name as Rust writes it, and where the Rust name
/// starts, so that rust-analyzer can be asked to rename every Rust use.
struct RustComplement {
  WorkspaceEdit edit;
  std::string rust_name;
  std::optional<std::pair<std::filesystem::path, Position>> position;
};

/// The new Rust name of `symbol` when its generated TypeScript name became
/// `new_name`, or nothing when the Rust name does not follow the TypeScript
/// one (an unrelated serde rename, a casing that does not come back to
/// itself, a variant whose tag is all TypeScript sees).
std::optional<std::string> rust_name_for(const State& state, const PackageSnapshot& package,
                                         const RustSymbol& symbol, const std::string& new_name);

/// The Rust side of renaming the item `symbol` to `new_name` in TypeScript;
/// nothing when the Rust name does not follow or the item is unknown.
std::optional<RustComplement> rust_complement(State& state, std::string_view symbol, const std::string& new_name);

/// Only the Rust files of a workspace edit: "changes" entries and document
/// edits whose URI is a ".rs" file path; file creations, renames, deletions
/// and change annotations are dropped. Malformed entries are dropped too.
json filter_to_rust(const json& edit);

/// Every document a workspace edit changes, in order: the "changes" entries
/// (without version), then the document edits of "documentChanges" (resource
/// operations skipped). Text edits that cannot be read are skipped.
std::vector<DocumentEdits> document_edits(const json& edit);

}  // namespace vantrel::ls::rename
