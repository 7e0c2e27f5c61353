#include "cli/diff_base.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "base/read_file.h"
#include "base/two_threads.h"
#include "cli/git_tree.h"
#include "engine/config.h"
#include "engine/extract/extract.h"
#include "engine/workspace.h"
#include "model/contract_json.h"

namespace vantrel::cli {
namespace {

namespace fs = std::filesystem;

/// Every contract.json below `dir`, in path order.
std::vector<fs::path> contract_files(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().filename() == "contract.json" && it->is_regular_file(ec)) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

base::Result<model::Contract, std::string> read_contract(const fs::path& file) {
  auto text = base::read_file(file);
  if (!text) return base::err(fmt::format("cannot read base contract {}", file.string()));
  auto contract = model::contract_from_json_buffer(std::move(*text));
  if (!contract) return base::err(fmt::format("base {} is not a contract.json: {}", file.string(), contract.error()));
  if (contract->schema_version != model::kSchemaVersion) {
    return base::err(fmt::format(
        "base {} has contract schema version {}; this vantrel reads version {} (regenerate it with this version)",
        file.string(), contract->schema_version, model::kSchemaVersion));
  }
  return std::move(contract).value();
}

}  // namespace

base::Result<BaseContracts, std::string> load_base_files(const std::string& path) {
  BaseContracts base;
  base.label = path;
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return base::err(fmt::format("base {} does not exist", path));
  std::vector<fs::path> files;
  if (fs::is_directory(status)) {
    files = contract_files(path);
    if (files.empty()) return base::err(fmt::format("base directory {} holds no contract.json", path));
  } else {
    files.push_back(path);
  }
  for (const fs::path& file : files) {
    auto contract = read_contract(file);
    if (!contract) return base::err(std::move(contract).error());
    std::string name = contract->package.cargo_package;
    if (!base.contracts.emplace(name, std::move(contract).value()).second) {
      return base::err(fmt::format("base {} holds two contracts for Cargo package `{}`", path, name));
    }
  }
  return base;
}

base::Result<BaseContracts, std::string> read_base_git(const fs::path& root, const std::string& rev) {
  auto files = read_git_tree(root, rev);
  if (!files) return base::err(std::move(files).error());
  BaseContracts base;
  base.label = rev;
  base.sources = std::move(files).value();
  return base;
}

base::Result<base::Unit, std::string> extract_base_git(const fs::path& root, BaseContracts& base,
                                                       engine::Session& session) {
  const model::FileProvider& provider = *base.sources;
  const std::string& rev = base.label;
  auto at_rev = [&](const std::string& message) { return fmt::format("at revision `{}`: {}", rev, message); };
  auto config = engine::Config::load(root, provider);
  if (!config) return base::err(at_rev(config.error().display()));
  auto workspace = engine::discover(root, provider);
  if (!workspace) return base::err(at_rev(workspace.error().display()));
  for (const engine::PackageConfig& package : config->packages) {
    auto extraction = engine::extract::extract(*workspace, package.cargo, package.ts, provider, &session.parsed,
                                               base::run_on_two_threads);
    if (!extraction) return base::err(at_rev(extraction.error().display()));
    auto first_error = std::find_if(extraction->diagnostics.begin(), extraction->diagnostics.end(),
                                    [](const model::Diagnostic& d) { return d.severity == model::Severity::Error; });
    if (first_error != extraction->diagnostics.end()) {
      return base::err(at_rev(fmt::format("package `{}` does not extract cleanly ({}), so it cannot serve as the base",
                                          package.ts, first_error->display())));
    }
    base.contracts.emplace(package.cargo, std::move(extraction->contract));
    session.keep(std::move(extraction).value());
  }
  return base::Unit{};
}

}  // namespace vantrel::cli
