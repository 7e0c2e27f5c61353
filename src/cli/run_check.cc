// The check driver: load the configuration and the workspace, extract every
// configured package in configuration order, print its diagnostics and one
// result line per package. Nothing is generated or written.
#include "cli/run_check.h"

#include <ostream>

#include "cli/load_workspace.h"
#include "cli/extract_package.h"
#include "cli/report.h"
#include "cli/unused_lint.h"

namespace vantrel::cli {

base::Result<bool, std::string> run_check(const std::filesystem::path& root, const model::FileProvider& files,
                                          bool unused, std::ostream& out, std::ostream& err, RunMemory& memory) {
  auto loaded = load_workspace(root, files, err);
  if (!loaded) return base::err(std::move(loaded).error());
  const engine::Config& config = loaded->config;
  bool failed = loaded->had_errors;
  for (const engine::PackageConfig& package : config.packages) {
    auto extraction = extract_package(*loaded, package, files, memory);
    if (!extraction) return base::err(std::move(extraction).error());
    failed = report(root, files, extraction->diagnostics, err) || failed;
    if (unused && config.unused_endpoints != engine::LintLevel::Off) {
      auto lint = unused_endpoint_lint(root, config, extraction->contract, files);
      if (!lint) return base::err(std::move(lint).error());
      failed = report(root, files, *lint, err) || failed;
    }
    out << "checked " << package.ts << " (" << extraction->contract.endpoints.size() << " endpoints)\n";
    out.flush();
    memory.keep(std::move(*extraction));
  }
  return failed;
}

}  // namespace vantrel::cli
