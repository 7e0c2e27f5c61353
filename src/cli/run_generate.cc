// The generate driver: load the configuration and the workspace, then run
// each configured package through the pipeline as far as generation, report,
// write and print one summary line. A package with errors is skipped and the
// others still run; only a failure (an unknown package, a failed write) ends
// the run early.
#include "cli/run_generate.h"

#include <ostream>
#include <set>

#include "cli/load_workspace.h"
#include "cli/report.h"
#include "engine/gen/package.h"
#include "engine/session/pipeline.h"
#include "model/contract_json.h"
#include "model/line_index.h"

namespace vantrel::cli {
namespace {

/// The lines of every file the contract's declarations and router mounts
/// point into, read through `files` under `root`, in path order.
std::vector<model::SourceLines> source_lines(const model::Contract& contract, const std::filesystem::path& root,
                                             const model::FileProvider& files) {
  std::set<std::string> paths;
  for (const model::TypeDecl& type : contract.types) paths.insert(type.spans.name.file);
  for (const model::ErrorDecl& error : contract.errors) paths.insert(error.spans.name.file);
  for (const auto& endpoint : contract.endpoints) {
    paths.insert(endpoint.spans.name.file);
    for (const auto& mount : endpoint.router_mounts) paths.insert(mount.file);
  }
  std::vector<model::SourceLines> lines;
  for (const std::string& path : paths) {
    model::SharedText text = files.read(root / path);
    if (!text) continue;
    lines.push_back({path, model::LineIndex(*text).line_starts()});
  }
  return lines;
}

}  // namespace

base::Result<bool, std::string> run_generate(const std::filesystem::path& root, const model::FileProvider& files,
                                             bool contract_json, std::ostream& out, std::ostream& err,
                                             engine::Session& session) {
  auto loaded = load_workspace(root, files, err);
  if (!loaded) return base::err(std::move(loaded).error());
  const engine::Config& config = loaded->config;
  bool had_errors = loaded->had_errors;
  const engine::RoundInput input{config, loaded->workspace, files};
  for (const engine::PackageConfig& package : config.packages) {
    auto run = engine::run_package(input, package, session, engine::Stage::Generate);
    if (!run) return base::err(run.error().display());
    had_errors = report(root, files, run->diagnostics(), err) || had_errors;
    if (run->generation_skipped() || run->generation_failed()) {
      err << (run->generation_skipped() ? "skipping generation for `" : "skipping write for `") << package.ts
          << "` due to errors\n";
      err.flush();
      continue;
    }

    std::filesystem::path dir = root / config.package_dir(package.ts);
    std::vector<engine::gen::GeneratedFile> extra;
    model::Contract& contract = run->extraction.contract;
    if (contract_json) {
      contract.source_lines = source_lines(contract, root, files);
      extra.push_back({"contract.json", model::contract_to_json(contract)});
    }
    auto changed = engine::gen::write_package(dir, run->generated->package, extra, session.written_files());
    if (!changed) return base::err(std::move(changed).error());

    out << "generated " << package.ts << " (" << contract.endpoints.size() << " endpoints, " << contract.types.size()
        << " types, " << contract.errors.size() << " errors)" << (changed.value() ? "" : " [unchanged]") << "\n";
    out.flush();
    session.keep(std::move(run->extraction), package.ts);
    session.keep(std::move(*run->generated));
  }
  session.retain_packages(config.packages);
  return had_errors;
}

}  // namespace vantrel::cli
