#include "engine/session/source_dirs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/workspace.h"

namespace vantrel::engine {
namespace fs = std::filesystem;

namespace {

bool is_rust_name(std::string_view name) { return name.size() > 3 && name.ends_with(".rs"); }

/// The entries of `dir` that a listing follows; nothing when it cannot be
/// read.
std::optional<SourceDirEntries> read_dir(const fs::path& dir) {
  DIR* handle = ::opendir(dir.c_str());
  if (handle == nullptr) return std::nullopt;
  SourceDirEntries entries;
  while (const dirent* entry = ::readdir(handle)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      // Some file systems leave the type to a stat of the entry itself.
      struct stat st;
      if (::lstat((dir / name).c_str(), &st) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      entries.subdirs.emplace_back(name);
    } else if (is_rust_name(name) && type == DT_REG) {
      entries.files.emplace_back(name);
    } else if (is_rust_name(name) && type == DT_LNK) {
      entries.links.emplace_back(name);
    }
  }
  ::closedir(handle);
  return entries;
}

/// Whether the symbolic link `path` leads to a regular file.
bool links_to_file(const fs::path& path) {
  std::optional<base::FileStamp> stamp = base::file_stamp(path, base::Links::Follow);
  return stamp && stamp->kind == base::FileKind::Regular;
}

void add_files(const fs::path& dir, const SourceDirEntries& entries, std::vector<fs::path>& out) {
  for (const std::string& name : entries.files) out.push_back(dir / name);
  for (const std::string& name : entries.links)
    if (fs::path path = dir / name; links_to_file(path)) out.push_back(std::move(path));
}

void walk_plain(const fs::path& dir, std::vector<fs::path>& out) {
  std::optional<SourceDirEntries> entries = read_dir(dir);
  if (!entries) return;
  add_files(dir, *entries, out);
  for (const std::string& name : entries->subdirs) walk_plain(dir / name, out);
}

void sort_by_text(std::vector<fs::path>& files) {
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
}

}  // namespace

std::vector<fs::path> rust_files_below(const fs::path& dir) {
  std::vector<fs::path> files;
  walk_plain(normalize(dir), files);
  sort_by_text(files);
  return files;
}

std::vector<fs::path> SourceDirs::rust_files_below(const fs::path& dir) {
  std::vector<fs::path> files;
  walk(normalize(dir), files);
  sort_by_text(files);
  return files;
}

const SourceDirs::Listing* SourceDirs::listing(const fs::path& dir) {
  std::optional<base::FileStamp> stamp = base::file_stamp(dir, base::Links::Follow);
  if (!stamp || stamp->kind != base::FileKind::Directory) {
    dirs_.erase(dir.native());
    return nullptr;
  }
  auto found = dirs_.find(dir.native());
  if (found != dirs_.end() && found->second.stamp == stamp) {
    found->second.visited = true;
    return &found->second;
  }
  // Stamped before reading: an entry added after the stamp gives the
  // directory later times, so the next visit reads it again.
  std::optional<SourceDirEntries> entries = read_dir(dir);
  if (!entries) {
    if (found != dirs_.end()) dirs_.erase(found);
    return nullptr;
  }
  Listing read{base::settled(*stamp, settled_ns_) ? stamp : std::nullopt, std::move(*entries), true};
  return &(dirs_.insert_or_assign(dir.native(), std::move(read)).first->second);
}

void SourceDirs::walk(const fs::path& dir, std::vector<fs::path>& out) {
  const Listing* found = listing(dir);
  if (found == nullptr) return;
  add_files(dir, found->entries, out);
  // The map keeps its elements in place, and visiting a subdirectory
  // touches only that subdirectory's entry.
  for (const std::string& name : found->entries.subdirs) walk(dir / name, out);
}

void SourceDirs::forget_unvisited() {
  std::erase_if(dirs_, [](const auto& entry) { return !entry.second.visited; });
  for (auto& [path, listing] : dirs_) listing.visited = false;
}

}  // namespace vantrel::engine
