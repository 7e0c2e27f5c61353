#include "ls/announcement.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/process.h"
#include "base/read_file.h"

namespace vantrel::ls {
namespace {

/// Fills `buffer` from getrandom(2), else from /dev/urandom.
bool fill_random(unsigned char* buffer, size_t size) {
  size_t filled = 0;
  while (filled < size) {
    ssize_t got = ::getrandom(buffer + filled, size - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<size_t>(got);
  }
  if (filled == size) return true;
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  filled = 0;
  while (filled < size) {
    ssize_t got = ::read(fd, buffer + filled, size - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<size_t>(got);
  }
  ::close(fd);
  return filled == size;
}

std::string errno_text() { return std::error_code(errno, std::generic_category()).message(); }

}  // namespace

std::optional<std::string> random_token() {
  unsigned char bytes[16];
  if (!fill_random(bytes, sizeof bytes)) return std::nullopt;
  // Two digits per byte, zero included: a client may check the token's form,
  // so its length never depends on the draw.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(2 * sizeof bytes);
  for (unsigned char byte : bytes) {
    token += kHex[byte >> 4];
    token += kHex[byte & 15];
  }
  return token;
}

std::string announcement_text(int64_t pid, uint16_t port, const std::string& token) {
  nlohmann::ordered_json announcement;
  announcement["pid"] = pid;
  announcement["port"] = port;
  announcement["token"] = token;
  announcement["version"] = "0.0.11";
  return announcement.dump();
}

base::Result<base::Unit, std::string> write_private_file(const std::filesystem::path& path, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return base::err(fmt::format("cannot create {}: {}", path.parent_path().string(), ec.message()));
  std::filesystem::path temporary = path;
  temporary += fmt::format(".{}.tmp", ::getpid());
  // A leftover of a crashed run with the same pid (or anything planted under
  // that name) is removed, never written through.
  ::unlink(temporary.c_str());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return base::err(fmt::format("cannot create {}: {}", temporary.string(), errno_text()));
  // The umask can only take bits away; the mode is exactly 0600 either way.
  bool ok = ::fchmod(fd, 0600) == 0 && base::write_all(fd, text);
  std::string why = ok ? std::string() : errno_text();
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    why = errno_text();
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return base::err(fmt::format("cannot write {}: {}", path.string(), why));
  }
  return base::Unit{};
}

void remove_if_unchanged(const std::filesystem::path& path, const std::string& text) {
  auto current = base::read_file(path);
  if (!current || *current != text) return;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace vantrel::ls
