// The engine session that the command line, watch mode and the language
// server share: the parsed sources (kept between packages, and between the
// rebuilds of watch mode and the language server, where an entry is reused
// while its file's text is unchanged), what the long-lived callers remember
// of the generated files they wrote and of the app sources they scanned, and
// the extractions and generated packages a driver leaves to its caller to
// free. A one-shot command keeps it until the process ends, because freeing
// tens of megabytes piece by piece is a visible share of a short run and the
// system takes the memory back at exit in one go (the parsed sources alone go
// early, when generation would otherwise hold its trees beside them:
// `extraction_done`); a long-lived caller frees what one round kept at the
// start of the next (`begin_round`).
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/two_threads.h"
#include "engine/config.h"
#include "engine/extract/extract.h"
#include "engine/extract/modules.h"
#include "engine/gen/package.h"
#include "engine/session/parse_ahead.h"
#include "engine/usage/scan_cache.h"
#include "engine/workspace.h"
#include "model/diag.h"
#include "model/ir.h"
#include "model/vfs.h"

namespace vantrel::engine {

struct Session {
  /// Whether the session serves rebuild after rebuild (watch mode, the
  /// language server) rather than one run, during which files do not change.
  bool long_lived = false;
  extract::ParsedFiles parsed;
  /// The sources that parse-ahead found since `begin_round`: the texts of
  /// their normalised paths.
  std::set<std::string> listed;
  /// The source directories parse-ahead listed (long-lived only).
  SourceDirs source_dirs;
  /// The generated files written (or found right) so far, for callers that
  /// write again and again.
  gen::WrittenFiles written;
  /// Per npm package name, the app sources' mentions of its names.
  std::map<std::string, usage::ScanCache> scans;
  /// Per npm package name, what its last generation read and gave.
  std::map<std::string, gen::GenMemo> generations;
  /// Per npm package name, what its last extraction lowered.
  std::map<std::string, extract::LoweringMemo> lowerings;
  std::vector<std::shared_ptr<extract::Extraction>> extractions;
  std::vector<std::unique_ptr<gen::GenResult>> packages;
  /// Contracts read rather than extracted (the base of a diff).
  std::vector<std::unique_ptr<model::Contract>> contracts;

  /// How parse-ahead treats files it parsed before.
  Reparse reparse() const { return long_lived ? Reparse::Changed : Reparse::Never; }
  /// What writing a package compares with before it reads the disk: only a
  /// long-lived session remembers the files it wrote.
  gen::WrittenFiles* written_files() { return long_lived ? &written : nullptr; }
  /// What generating the package `ts` again can take over from its last
  /// generation: only a long-lived session generates a package twice.
  gen::GenMemo* generation_memo(const std::string& ts) { return long_lived ? &generations[ts] : nullptr; }
  /// What extracting the package `ts` again can take over from its last
  /// extraction: likewise only in a long-lived session.
  extract::LoweringMemo* lowering_memo(const std::string& ts) { return long_lived ? &lowerings[ts] : nullptr; }
  /// Hands `contract`, once kept, to the memos of `ts` that compare the next
  /// round with it.
  void adopt(const std::string& ts, const std::shared_ptr<const model::Contract>& contract) {
    if (gen::GenMemo* memo = generation_memo(ts)) memo->adopt(contract);
    if (extract::LoweringMemo* memo = lowering_memo(ts)) memo->adopt(contract);
  }

  /// Starts a rebuild: frees what the previous round kept for its caller.
  void begin_round() {
    listed.clear();
    extractions.clear();
    packages.clear();
  }
  /// Ends a rebuild: forgets the parsed sources that this round did not find
  /// (deleted or renamed files, packages no longer reached), and the
  /// directories it did not list.
  void end_round() {
    parsed.retain(listed);
    source_dirs.forget_unvisited();
  }

  /// Says that the run extracts nothing more. A one-shot run then frees the
  /// parsed sources before it generates: on a workspace of 500 files that
  /// costs some 9 ms and lowers the run's peak memory by a fifth, the
  /// syntax trees being the largest thing alive while generation builds its
  /// own trees. A long-lived session keeps them for the next round.
  void extraction_done() {
    if (!long_lived) parsed = {};
  }

  /// Forgets the usage scans and generations of every npm package not
  /// configured in `packages` (one dropped from the configuration would
  /// otherwise keep them for the session's life).
  void retain_packages(const std::vector<PackageConfig>& packages) {
    auto unconfigured = [&](const auto& entry) {
      return std::none_of(packages.begin(), packages.end(),
                          [&](const PackageConfig& package) { return package.ts == entry.first; });
    };
    std::erase_if(scans, unconfigured);
    std::erase_if(generations, unconfigured);
    std::erase_if(lowerings, unconfigured);
  }

  /// Keeps `extraction` (moved in) alive with the rest; a long-lived
  /// session's memos of `ts`, if any, compare the next round with its
  /// contract (and keep it for that long).
  extract::Extraction& keep(extract::Extraction&& extraction, const std::string& ts = {}) {
    auto kept = std::make_shared<extract::Extraction>(std::move(extraction));
    if (!ts.empty()) adopt(ts, std::shared_ptr<const model::Contract>(kept, &kept->contract));
    extractions.push_back(kept);
    return *kept;
  }
  /// Keeps `package` (moved in) alive with the rest.
  void keep(gen::GenResult&& package) {
    packages.push_back(std::make_unique<gen::GenResult>(std::move(package)));
  }
  /// Keeps `contract` (moved in) alive with the rest.
  void keep(model::Contract&& contract) {
    contracts.push_back(std::make_unique<model::Contract>(std::move(contract)));
  }
};

/// Extracts `package` with its sources parsed ahead into `session.parsed`
/// (where later packages and later rebuilds find them); independent parts
/// of extraction go through `run_both`. With Reparse::Changed, entries whose
/// file changed since are parsed again, and the sources found are added to
/// `session.listed`.
base::Result<extract::Extraction, model::Diagnostic> extract_in_session(const Workspace& workspace,
                                                                       const PackageConfig& package,
                                                                       const model::FileProvider& provider,
                                                                       Session& session,
                                                                       const base::RunBoth& run_both,
                                                                       Reparse reparse = Reparse::Never);

}  // namespace vantrel::engine
