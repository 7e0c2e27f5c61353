// One configured package through every stage: extraction, generation in
// memory, the usage scan of the app's sources, and the lints that need it.
// `check`, `generate`, watch mode and the language server all run packages
// through here, each to the stage it needs, so that they cannot disagree on
// what is wrong with a package: `check` reports every diagnostic that
// `generate` would, without writing anything.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/two_threads.h"
#include "engine/config.h"
#include "engine/extract/extract.h"
#include "engine/gen/package.h"
#include "engine/session/session.h"
#include "engine/usage/app_sources.h"
#include "engine/usage/usage_index.h"
#include "engine/workspace.h"
#include "model/diag.h"
#include "model/vfs.h"

namespace vantrel::engine {

/// How far `run_package` takes a package; each stage includes the ones
/// before it.
enum class Stage {
  Extract,   ///< the contract and extraction's diagnostics
  Generate,  ///< the generated package, in memory, and generation's diagnostics
  Usage,     ///< the app's usage of the package
  Lint,      ///< the unused-endpoint lint
};

/// Extracts one configured package in a session: what the pipeline's first
/// stage calls, replaceable so that tests can make it fail.
using Extractor = std::function<base::Result<extract::Extraction, model::Diagnostic>(
    const Workspace&, const PackageConfig&, const model::FileProvider&, Session&)>;

/// What every package of one round shares.
struct RoundInput {
  const Config& config;
  const Workspace& workspace;
  const model::FileProvider& files;
  /// Where independent work goes (two threads on the command line).
  base::RunBoth run_both = base::run_on_two_threads;
  /// The app's sources, scanned from Stage::Usage on; without them there is
  /// no usage and no lint.
  const std::vector<usage::SourceText>* app_sources = nullptr;
  /// The first stage; `extract_in_session` with the session's reparse mode
  /// when empty.
  Extractor extract = {};
  /// Asked before each stage; false stops the run there (the language
  /// server drops a rebuild that a newer edit superseded). Always on when
  /// empty.
  std::function<bool(Stage next)> proceed = {};
  /// Whether generation prints the package's files (`gen::GenOptions::print`);
  /// `check` needs only its diagnostics.
  bool print = true;
};

/// One package's results up to the stage it was run to.
struct PackageRun {
  /// The contract, and extraction's diagnostics.
  extract::Extraction extraction;
  /// The package and generation's diagnostics; none when the run stopped
  /// before generation or extraction had errors (nothing is generated from a
  /// contract with errors).
  std::optional<gen::GenResult> generated;
  /// The app's usage of the package; from Stage::Usage on, given the sources.
  std::optional<usage::UsageIndex> usage;
  /// The lints' diagnostics; from Stage::Lint on, given the sources.
  std::vector<model::Diagnostic> lints;
  /// The stage before which `RoundInput::proceed` stopped the run; the
  /// results are then partial and not to be used.
  std::optional<Stage> stopped_before;

  /// Whether extraction's errors kept the package from being generated.
  bool generation_skipped() const { return extraction.has_errors(); }
  /// Whether generation reported an error (a package not to be written).
  bool generation_failed() const;
  /// Every diagnostic, in stage order.
  std::vector<model::Diagnostic> diagnostics() const;
  bool has_errors() const;
};

/// Runs `package` (one of `input.config.packages`) to `until`. Extraction
/// errors skip generation; the usage scan and the lints run on whatever
/// contract extraction gave. A one-shot session frees its parsed sources
/// before generating the configuration's last package (see
/// Session::extraction_done). Fails only where extraction fails (a package
/// the workspace lacks).
base::Result<PackageRun, model::Diagnostic> run_package(const RoundInput& input, const PackageConfig& package,
                                                        Session& session, Stage until);

/// The query for the app's sources of `config` under `root`: its patterns,
/// minus the generated package directories, then `extra`.
usage::AppSourceQuery app_source_query(const std::filesystem::path& root, const Config& config,
                                       std::vector<std::filesystem::path> extra = {});

}  // namespace vantrel::engine
