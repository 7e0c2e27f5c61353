// Which files in a package directory vantrel may replace or delete. The
// output directory is whatever the user configured (`out-dir` may be ".", or
// an existing source folder), so before anything is written the directory is
// surveyed: a file vantrel would overwrite or delete must be one it wrote.
// Generated TypeScript files say so in their first line; a directory whose
// index.ts says so is a generated package, and the rest of its fixed file set
// (package.json, tsconfig.json, contract.json) is vantrel's too.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/gen/ts_lowering.h"

namespace vantrel::engine::gen {

/// Whether `text` begins with the generated-file header line (with "\n" or
/// "\r\n" after it, so an editor's change of line endings keeps it ours).
bool has_generated_header(std::string_view text);

/// What writing `planned` into `dir` would do to the files already there.
struct DirectorySurvey {
  /// Generated ".ts" files that are no longer in the file set: to delete.
  std::vector<std::filesystem::path> stale;
  /// The first file, in path order, that vantrel would overwrite or delete
  /// without having written it; nothing when the directory is safe to write.
  std::optional<std::filesystem::path> foreign;
};

/// Surveys `dir` (which need not exist) for writing `planned`, whose paths
/// are relative to `dir`. Symbolic links to directories are not followed, and
/// a subdirectory holding a package.json (another package, nested inside
/// this one's directory) is not entered: its files are never this package's.
/// Files that are neither planned nor ".ts" files are left alone and do not
/// count as foreign.
DirectorySurvey survey_package_dir(const std::filesystem::path& dir, const std::vector<const GeneratedFile*>& planned);

}  // namespace vantrel::engine::gen
