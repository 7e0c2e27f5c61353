// The watch loop: the first generation, the watcher whose handler turns
// relevant events into channel messages, and the debounced reruns, all in
// one session that lives as long as the loop.
#include "cli/run_watch.h"

#include <memory>
#include <ostream>

#include "base/fs_watcher.h"
#include "cli/run_generate.h"
#include "engine/config.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

namespace {

/// Events inside these directories are never relevant, so they are not
/// watched at all: a large target/ or node_modules/ would otherwise cost
/// events and watches for nothing.
bool is_ignored_directory(const fs::path& dir) {
  const fs::path name = dir.filename();
  return name == "target" || name == "node_modules";
}

}  // namespace

void generate_round(const fs::path& root, const model::FileProvider& files, bool contract_json, std::ostream& out,
                    std::ostream& err, engine::Session& session) {
  // What the previous round kept for its caller goes; its parsed sources and
  // written files stay for this one.
  session.begin_round();
  auto result = run_generate(root, files, contract_json, out, err, session);
  // As a one-shot run prints it; the loop goes on, and the next save retries.
  // A round that failed (at vantrel.toml, say) did not list every source, so
  // the parsed ones stay for the next round rather than being forgotten.
  if (result) session.end_round();
  else err << "error: " << result.error() << "\n";
  // Lines must reach a piped or redirected output while the loop idles.
  out.flush();
  err.flush();
}

base::Result<int, std::string> run_watch(const fs::path& root, const model::FileProvider& files, bool contract_json,
                                         std::ostream& out, std::ostream& err) {
  // Nothing to watch without a configuration: the same error as `generate`.
  // A configuration that is there but broken is reported each round while
  // the user edits it.
  if (auto config = engine::Config::load(root, files); !config && config.error().code == "missing-config") {
    return base::err(config.error().display());
  }
  engine::Session session;
  session.long_lived = true;

  // Watching starts before the first round, so that an edit saved while it
  // runs is not missed.
  auto [sender, changes] = base::channel<base::Unit>();
  auto watcher = base::FsWatcher::create([sender = std::move(sender)](const base::FsEvent& event) {
    // Errors are ignored, and so is a failed send: the loop is gone.
    if (event && is_relevant_event(event.value())) sender.send(base::Unit{});
  });
  if (!watcher) return base::err(std::move(watcher).error());
  auto watched = watcher.value()->watch_recursive(root, is_ignored_directory);
  if (!watched) return base::err(std::move(watched).error());

  generate_round(root, files, contract_json, out, err, session);
  out << "watching " << root.string() << " for changes...\n";
  out.flush();

  debounce_changes(changes, kQuietPeriod, [&] { generate_round(root, files, contract_json, out, err, session); });
  return 0;
}

}  // namespace vantrel::cli
