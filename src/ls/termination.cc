#include "ls/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <utility>

namespace vantrel::ls {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

/// The pipe's write end, for the handler. A handler receives nothing but the
/// signal's number, so the descriptor it writes to has to live at namespace
/// scope: the one piece of global state in the server. A lock-free atomic is
/// safe to read in a handler.
std::atomic<int> handler_pipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);

/// Writes the signal's number (one byte) and nothing else: write(2) is
/// async-signal-safe. The pipe does not block; when it is full, a byte that
/// says the same is already waiting.
void on_signal(int signal) {
  int saved = errno;
  int fd = handler_pipe.load();
  if (fd >= 0) {
    unsigned char byte = static_cast<unsigned char>(signal);
    (void)!::write(fd, &byte, 1);
  }
  errno = saved;
}

/// The thread: posts each signal read from the pipe until the byte 0 (sent
/// by the destructor) or the end of the pipe.
void forward_signals(int fd, base::Sender<Event> events) {
  for (;;) {
    unsigned char byte = 0;
    ssize_t got = ::read(fd, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || byte == 0) return;
    events.send(Terminated{byte});
  }
}

}  // namespace

std::unique_ptr<TerminationSignals> TerminationSignals::install(base::Sender<Event> events) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  std::thread reader;
  try {
    reader = std::thread(forward_signals, fds[0], std::move(events));
  } catch (const std::system_error&) {
    ::close(fds[0]);
    ::close(fds[1]);
    return nullptr;
  }
  std::unique_ptr<TerminationSignals> installed(new TerminationSignals(fds[0], fds[1], std::move(reader)));
  handler_pipe.store(fds[1]);
  // Installed even over a disposition the parent set to "ignore" (a shell
  // does that to SIGINT for background jobs): whoever sends one of these
  // signals to the server means it to stop, and it must stop in order.
  struct sigaction action{};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
  return installed;
}

TerminationSignals::~TerminationSignals() {
  struct sigaction action{};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
  handler_pipe.store(-1);
  // The write end does not block, but the pipe cannot be full: the thread
  // drains it. Should the stop byte be lost anyway, closing the write end
  // ends the thread's read. It closes after the join, so that a handler
  // that read the descriptor just before it was withdrawn still writes into
  // this pipe.
  unsigned char stop = 0;
  if (::write(write_fd_, &stop, 1) != 1) ::close(std::exchange(write_fd_, -1));
  reader_.join();
  if (write_fd_ >= 0) ::close(write_fd_);
  ::close(read_fd_);
}

}  // namespace vantrel::ls
