// The server's own watch on the workspace, for editors that cannot register
// file watchers at run time (and so never send didChangeWatchedFiles): the
// watcher that watch mode uses, reporting changes to what the analysis reads
// as DiskChanged events.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/fs_watcher.h"
#include "base/result.h"
#include "ls/event.h"

namespace vantrel::ls {

/// Whether a change to `path` can change the analysis: Rust sources,
/// manifests, vantrel.toml, TypeScript sources and names without an
/// extension (directories), outside "target", "node_modules" and ".git".
bool is_watched_change(const std::filesystem::path& path);

/// Watches `root` and everything below it except "target", "node_modules"
/// and ".git", sending a DiskChanged for every event that touches a watched
/// file, and one with `lost` when events may have been dropped. Fails with
/// the system's error text.
base::Result<std::unique_ptr<base::FsWatcher>, std::string> watch_workspace(const std::filesystem::path& root,
                                                                           base::Sender<Event> inbox);

}  // namespace vantrel::ls
