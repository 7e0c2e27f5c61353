/*
 * Filters filesystem events down to the files the analysis reads and forwards them to the main
 * inbox as DiskChanged events. watch_workspace creates the watcher with a callback that owns the
 * sender, then starts a recursive watch of the root that skips directories by name.
 */
#include "ls/disk_watch.h"

#include <utility>
#include <vector>

namespace vantrel::ls {
namespace {

bool is_skipped_name(const std::filesystem::path& name) {
  return name == "target" || name == "node_modules" || name == ".git";
}

}  // namespace

bool is_watched_change(const std::filesystem::path& path) {
  // A component named target, node_modules or .git anywhere in the path excludes it.
  for (const std::filesystem::path& part : path)
    if (is_skipped_name(part)) return false;
  const std::filesystem::path name = path.filename();
  const std::filesystem::path ext = path.extension();
  // A name without an extension may be a directory moved in or out, with
  // sources in it that get no events of their own.
  return ext.empty() || ext == ".rs" || ext == ".ts" || ext == ".tsx" || name == "Cargo.toml" ||
         name == "vantrel.toml";
}

base::Result<std::unique_ptr<base::FsWatcher>, std::string> watch_workspace(const std::filesystem::path& root,
                                                                           base::Sender<Event> inbox) {
  auto watcher = base::FsWatcher::create([inbox = std::move(inbox)](const base::FsEvent& event) {
    // An error event means changes may have been missed, so a DiskChanged with no paths and `lost`
    // set asks for everything to be read again.
    if (!event) {
      inbox.send(DiskChanged{{}, true});
      return;
    }
    std::vector<std::filesystem::path> paths;
    for (const std::filesystem::path& path : event.value())
      if (is_watched_change(path)) paths.push_back(path);
    if (!paths.empty()) inbox.send(DiskChanged{std::move(paths), false});
  });
  if (!watcher) return watcher;
  auto watched = watcher.value()->watch_recursive(
      root, [](const std::filesystem::path& dir) { return is_skipped_name(dir.filename()); });
  if (!watched) return base::err(std::move(watched).error());
  return watcher;
}

}  // namespace vantrel::ls
