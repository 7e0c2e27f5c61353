#include "base/process.h"

#include <errno.h>
#include <algorithm>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel::base {
namespace {

std::string error_text(int error) { return std::string(::strerror(error)); }

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

Result<ChildProcess, std::string> spawn_piped(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                                              const std::filesystem::path& stderr_path) {
  if (argv.empty()) return err(std::string("no program to start"));
  int in_pipe[2], out_pipe[2], status_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) return err(error_text(errno));
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    int e = errno;
    ::close(in_pipe[0]);
    ::close(in_pipe[1]);
    return err(error_text(e));
  }
  if (::pipe2(status_pipe, O_CLOEXEC) != 0) {
    int e = errno;
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]}) ::close(fd);
    return err(error_text(e));
  }
  // Everything the child needs is prepared before fork: after it, only
  // async-signal-safe calls are allowed in a threaded program.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::string dir = cwd.native();
  std::string err_path = stderr_path.native();
  pid_t pid = ::fork();
  if (pid < 0) {
    int e = errno;
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], status_pipe[0], status_pipe[1]}) ::close(fd);
    return err(error_text(e));
  }
  if (pid == 0) {
    int null_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::dup2(in_pipe[0], 0) < 0 || ::dup2(out_pipe[1], 1) < 0 || null_fd < 0 || ::dup2(null_fd, 2) < 0 ||
        (!dir.empty() && ::chdir(dir.c_str()) != 0)) {
      int e = errno;
      (void)!::write(status_pipe[1], &e, sizeof e);
      ::_exit(127);
    }
    ::signal(SIGPIPE, SIG_DFL);
    ::execv(args[0], args.data());
    int e = errno;
    (void)!::write(status_pipe[1], &e, sizeof e);
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(status_pipe[1]);
  int child_error = 0;
  ssize_t n;
  do {
    n = ::read(status_pipe[0], &child_error, sizeof child_error);
  } while (n < 0 && errno == EINTR);
  ::close(status_pipe[0]);
  if (n == static_cast<ssize_t>(sizeof child_error)) {
    ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return err(error_text(child_error));
  }
  return ChildProcess{pid, in_pipe[1], out_pipe[0]};
}

void kill_and_reap(ChildProcess& child) {
  close_fd(child.stdin_fd);
  if (child.pid > 0) {
    ::kill(child.pid, SIGKILL);
    int status;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    child.pid = -1;
  }
}

int wait_for_exit(ChildProcess& child) {
  close_fd(child.stdin_fd);
  if (child.pid <= 0) return -1;
  int status = 0;
  while (::waitpid(child.pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  child.pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Result<Unit, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return err(error_text(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return Unit{};
}

std::string read_all_bounded(int fd, size_t limit) {
  std::string out;
  char chunk[4096];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    size_t room = limit > out.size() ? limit - out.size() : 0;
    out.append(chunk, std::min(room, static_cast<size_t>(n)));
  }
  ::close(fd);
  return out;
}

}  // namespace vantrel::base
