#include "cli/load_workspace.h"

#include "cli/report.h"

namespace vantrel::cli {

base::Result<LoadedWorkspace, std::string> load_workspace(const std::filesystem::path& root,
                                                          const model::FileProvider& files, std::ostream& err) {
  auto config = engine::Config::load(root, files);
  if (!config) return base::err(config.error().display());
  report(root, files, config->warnings, err);
  auto workspace = engine::discover(root, files);
  if (!workspace) return base::err(workspace.error().display());
  bool had_errors = report(root, files, workspace->diagnostics, err);
  return LoadedWorkspace{std::move(config).value(), std::move(workspace).value(), had_errors};
}

}  // namespace vantrel::cli
