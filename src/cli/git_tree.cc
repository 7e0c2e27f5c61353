#include "cli/git_tree.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace vantrel::cli {
namespace {

namespace fs = std::filesystem;

struct GitRun {
  int status = -1;  ///< the exit status, or -1 when git could not be run
  std::string out;
};

/// Writes `input` to `fd` and closes it. A reader that stops early makes the
/// write fail (SIGPIPE is ignored while git runs), which ends the loop.
void write_all(int fd, const std::string& input) {
  size_t done = 0;
  while (done < input.size()) {
    ssize_t n = ::write(fd, input.data() + done, input.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

/// Runs `git -C root args...` with `input` on its standard input and returns
/// its standard output. Its standard error is dropped: the caller says what
/// went wrong in its own words.
GitRun run_git(const fs::path& root, const std::vector<std::string>& args, const std::string& input = {}) {
  GitRun run;
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return run;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> argv_text = {"git", "-C", root.empty() ? std::string(".") : root.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, "git", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return run;
  }
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  // Writing on another thread keeps both pipes moving: git answers while it
  // still reads, and a full output pipe would otherwise stall both sides.
  std::thread writer(write_all, in[1], std::cref(input));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.out.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  writer.join();
  ::sigaction(SIGPIPE, &previous, nullptr);
  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return run;
}

std::string trim_line(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

/// Only what configuration, discovery and extraction read.
bool wanted(std::string_view path) {
  std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  return name == "Cargo.toml" || name == "vantrel.toml" || (name.size() > 3 && name.ends_with(".rs"));
}

struct Blob {
  std::string oid;
  std::string path;  ///< relative to the root, "/"-separated
};

/// Parses `ls-tree -r -z` output: "{mode} {type} {oid}\t{path}\0" per entry.
std::vector<Blob> parse_ls_tree(const std::string& listing) {
  std::vector<Blob> blobs;
  size_t pos = 0;
  while (pos < listing.size()) {
    size_t end = listing.find('\0', pos);
    if (end == std::string::npos) end = listing.size();
    std::string_view entry(listing.data() + pos, end - pos);
    pos = end + 1;
    size_t tab = entry.find('\t');
    if (tab == std::string_view::npos) continue;
    std::string_view head = entry.substr(0, tab);
    std::string_view path = entry.substr(tab + 1);
    size_t first = head.find(' ');
    size_t second = head.find(' ', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) continue;
    if (head.substr(first + 1, second - first - 1) != "blob" || !wanted(path)) continue;
    blobs.push_back(Blob{std::string(head.substr(second + 1)), std::string(path)});
  }
  return blobs;
}

}  // namespace

base::Result<model::MemoryFileProvider, std::string> read_git_tree(const fs::path& root, const std::string& rev) {
  GitRun inside = run_git(root, {"rev-parse", "--is-inside-work-tree"});
  if (inside.status < 0) return base::err(std::string("cannot run git to read the base revision"));
  if (inside.status != 0 || trim_line(inside.out) != "true") {
    return base::err(fmt::format("the workspace root {} is not inside a git work tree", root.string()));
  }
  GitRun commit = run_git(root, {"rev-parse", "--verify", "--quiet", "--end-of-options", fmt::format("{}^{{commit}}", rev)});
  if (commit.status != 0 || trim_line(commit.out).empty()) {
    return base::err(fmt::format("unknown git revision `{}`", rev));
  }
  std::string oid = trim_line(commit.out);
  // Without --full-tree, ls-tree lists the subtree of the directory it runs
  // in, with paths relative to it: exactly the files below the root.
  GitRun listing = run_git(root, {"ls-tree", "-r", "-z", oid});
  if (listing.status != 0) return base::err(fmt::format("git could not list the files of revision `{}`", rev));
  std::vector<Blob> blobs = parse_ls_tree(listing.out);

  std::string requests;
  for (const Blob& blob : blobs) requests += blob.oid + "\n";
  GitRun contents = run_git(root, {"cat-file", "--batch"}, requests);
  if (contents.status != 0) return base::err(fmt::format("git could not read the files of revision `{}`", rev));

  // Each answer is "{oid} blob {size}\n{contents}\n", in request order.
  model::MemoryFileProvider files;
  size_t pos = 0;
  for (const Blob& blob : blobs) {
    size_t header_end = contents.out.find('\n', pos);
    if (header_end == std::string::npos) break;
    std::string_view header(contents.out.data() + pos, header_end - pos);
    size_t space = header.rfind(' ');
    if (header.ends_with(" missing") || space == std::string_view::npos) {
      pos = header_end + 1;
      continue;
    }
    size_t size = std::strtoull(std::string(header.substr(space + 1)).c_str(), nullptr, 10);
    size_t body = header_end + 1;
    if (body + size > contents.out.size()) break;
    files.insert(root / fs::path(blob.path), contents.out.substr(body, size));
    pos = body + size + 1;
  }
  return files;
}

}  // namespace vantrel::cli
