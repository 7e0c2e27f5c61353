// Collecting the app's TypeScript sources for the usage scan. The command
// line and the language server collect them here alike, so that the
// unused-endpoint lint sees the same files from both.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "engine/usage/scanner.h"
#include "model/vfs.h"

namespace vantrel::engine::usage {

struct AppSourceQuery {
  std::filesystem::path root;
  /// The configured patterns, each joined to `root` and expanded in order.
  std::vector<std::string> patterns;
  /// Directories whose files never count: the generated packages, which
  /// mention every one of their own names.
  std::vector<std::filesystem::path> excluded;
  /// Files offered after the patterns' matches (the editor's open buffers).
  std::vector<std::filesystem::path> extra;
};

/// The app's sources: the patterns' matches in pattern order and then the
/// order the matcher yields, then `extra`, minus the files under an
/// `excluded` directory. A path is read once however many times it is
/// matched or spelled ("app/./a.ts" is "app/a.ts"); paths that cannot be read
/// as UTF-8 text (directories, permissions, invalid UTF-8) are skipped.
/// Sources are named by their generic path. An invalid pattern fails with
/// "Pattern syntax error near position {position}: {reason}".
base::Result<std::vector<SourceText>, std::string> collect_app_sources(const AppSourceQuery& query,
                                                                       const model::FileProvider& provider);

/// Whether `path` lies under `dir`, component by component (both in normal
/// form).
bool lies_under(const std::filesystem::path& path, const std::filesystem::path& dir);

}  // namespace vantrel::engine::usage
