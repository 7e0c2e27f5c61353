#include "cli/extract_package.h"

#include <utility>

#include "base/two_threads.h"

namespace vantrel::cli {

base::Result<engine::extract::Extraction, std::string> extract_package(const LoadedWorkspace& loaded,
                                                                       const engine::PackageConfig& package,
                                                                       const model::FileProvider& provider,
                                                                       RunMemory& memory) {
  auto extraction = engine::extract_in_session(loaded.workspace, package, provider, memory, base::run_on_two_threads,
                                               memory.reparse());
  if (!extraction) return base::err(extraction.error().display());
  return std::move(extraction).value();
}

}  // namespace vantrel::cli
