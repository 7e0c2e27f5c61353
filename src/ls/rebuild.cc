#include "ls/rebuild.h"

#include <exception>
#include <set>

#include "engine/usage/app_sources.h"

namespace vantrel::ls {
namespace {

/// The package directories of the saved configuration: only those are
/// written. A configuration still being typed in the editor names a package
/// after every keystroke (`@demo/s`, `@demo/st`, ...), and a directory
/// written for each would stay behind.
std::set<std::filesystem::path> saved_package_dirs(const std::filesystem::path& root, const engine::Config& current,
                                                   const model::FileProvider& disk,
                                                   const model::FileProvider& buffers) {
  const std::filesystem::path file = root / engine::kConfigFileName;
  std::set<std::filesystem::path> dirs;
  model::SharedText buffer = buffers.read(file);
  model::SharedText saved = disk.read(file);
  if (buffer && !(saved && *saved == *buffer)) {
    auto config = engine::Config::load(root, disk);
    if (!config) return dirs;
    for (const engine::PackageConfig& package : config->packages) dirs.insert(root / config->package_dir(package.ts));
    return dirs;
  }
  for (const engine::PackageConfig& package : current.packages) dirs.insert(root / current.package_dir(package.ts));
  return dirs;
}

}  // namespace

Rebuilder::Rebuilder(std::filesystem::path root, Extractor extractor)
    : root_(std::move(root)), extractor_(std::move(extractor)) {
  session_.long_lived = true;
}

std::optional<RebuildOutcome> Rebuilder::rebuild(const RebuildInput& input, const KeepGoing& keep_going) {
  std::string failure;
  try {
    std::optional<RebuildOutcome> outcome = rebuild_packages(input, keep_going);
    if (outcome) {
      std::vector<std::string> next;
      for (const RebuiltPackage& package : outcome->packages)
        next.push_back(package.fresh ? package.fresh->ts : installed_.at(package.kept));
      installed_ = std::move(next);
    }
    return outcome;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown exception";
  }
  RebuildOutcome outcome;
  outcome.serial = input.serial;
  outcome.config = config_;
  outcome.failure = std::move(failure);
  return outcome;
}

std::optional<RebuildOutcome> Rebuilder::rebuild_packages(const RebuildInput& input, const KeepGoing& keep_going) {
  RebuildOutcome outcome;
  outcome.serial = input.serial;
  session_.begin_round();
  const model::OverlayFileProvider provider(disk_, input.overlay);
  // While the configuration or the manifests cannot be read, hovers and the
  // plugin go on answering from the last good analysis.
  auto keep_previous = [&] {
    for (size_t i = 0; i < installed_.size(); ++i) outcome.packages.push_back({std::nullopt, i, std::nullopt});
    outcome.config = config_;
    return std::move(outcome);
  };
  auto config = engine::Config::load(root_, provider);
  if (!config) {
    outcome.global.push_back(std::move(config).error());
    return keep_previous();
  }
  config_ = std::move(config).value();
  for (const auto& d : config_.warnings) outcome.global.push_back(d);
  auto workspace = engine::discover(root_, provider);
  if (!workspace) {
    outcome.global.push_back(std::move(workspace).error());
    return keep_previous();
  }
  for (const auto& d : workspace->diagnostics) outcome.global.push_back(d);
  outcome.config = config_;

  auto sources = engine::usage::collect_app_sources(
      engine::app_source_query(root_, config_, open_typescript(root_, input.open_docs)), provider);
  if (!sources) outcome.global.push_back(model::Diagnostic::error("invalid-config", sources.error()));
  const engine::RoundInput round{config_,  *workspace, provider, base::run_on_two_threads,
                                 sources ? &sources.value() : nullptr, extractor_, keep_going};

  // Without configured app sources nobody asked which endpoints the app
  // uses: open buffers still feed the usage that cross-language features
  // read, but no endpoint is reported unused.
  const engine::Stage until = config_.app_src.empty() ? engine::Stage::Usage : engine::Stage::Lint;
  const std::set<std::filesystem::path> writable = saved_package_dirs(root_, config_, disk_, input.overlay);
  for (const engine::PackageConfig& package : config_.packages) {
    std::optional<size_t> previous;
    for (size_t i = 0; i < installed_.size(); ++i)
      if (installed_[i] == package.ts) previous = i;
    auto run = engine::run_package(round, package, session_, until);
    if (run && run->stopped_before) return std::nullopt;
    if (!run) {
      model::Diagnostic failure = std::move(run).error();
      // A package the workspace lacks is a problem of its entry in vantrel.toml.
      if (!failure.span) failure.span = package.cargo_span;
      outcome.global.push_back(std::move(failure));
      if (previous) outcome.packages.push_back({std::nullopt, *previous, std::nullopt});
      continue;
    }
    std::vector<model::Diagnostic> diagnostics = run->diagnostics();
    // Broken code is what keeps a package from being written; a lint at
    // level "deny" is an error of the app's, not of the package.
    const bool broken = run->generation_skipped() || run->generation_failed();
    if (broken && previous) {
      // The previous analysis stays usable while the code is broken.
      outcome.packages.push_back({std::nullopt, *previous, std::move(diagnostics)});
      continue;
    }
    PackageSnapshot snap;
    snap.ts = package.ts;
    snap.dir = root_ / config_.package_dir(package.ts);
    if (run->usage) snap.usage = std::move(*run->usage);
    snap.contract = std::make_shared<const model::Contract>(std::move(run->extraction.contract));
    session_.adopt(package.ts, snap.contract);
    // Writing reads the generated files and the written-files memo; the
    // symbols read the contract alone.
    std::optional<std::string> write_error;
    round.run_both(
        [&] {
          if (broken || !writable.contains(snap.dir)) return;
          auto written = engine::gen::write_package(snap.dir, run->generated->package, {}, session_.written_files());
          if (!written) write_error = std::move(written).error();
        },
        [&] { snap.symbols = rust_symbols(*snap.contract); });
    if (write_error) diagnostics.push_back(model::Diagnostic::error("write-failed", std::move(*write_error)));
    if (run->generated) snap.generated_marks = std::move(run->generated->package.marks);
    snap.diagnostics = std::move(diagnostics);
    snap.index = build_package_index(*snap.contract, snap.generated_marks, snap.symbols, round.run_both);
    outcome.packages.push_back({std::move(snap), 0, std::nullopt});
  }
  // Every package was extracted: parsed sources none of them found are gone,
  // and so are the scans of packages no longer configured.
  session_.end_round();
  disk_.forget_unread();
  session_.retain_packages(config_.packages);
  return outcome;
}

}  // namespace vantrel::ls
