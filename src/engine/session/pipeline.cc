#include "engine/session/pipeline.h"

#include <utility>

#include "engine/session/unused_endpoints.h"
#include "engine/usage/scan_cache.h"
#include "engine/usage/scanner.h"

namespace vantrel::engine {
namespace {

bool any_error(const std::vector<model::Diagnostic>& diagnostics) {
  for (const auto& d : diagnostics)
    if (d.severity == model::Severity::Error) return true;
  return false;
}

base::Result<extract::Extraction, model::Diagnostic> extract_stage(const RoundInput& input,
                                                                  const PackageConfig& package, Session& session) {
  if (input.extract) return input.extract(input.workspace, package, input.files, session);
  return extract_in_session(input.workspace, package, input.files, session, input.run_both, session.reparse());
}

gen::GenResult generate_stage(const RoundInput& input, const PackageConfig& package, const model::Contract& contract,
                              Session& session) {
  if (&package == &input.config.packages.back()) session.extraction_done();
  gen::GenOptions options{input.config.app_src, input.config.package_dir(package.ts).generic_string(),
                          package.big_integers, input.print};
  return gen::generate(contract, options, input.run_both, session.generation_memo(package.ts));
}

usage::UsageIndex usage_stage(const RoundInput& input, const PackageConfig& package, const model::Contract& contract,
                              Session& session) {
  // Only a long-lived session scans the same sources again; a one-shot run
  // would copy every text into a cache for nothing.
  if (session.long_lived) return usage::scan_files_cached(contract, *input.app_sources, session.scans[package.ts]);
  return usage::scan_files(contract, *input.app_sources);
}

}  // namespace

bool PackageRun::generation_failed() const { return generated && any_error(generated->diagnostics); }

std::vector<model::Diagnostic> PackageRun::diagnostics() const {
  std::vector<model::Diagnostic> all = extraction.diagnostics;
  if (generated) all.insert(all.end(), generated->diagnostics.begin(), generated->diagnostics.end());
  all.insert(all.end(), lints.begin(), lints.end());
  return all;
}

bool PackageRun::has_errors() const {
  return extraction.has_errors() || generation_failed() || any_error(lints);
}

base::Result<PackageRun, model::Diagnostic> run_package(const RoundInput& input, const PackageConfig& package,
                                                        Session& session, Stage until) {
  // Each stage runs whole or not at all, so a stopped run leaves the
  // session's caches as consistent as a finished one.
  auto stop_before = [&](Stage next) { return input.proceed && !input.proceed(next); };
  if (stop_before(Stage::Extract)) return PackageRun{{}, std::nullopt, std::nullopt, {}, Stage::Extract};
  if (gen::GenMemo* memo = session.generation_memo(package.ts)) memo->begin_run();
  auto extraction = extract_stage(input, package, session);
  if (!extraction) return base::err(std::move(extraction).error());
  PackageRun run{std::move(extraction).value(), std::nullopt, std::nullopt, {}, std::nullopt};
  // A package whose client reads wide integers as bigints loses nothing
  // with them: the warning about numbers is not for it.
  if (package.big_integers) {
    std::erase_if(run.extraction.diagnostics, [](const model::Diagnostic& d) { return d.code == "imprecise-int"; });
  }
  for (Stage next : {Stage::Generate, Stage::Usage, Stage::Lint}) {
    if (until < next) return run;
    if (stop_before(next)) {
      run.stopped_before = next;
      return run;
    }
    if (next == Stage::Generate && !run.extraction.has_errors())
      run.generated = generate_stage(input, package, run.extraction.contract, session);
    // Without the app's sources every endpoint would look unused.
    if (next == Stage::Usage && input.app_sources)
      run.usage = usage_stage(input, package, run.extraction.contract, session);
    if (next == Stage::Lint && run.usage)
      run.lints = unused_endpoint_diagnostics(run.extraction.contract, run.usage->strongly_used_endpoints(),
                                              input.config.unused_endpoints);
  }
  return run;
}

usage::AppSourceQuery app_source_query(const std::filesystem::path& root, const Config& config,
                                       std::vector<std::filesystem::path> extra) {
  usage::AppSourceQuery query{root, config.app_src, {}, std::move(extra)};
  for (const auto& package : config.packages) query.excluded.push_back(root / config.package_dir(package.ts));
  return query;
}

}  // namespace vantrel::engine
