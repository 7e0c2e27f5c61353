// Lists the sources in a fixed (sorted) order, reads them on the calling
// thread (providers make no promise of thread safety) and shares parsing and
// preparing between that thread and one worker. Each parse owns its own
// tree-sitter parser, and the results are only handed over after the worker
// is joined; each lands in its job's slot, so the outcome does not depend on
// which thread did what.
#include "engine/session/parse_ahead.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "rustsyn/source_file.h"

namespace vantrel::engine {
namespace fs = std::filesystem;

namespace {

struct Job {
  fs::path path;
  model::SharedText text;
  extract::PreparedFile prepared;
  bool parsed = false;
};

/// The jobs of one call and how far reading and claiming have got. Jobs
/// below `read` have their text (or none, for an unreadable file); each
/// thread claims the next unclaimed job, so a thread the system holds back
/// leaves its share to the other instead of making both wait.
struct Queue {
  std::vector<Job> jobs;
  /// Entries that make a job unnecessary when their text matches; read
  /// (never written) by both threads while they run.
  const extract::ParsedFiles* known = nullptr;
  std::atomic<size_t> read{0};
  std::atomic<size_t> next{0};
};

/// Claims, parses and prepares jobs until none is left.
void parse_claimed(Queue& queue) {
  for (;;) {
    size_t i = queue.next.fetch_add(1);
    if (i >= queue.jobs.size()) return;
    while (queue.read.load(std::memory_order_acquire) <= i) std::this_thread::yield();
    Job& job = queue.jobs[i];
    if (!job.text || (queue.known && queue.known->find(job.path, *job.text))) continue;
    job.prepared = extract::prepare_file(rustsyn::SourceFile::parse(job.text));
    job.parsed = true;
  }
}

}  // namespace

void parse_ahead(const Workspace& workspace, std::string_view cargo_package, const model::FileProvider& provider,
                 extract::ParsedFiles& parsed, Reparse reparse, std::set<std::string>* listed, SourceDirs* dirs) {
  // Sets of path texts: the paths are normalised, so equal texts are equal
  // paths, and comparing texts costs a fraction of comparing paths.
  std::set<std::string> seen;
  Queue queue;
  if (reparse == Reparse::Changed) queue.known = &parsed;
  for (const Package& package : workspace.reachable_packages(cargo_package)) {
    const fs::path src = package.dir / "src";
    for (fs::path& file : dirs ? dirs->rust_files_below(src) : rust_files_below(src)) {
      if (listed) listed->insert(file.native());
      if ((reparse == Reparse::Never && parsed.contains(file)) || !seen.insert(file.native()).second) continue;
      queue.jobs.push_back(Job{std::move(file), nullptr, {}});
    }
  }
  if (queue.jobs.empty()) return;
  // The worker starts on the first files while this thread still reads the
  // rest; then this thread parses too.
  std::thread worker(parse_claimed, std::ref(queue));
  try {
    for (size_t i = 0; i < queue.jobs.size(); ++i) {
      queue.jobs[i].text = provider.read(queue.jobs[i].path);
      queue.read.store(i + 1, std::memory_order_release);
    }
  } catch (...) {
    // Jobs left unread count as unreadable, so the worker can finish.
    queue.read.store(queue.jobs.size(), std::memory_order_release);
    worker.join();
    throw;
  }
  parse_claimed(queue);
  worker.join();
  for (Job& job : queue.jobs) {
    if (job.parsed) parsed.insert(job.path, std::move(job.prepared));
  }
}

}  // namespace vantrel::engine
