// The packages of this release that an install carries beside the binary
// while they are not on the npm registry and the Rust crate registry: the
// npm tarballs of @vantrel/effect-runtime and @vantrel/typescript-plugin and
// the sources of the crates vantrel and vantrel-macros. `vantrel new` copies
// them into the project it creates, so that the project builds on a machine
// with neither a checkout of this repository nor the published packages.
//
// The Debian package keeps them in /usr/share/vantrel/local-packages, beside
// /usr/bin/vantrel; the npm platform package keeps them in
// share/vantrel/local-packages beside its bin/vantrel; `make install` in
// PREFIX/share/vantrel/local-packages. A binary without that directory (the
// build tree's, or a release whose packages are published) scaffolds a
// project that takes the packages from the registries.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace vantrel::cli {

/// The entries the directory holds for `version`, sorted: two npm tarballs
/// and two crate directories, named as `npm pack` and `cargo package` name
/// them.
std::vector<std::string> local_package_entries(const std::string& version);

/// Where an install keeps the packages, for the binary at `executable`
/// (PREFIX/bin/vantrel gives PREFIX/share/vantrel/local-packages).
std::filesystem::path local_packages_dir(const std::filesystem::path& executable);

/// The directory of the packages beside `executable`: nullopt when there is
/// none; an error naming what is missing when it lacks one of the entries
/// for `version` (an install from another release, or a damaged one, would
/// otherwise scaffold a project that fails much later, in npm or cargo).
base::Result<std::optional<std::filesystem::path>, std::string> find_local_packages(
    const std::filesystem::path& executable, const std::string& version);

/// The running binary's own path, with symbolic links resolved (so that a
/// link in PATH leads to the install it belongs to); nullopt when the system
/// does not say.
std::optional<std::filesystem::path> current_executable();

}  // namespace vantrel::cli
