// The generate driver: load the configuration and the workspace, then per
// configured package extract, report, generate, write and print one summary
// line. A package with extraction or generation errors is skipped and the
// others still run; only a failure (an unknown package, a failed write) ends
// the run early.
#include "cli/run_generate.h"

#include <ostream>

#include "base/two_threads.h"
#include "cli/load_workspace.h"
#include "cli/extract_package.h"
#include "cli/report.h"
#include "engine/gen/package.h"
#include "model/contract_json.h"

namespace vantrel::cli {

namespace {

bool any_error(const std::vector<model::Diagnostic>& diagnostics) {
  for (const auto& d : diagnostics)
    if (d.severity == model::Severity::Error) return true;
  return false;
}

}  // namespace

base::Result<bool, std::string> run_generate(const std::filesystem::path& root, const model::FileProvider& files,
                                             bool contract_json, std::ostream& out, std::ostream& err,
                                             RunMemory& memory) {
  auto loaded = load_workspace(root, files, err);
  if (!loaded) return base::err(std::move(loaded).error());
  const engine::Config& config = loaded->config;
  bool had_errors = loaded->had_errors;
  for (const engine::PackageConfig& package : config.packages) {
    auto extraction = extract_package(*loaded, package, files, memory);
    if (!extraction) return base::err(std::move(extraction).error());
    had_errors = report(root, files, extraction->diagnostics, err) || had_errors;
    if (extraction->has_errors()) {
      err << "skipping generation for `" << package.ts << "` due to errors\n";
      err.flush();
      continue;
    }

    if (&package == &config.packages.back()) memory.extraction_done();
    std::filesystem::path package_dir = config.package_dir(package.ts);
    engine::gen::GenOptions options{config.app_src, package_dir.generic_string()};
    auto generated = engine::gen::generate(extraction->contract, options, base::run_on_two_threads,
                                            memory.generation_memo(package.ts));
    had_errors = report(root, files, generated.diagnostics, err) || had_errors;
    if (any_error(generated.diagnostics)) {
      err << "skipping write for `" << package.ts << "` due to errors\n";
      err.flush();
      continue;
    }

    std::filesystem::path dir = root / package_dir;
    std::vector<engine::gen::GeneratedFile> extra;
    if (contract_json) extra.push_back({"contract.json", model::contract_to_json(extraction->contract)});
    auto changed = engine::gen::write_package(dir, generated.package, extra, memory.written_files());
    if (!changed) return base::err(std::move(changed).error());

    const auto& contract = extraction->contract;
    out << "generated " << package.ts << " (" << contract.endpoints.size() << " endpoints, " << contract.types.size()
        << " types, " << contract.errors.size() << " errors)" << (changed.value() ? "" : " [unchanged]") << "\n";
    out.flush();
    memory.keep(std::move(*extraction));
    memory.keep(std::move(generated));
  }
  memory.retain_packages(config.packages);
  return had_errors;
}

}  // namespace vantrel::cli
