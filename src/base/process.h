// Child processes with piped standard input and output, for the language
// server's rust-analyzer child and for `rustup which`. Only the edges of the
// program start processes; every child is killed and reaped by its owner.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vantrel::base {

/// A started child. The descriptors are the parent's ends of the pipes
/// (-1 when not piped); they are close-on-exec, so later children never
/// inherit them and an end of input is seen as soon as this child is gone.
struct ChildProcess {
  pid_t pid = -1;
  int stdin_fd = -1;   ///< write end of the child's standard input
  int stdout_fd = -1;  ///< read end of the child's standard output
};

/// Starts `argv[0]` (a path; no PATH search) with `argv` in `cwd` (empty:
/// this process's), standard input and output piped, standard error written
/// to `stderr_path` (discarded by default). The failure is the operating
/// system's error text (including a failed exec).
Result<ChildProcess, std::string> spawn_piped(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                                              const std::filesystem::path& stderr_path = "/dev/null");

/// Kills the child (SIGKILL) and waits for it; closes the stdin pipe. Errors
/// of both steps are ignored. Safe to call twice.
void kill_and_reap(ChildProcess& child);

/// Waits for the child to end by itself and returns its exit status (-1 when
/// it was killed by a signal).
int wait_for_exit(ChildProcess& child);

/// Writes all of `bytes` to `fd`, retrying on interruptions. The failure is
/// the operating system's error text. With SIGPIPE ignored, a reader that is
/// gone shows here as an error instead of ending the process.
Result<Unit, std::string> write_all(int fd, std::string_view bytes);

/// Reads everything from `fd` up to `limit` bytes (more is read and dropped);
/// closes it.
std::string read_all_bounded(int fd, size_t limit);

}  // namespace vantrel::base
