#include "base/file_stamp.h"

#include <sys/stat.h>

#include <ctime>

namespace vantrel::base {
namespace {

int64_t nanoseconds(const timespec& time) { return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }

}  // namespace

std::optional<FileStamp> file_stamp(const std::filesystem::path& path, Links links) {
  struct stat st;
  const int failed = links == Links::Follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (failed != 0) return std::nullopt;
  const FileKind kind = S_ISREG(st.st_mode)   ? FileKind::Regular
                        : S_ISDIR(st.st_mode) ? FileKind::Directory
                                              : FileKind::Other;
  return FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                   static_cast<uint64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim), kind};
}

bool settled(const FileStamp& stamp, int64_t margin_ns) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const int64_t before = nanoseconds(now) - margin_ns;
  return stamp.modified_ns < before && stamp.changed_ns < before;
}

}  // namespace vantrel::base
