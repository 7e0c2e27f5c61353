// `vantrel new NAME`: a small, complete example project (a Cargo workspace
// with one API server, vantrel.toml, and an npm workspace with an app that
// calls the generated client) in a new directory NAME.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vantrel::cli {

/// One file of the project: its path relative to the current directory and
/// its text.
struct ScaffoldFile {
  std::filesystem::path path;
  std::string text;
};

/// Whether `name` may name a project, which becomes a Cargo package name and
/// an npm scope: a lowercase ASCII letter, then lowercase letters, digits,
/// "-" and "_", at most 64 characters. Cargo refuses a leading digit or "-",
/// and npm refuses capitals.
bool is_valid_project_name(std::string_view name);

/// The project's files for `name`, in the order they are written. With
/// `vendored`, the project takes the vantrel crates and npm packages from
/// its vendor/ directory (see cli/local_packages.h) instead of the
/// registries.
std::vector<ScaffoldFile> scaffold_files(std::string_view name, bool vendored);

/// Creates the parent directories of `path` and writes `text` to it,
/// replacing an existing file. Fails with the system's error text.
base::Result<base::Unit, std::string> write(const std::filesystem::path& path, std::string_view text);

/// Checks the name, refuses an existing NAME, writes the files, copies the
/// entries of `local_packages` (an installation's directory of them, when it
/// has one) into NAME/vendor/, and prints the next steps on `out`. A failure
/// is the message to print behind "error: "; files written before a failed
/// write stay.
base::Result<int, std::string> new_project(std::string_view name,
                                           const std::optional<std::filesystem::path>& local_packages,
                                           std::ostream& out);

}  // namespace vantrel::cli
