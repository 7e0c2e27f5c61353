// Parsing a package's Rust sources on two threads before extraction.
// Parsing dominates a run and extraction itself walks modules one file at a
// time, so the commands and the language server parse (and prepare: sort each file's items into its
// modules) every source file of the packages they are about to extract in
// parallel first and hand the results to extraction, which stays
// single-threaded and uses an entry only when it matches the text it reads.
#pragma once

#include <filesystem>
#include <set>
#include <string_view>

#include "engine/extract/modules.h"
#include "engine/session/source_dirs.h"
#include "engine/workspace.h"
#include "model/vfs.h"

namespace vantrel::engine {

/// Which files already in the map are parsed again.
enum class Reparse {
  Never,    ///< a file with any entry is skipped (one run, files do not change)
  Changed,  ///< a file whose entry no longer matches its text is parsed again
};

/// Adds to `parsed` a prepared tree for every `.rs` file below `src/` of `cargo_package`
/// and of each workspace package it reaches, read through `provider`. Files
/// already in `parsed` are not parsed again (with Reparse::Changed, unless
/// their text changed), so one map can serve every package of a run, or every
/// rebuild of a long-lived session. Unreadable files and directories are
/// skipped: extraction reads and reports them itself. Every source file found
/// is added to `listed` when given (what a long-lived session keeps), as the
/// text of its normalised path. With `dirs`, directories unchanged since it
/// last listed them are not read again.
void parse_ahead(const Workspace& workspace, std::string_view cargo_package, const model::FileProvider& provider,
                 extract::ParsedFiles& parsed, Reparse reparse = Reparse::Never,
                 std::set<std::string>* listed = nullptr, SourceDirs* dirs = nullptr);

}  // namespace vantrel::engine
