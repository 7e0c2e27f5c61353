// The three file providers. The disk provider turns every failure into "no
// text" because callers report missing files in their own words; the memory
// provider hands out shared immutable strings so a reader's text survives a
// later replace or remove; the overlay asks its memory texts first.
#include "model/vfs.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "base/read_file.h"
#include "base/utf8.h"

namespace vantrel::model {
namespace {

/// The form in which memory paths are compared: components joined by "/",
/// with a leading "/" for an absolute path. Empty components (repeated or
/// trailing separators) and "." components after the first are dropped; a
/// leading "." stays unless `keep_leading_dot` is false, so "./a" and "a"
/// remain different paths in memory (they are one file on disk).
std::string path_key(const std::filesystem::path& path, bool keep_leading_dot = true) {
  std::string_view text = path.native();
  bool absolute = !text.empty() && text.front() == '/';
  std::string key = absolute ? "/" : "";
  bool empty = true;
  size_t pos = 0;
  for (size_t index = 0; pos <= text.size(); ++index) {
    size_t slash = std::min(text.find('/', pos), text.size());
    std::string_view component = text.substr(pos, slash - pos);
    pos = slash + 1;
    bool leading_dot = index == 0 && !absolute && keep_leading_dot;
    if (component.empty() || (component == "." && !leading_dot)) continue;
    if (!empty) key += '/';
    key += component;
    empty = false;
  }
  return key;
}

}  // namespace

SharedText DiskFileProvider::read(const std::filesystem::path& path) const {
  std::optional<std::string> text = base::read_file(path);
  if (!text || !base::valid_utf8(*text)) return nullptr;
  return std::make_shared<const std::string>(std::move(*text));
}

SharedText RememberingDiskFileProvider::read(const std::filesystem::path& path) const {
  std::optional<base::FileStamp> stamp = base::file_stamp(path, base::Links::Follow);
  if (stamp && stamp->kind != base::FileKind::Regular) stamp.reset();
  {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(path.native());
    if (found != entries_.end()) {
      if (stamp && found->second.stamp == *stamp) {
        found->second.read = true;
        return found->second.text;
      }
      entries_.erase(found);
    }
  }
  // Taken before reading: a change after the stamp gives the file later
  // times than the stamp's, so a text newer than its stamp is read again.
  SharedText text = disk_.read(path);
  if (!text || !stamp) return text;
  if (base::settled(*stamp, settled_ns_)) {
    std::lock_guard lock(mutex_);
    entries_.insert_or_assign(path.native(), Entry{*stamp, text, true});
  }
  return text;
}

void RememberingDiskFileProvider::forget_unread() {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [](const auto& entry) { return !entry.second.read; });
  for (auto& [path, entry] : entries_) entry.read = false;
}

size_t RememberingDiskFileProvider::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::string FileProvider::read_problem(const std::filesystem::path&) const { return {}; }

std::string DiskFileProvider::read_problem(const std::filesystem::path& path) const {
  std::optional<std::string> text = base::read_file(path);
  if (!text) return exists(path) ? "cannot be read" : "";
  if (std::optional<size_t> bad = base::first_invalid_utf8(*text)) {
    return "is not UTF-8 text: invalid byte at offset " + std::to_string(*bad);
  }
  return {};
}

bool DiskFileProvider::exists(const std::filesystem::path& path) const {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

SharedText MemoryFileProvider::read(const std::filesystem::path& path) const {
  auto it = texts_.find(path_key(path));
  return it == texts_.end() ? nullptr : it->second;
}

bool MemoryFileProvider::exists(const std::filesystem::path& path) const {
  return texts_.count(path_key(path)) != 0;
}

void MemoryFileProvider::insert(const std::filesystem::path& path, std::string text) {
  texts_[path_key(path)] = std::make_shared<const std::string>(std::move(text));
}

void MemoryFileProvider::remove(const std::filesystem::path& path) { texts_.erase(path_key(path)); }

SharedText OverlayFileProvider::read(const std::filesystem::path& path) const {
  if (!overlay_.empty()) {
    if (SharedText text = overlay_.read(path)) return text;
  }
  return base_.read(path);
}

bool OverlayFileProvider::exists(const std::filesystem::path& path) const {
  if (!overlay_.empty() && overlay_.exists(path)) return true;
  return base_.exists(path);
}

std::string OverlayFileProvider::read_problem(const std::filesystem::path& path) const {
  if (!overlay_.empty() && overlay_.exists(path)) return {};
  return base_.read_problem(path);
}

SharedText CachingFileProvider::read(const std::filesystem::path& path) const {
  std::string key = path_key(path, false);
  {
    std::lock_guard lock(mutex_);
    if (auto it = texts_.find(key); it != texts_.end()) return it->second;
  }
  // Read outside the lock; should two threads read the same new path at
  // once, the first answer recorded is the one every later reader gets.
  SharedText text = base_.read(path);
  std::lock_guard lock(mutex_);
  return texts_.try_emplace(std::move(key), std::move(text)).first->second;
}

bool CachingFileProvider::exists(const std::filesystem::path& path) const {
  std::string key = path_key(path, false);
  {
    std::lock_guard lock(mutex_);
    if (auto it = exists_.find(key); it != exists_.end()) return it->second;
    // A file read with success is a regular file.
    if (auto it = texts_.find(key); it != texts_.end() && it->second) return true;
  }
  bool found = base_.exists(path);
  std::lock_guard lock(mutex_);
  return exists_.try_emplace(std::move(key), found).first->second;
}

}  // namespace vantrel::model
