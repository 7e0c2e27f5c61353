// Who a file or directory on disk is, as far as a later look needs to know
// whether it is still what was seen: its identity, size, kind and both of
// its times. Writing, replacing, deleting or renaming it, or adding an entry
// to a directory, changes the stamp, with one exception that `settled`
// guards against: a change within the file system's clock tick of the
// previous one may leave the times as they were.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vantrel::base {

enum class FileKind { Regular, Directory, Other };

struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  FileKind kind = FileKind::Other;

  bool operator==(const FileStamp&) const = default;
};

/// Whether a final symbolic link is followed.
enum class Links { Follow, Stop };

/// The stamp of what is at `path`, or nothing when there is nothing.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path, Links links);

/// How long a stamp's times must lie behind the moment it was taken for a
/// later change to be sure to show in them.
inline constexpr int64_t kSettledNs = 2'000'000'000;

/// Whether both times of `stamp` lie more than `margin_ns` before now: then
/// any change after now gives it later times. The status-change time cannot
/// be set back, so not even `touch` with an old date hides a change.
bool settled(const FileStamp& stamp, int64_t margin_ns = kSettledNs);

}  // namespace vantrel::base
