// The check driver: load the configuration and the workspace, run every
// configured package, in configuration order, through the pipeline as far as
// generation (and the unused-endpoint lint with --unused), and print its
// diagnostics and one result line per package. Nothing is written: the
// diagnostics are those `generate` would print.
#include "cli/run_check.h"

#include <ostream>

#include "cli/load_workspace.h"
#include "cli/report.h"
#include "engine/session/pipeline.h"
#include "engine/usage/app_sources.h"

namespace vantrel::cli {

base::Result<bool, std::string> run_check(const std::filesystem::path& root, const model::FileProvider& files,
                                          bool unused, std::ostream& out, std::ostream& err,
                                          engine::Session& session) {
  auto loaded = load_workspace(root, files, err);
  if (!loaded) return base::err(std::move(loaded).error());
  const engine::Config& config = loaded->config;
  bool failed = loaded->had_errors;
  const bool lint = unused && config.unused_endpoints != engine::LintLevel::Off;
  std::vector<engine::usage::SourceText> app_sources;
  if (lint) {
    auto collected = engine::usage::collect_app_sources(engine::app_source_query(root, config), files);
    if (!collected) return base::err(std::move(collected).error());
    app_sources = std::move(collected).value();
  }
  // check reports what generate would, and writes nothing: the files need
  // not be printed.
  const engine::RoundInput input{config, loaded->workspace, files, base::run_on_two_threads,
                                 lint ? &app_sources : nullptr, /*extract=*/{}, /*proceed=*/{}, /*print=*/false};
  for (const engine::PackageConfig& package : config.packages) {
    auto run = engine::run_package(input, package, session, lint ? engine::Stage::Lint : engine::Stage::Generate);
    if (!run) return base::err(run.error().display());
    failed = report(root, files, run->diagnostics(), err) || failed;
    out << "checked " << package.ts << " (" << run->extraction.contract.endpoints.size() << " endpoints)\n";
    out.flush();
    session.keep(std::move(run->extraction));
    if (run->generated) session.keep(std::move(*run->generated));
  }
  return failed;
}

}  // namespace vantrel::cli
