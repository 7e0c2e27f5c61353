// FileProvider: the one way configuration loading, discovery and extraction
// read files, so the same code reads the disk on the command line and the disk
// overlaid with unsaved editor buffers in the language server.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/file_stamp.h"

namespace vantrel::model {

/// Immutable shared text: readers may keep it after the provider's entry is
/// replaced or removed.
using SharedText = std::shared_ptr<const std::string>;

class FileProvider {
 public:
  virtual ~FileProvider() = default;
  /// The whole file as UTF-8 text, or null when it cannot be read.
  virtual SharedText read(const std::filesystem::path& path) const = 0;
  /// True for an existing regular file (symbolic links followed).
  virtual bool exists(const std::filesystem::path& path) const = 0;
  /// Why `read` gives null for `path`, as a phrase that follows the file's
  /// name ("is not UTF-8 text: ..."), or empty when it is simply not there.
  /// Asked only after a failed read, so it may read again.
  virtual std::string read_problem(const std::filesystem::path& path) const;
};

/// Reads the real file system. A missing file, a directory, a permission
/// problem or invalid UTF-8 all read as null.
class DiskFileProvider final : public FileProvider {
 public:
  SharedText read(const std::filesystem::path& path) const override;
  bool exists(const std::filesystem::path& path) const override;
  std::string read_problem(const std::filesystem::path& path) const override;
};

/// The disk, for a caller that reads the same files again and again (a
/// long-lived session rebuilding after each edit): each text it read is
/// kept with the file's stamp (device, inode, size, modification and
/// status-change times, `base::FileStamp`) and served again without reading
/// while a fresh `stat` shows the same stamp. A stamp is trusted only when it
/// had settled (`base::settled`) at the read: a file written again within
/// the file system's clock tick could keep its times, and its size too.
/// Failures are not remembered.
/// Safe to use from several threads.
class RememberingDiskFileProvider final : public FileProvider {
 public:
  /// `settled_ns` other than `base::kSettledNs` is for tests, which cannot
  /// wait for a file's status-change time to age.
  explicit RememberingDiskFileProvider(int64_t settled_ns = base::kSettledNs) : settled_ns_(settled_ns) {}

  SharedText read(const std::filesystem::path& path) const override;
  bool exists(const std::filesystem::path& path) const override { return disk_.exists(path); }
  std::string read_problem(const std::filesystem::path& path) const override { return disk_.read_problem(path); }
  /// Forgets the files not read since the last call, so that deleted and
  /// renamed files do not stay.
  void forget_unread();
  size_t size() const;

 private:
  struct Entry {
    base::FileStamp stamp;
    SharedText text;
    bool read = true;
  };

  DiskFileProvider disk_;
  int64_t settled_ns_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, Entry> entries_;  ///< by the path's text
};

/// Texts held in memory, keyed by path compared component by component
/// (repeated separators and interior "." components do not matter).
class MemoryFileProvider final : public FileProvider {
 public:
  SharedText read(const std::filesystem::path& path) const override;
  bool exists(const std::filesystem::path& path) const override;
  void insert(const std::filesystem::path& path, std::string text);
  void remove(const std::filesystem::path& path);
  bool empty() const { return texts_.empty(); }

 private:
  std::map<std::string, SharedText> texts_;  // keyed by the path's key form
};

/// The overlay's texts in front of a base provider. Borrows both.
class OverlayFileProvider final : public FileProvider {
 public:
  OverlayFileProvider(const FileProvider& base, const MemoryFileProvider& overlay)
      : base_(base), overlay_(overlay) {}
  SharedText read(const std::filesystem::path& path) const override;
  bool exists(const std::filesystem::path& path) const override;
  std::string read_problem(const std::filesystem::path& path) const override;

 private:
  const FileProvider& base_;
  const MemoryFileProvider& overlay_;
};

/// A base provider read at most once per path: later reads and existence
/// checks of the same path are answered from what the first one found. For
/// one pass over files that do not change while it lasts (a run, a rebuild),
/// where several stages read the same sources: the module walk would
/// otherwise read again every file that parsing ahead has just read. Safe to
/// use from several threads. Borrows the base provider.
class CachingFileProvider final : public FileProvider {
 public:
  explicit CachingFileProvider(const FileProvider& base) : base_(base) {}
  SharedText read(const std::filesystem::path& path) const override;
  bool exists(const std::filesystem::path& path) const override;
  std::string read_problem(const std::filesystem::path& path) const override { return base_.read_problem(path); }

 private:
  const FileProvider& base_;
  mutable std::mutex mutex_;
  /// Keyed like the memory provider's paths, with "./a" and "a" the same
  /// file; a null text is remembered too.
  mutable std::map<std::string, SharedText> texts_;
  mutable std::map<std::string, bool> exists_;
};

}  // namespace vantrel::model
