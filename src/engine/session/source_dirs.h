// Listing the `.rs` files below a package's `src/`. A long-lived session
// lists them again on every rebuild, and walking every directory of a large
// workspace was a twentieth of a rebuild after a one-line edit; a directory
// whose stamp is unchanged holds the same entries, so its listing is kept
// and only its subdirectories are visited again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/file_stamp.h"

namespace vantrel::engine {

/// The `.rs` files below `dir` (regular files, symbolic links to them
/// included; directories reached through a symbolic link are not walked),
/// normalised and sorted by their text; none when it cannot be listed.
std::vector<std::filesystem::path> rust_files_below(const std::filesystem::path& dir);

/// What a listing keeps of one directory's entries, by name.
struct SourceDirEntries {
  std::vector<std::string> files;    ///< `.rs` regular files
  std::vector<std::string> links;    ///< `.rs` symbolic links, checked on each listing
  std::vector<std::string> subdirs;  ///< directories
};

/// What `rust_files_below` found in each directory, for listing the same
/// trees again. A directory is read again when its stamp (`base::FileStamp`)
/// differs from the one it was read with, or had not settled when it was
/// read (`base::settled`): an entry added within the file system's clock
/// tick of a read could leave its times as they were.
class SourceDirs {
 public:
  /// `settled_ns` other than the default is for tests.
  explicit SourceDirs(int64_t settled_ns = base::kSettledNs) : settled_ns_(settled_ns) {}

  /// What `rust_files_below(dir)` gives, reading only changed directories.
  std::vector<std::filesystem::path> rust_files_below(const std::filesystem::path& dir);
  /// Forgets the directories not visited since the last call.
  void forget_unvisited();
  size_t size() const { return dirs_.size(); }

 private:
  struct Listing {
    /// Nothing for a listing taken before the directory's stamp settled,
    /// which no visit trusts.
    std::optional<base::FileStamp> stamp;
    SourceDirEntries entries;
    bool visited = true;
  };

  const Listing* listing(const std::filesystem::path& dir);
  void walk(const std::filesystem::path& dir, std::vector<std::filesystem::path>& out);

  int64_t settled_ns_;
  std::map<std::string, Listing> dirs_;  ///< by the directory's path text
};

}  // namespace vantrel::engine
