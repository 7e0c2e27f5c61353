// The generate driver: load the configuration and the workspace, then run
// each configured package through the pipeline as far as generation, report,
// write and print one summary line. A package with errors is skipped and the
// others still run; only a failure (an unknown package, a failed write) ends
// the run early.
#include "cli/run_generate.h"

#include <ostream>

#include "cli/load_workspace.h"
#include "cli/report.h"
#include "engine/gen/package.h"
#include "engine/session/pipeline.h"
#include "model/contract_json.h"

namespace vantrel::cli {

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
    const model::Contract& contract = run->extraction.contract;
    if (contract_json) extra.push_back({"contract.json", model::contract_to_json(contract)});
    auto changed = engine::gen::write_package(dir, run->generated->package, extra, session.written_files());
    if (!changed) return base::err(std::move(changed).error());

    out << "generated " << package.ts << " (" << contract.endpoints.size() << " endpoints, " << contract.types.size()
        << " types, " << contract.errors.size() << " errors)" << (changed.value() ? "" : " [unchanged]") << "\n";
    out.flush();
    session.keep(std::move(run->extraction));
    session.keep(std::move(*run->generated));
  }
  session.retain_packages(config.packages);
  return had_errors;
}

}  // namespace vantrel::cli
