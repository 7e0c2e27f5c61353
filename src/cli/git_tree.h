// The files of one revision of the git repository around the workspace root,
// read through git itself (`rev-parse`, `ls-tree`, `cat-file --batch` as child
// processes) into memory. Nothing is checked out and the work tree, index and
// refs are left as they are.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"
#include "model/vfs.h"

namespace vantrel::cli {

/// The Rust sources, `Cargo.toml` and `vantrel.toml` files below `root` as
/// they are at revision `rev`, each stored under `root` joined with its path
/// relative to `root`, so that the revision reads like the work tree does. A
/// failure (git missing, `root` outside a repository, an unknown revision) is
/// the message to print behind "error: ".
base::Result<model::MemoryFileProvider, std::string> read_git_tree(const std::filesystem::path& root,
                                                                   const std::string& rev);

}  // namespace vantrel::cli
