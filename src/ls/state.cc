#include "ls/state.h"

#include <exception>
#include <thread>

#include "base/two_threads.h"
#include "engine/session/pipeline.h"
#include "engine/usage/app_sources.h"
#include "ls/convert.h"

namespace vantrel::ls {
namespace {

/// Runs `task` on a worker thread of its own and waits for it, handing back
/// its exception if it threw.
template <class T, class F>
T on_worker_thread(F task) {
  std::optional<T> result;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      result.emplace(task());
    } catch (...) {
      failure = std::current_exception();
    }
  });
  worker.join();
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}

void add_field_symbols(std::vector<RustSymbol>& out, const std::vector<model::Field>& fields, SymbolTarget parent,
                       SymbolTarget::Kind kind) {
  for (uint32_t i = 0; i < fields.size(); ++i) {
    SymbolTarget target = parent;
    target.kind = kind;
    if (kind == SymbolTarget::Kind::StructField) target.b = i; else target.c = i;
    const model::Span& span = fields[i].spans.name;
    out.push_back({target, fields[i].id.str(), span.file, span.start, span.end});
  }
}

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

base::Result<engine::extract::Extraction, model::Diagnostic> extract_configured(const engine::Workspace& workspace,
                                                                               const engine::PackageConfig& package,
                                                                               const model::FileProvider& provider,
                                                                               engine::Session& session) {
  return engine::extract_in_session(workspace, package, provider, session, base::run_on_two_threads,
                                    engine::Reparse::Changed);
}

State::State(std::filesystem::path root, bool utf16, Extractor extractor)
    : root_(std::move(root)), utf16_(utf16), extractor_(std::move(extractor)) {
  session_.long_lived = true;
}

void State::open(const std::filesystem::path& path, std::string text, int32_t version) {
  overlay_.insert(path, std::move(text));
  open_docs_[path] = version;
  dirty_ = true;
}

void State::change(const std::filesystem::path& path, std::string text, int32_t version) {
  open(path, std::move(text), version);
}

void State::close(const std::filesystem::path& path) {
  overlay_.remove(path);
  open_docs_.erase(path);
  dirty_ = true;
}

std::optional<std::string> State::read_text(const std::filesystem::path& path) const {
  model::SharedText text = provider().read(path);
  if (!text) return std::nullopt;
  return *text;
}

std::optional<int32_t> State::version_of(const std::filesystem::path& path) const {
  auto found = open_docs_.find(path);
  if (found == open_docs_.end()) return std::nullopt;
  return found->second;
}

PublishList State::ensure_fresh() {
  if (!dirty_ && snapshot_) return {};
  dirty_ = false;
  ++generation_;
  std::string failure;
  try {
    return rebuild();
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown exception";
  }
  // `rebuild` replaces the snapshot only once it has everything, so the
  // previous analysis is still whole here and stays in use.
  model::Diagnostic diagnostic = model::Diagnostic::error(
      "analysis-failed", "vantrel-ls: the analysis failed (" + failure + "); showing the previous results");
  std::filesystem::path file = root_ / engine::kConfigFileName;
  if (!snapshot_) snapshot_.emplace();
  snapshot_->diagnostic_files.insert(file);
  return {{file, {std::move(diagnostic)}}};
}

PublishList State::rebuild() {
  // A package of the new snapshot: fresh, or the old snapshot's package at
  // an index (with new diagnostics when given). Old packages are moved over
  // only at the end, so that a failure half-way leaves the old snapshot whole.
  struct Slot {
    std::optional<PackageSnapshot> fresh;
    size_t old_index = 0;
    std::optional<std::vector<model::Diagnostic>> diagnostics;
  };
  std::vector<model::Diagnostic> global;
  std::vector<Slot> slots;
  auto finish = [&]() {
    Snapshot next;
    for (Slot& slot : slots) {
      if (slot.fresh) {
        next.packages.push_back(std::move(*slot.fresh));
        continue;
      }
      PackageSnapshot& kept = snapshot_->packages[slot.old_index];
      if (slot.diagnostics) kept.diagnostics = std::move(*slot.diagnostics);
      next.packages.push_back(std::move(kept));
    }
    std::vector<model::Diagnostic> all = std::move(global);
    for (const auto& package : next.packages)
      for (const auto& d : package.diagnostics) all.push_back(d);
    static const std::set<std::filesystem::path> kNone;
    PublishList groups =
        group_diagnostics(root_, all, snapshot_ ? snapshot_->diagnostic_files : kNone, next.diagnostic_files);
    snapshot_ = std::move(next);
    return groups;
  };

  session_.begin_round();
  const model::OverlayFileProvider provider = this->provider();
  // While the configuration or the manifests cannot be read, hovers and the
  // plugin go on answering from the last good analysis.
  auto keep_previous = [&] {
    if (snapshot_)
      for (size_t i = 0; i < snapshot_->packages.size(); ++i) slots.push_back({std::nullopt, i, std::nullopt});
  };
  auto config = engine::Config::load(root_, provider);
  if (!config) {
    global.push_back(std::move(config).error());
    keep_previous();
    return finish();
  }
  config_ = std::move(config).value();
  for (const auto& d : config_.warnings) global.push_back(d);
  auto workspace = engine::discover(root_, provider);
  if (!workspace) {
    global.push_back(std::move(workspace).error());
    keep_previous();
    return finish();
  }
  for (const auto& d : workspace->diagnostics) global.push_back(d);

  auto sources = engine::usage::collect_app_sources(
      engine::app_source_query(root_, config_, open_typescript(root_, open_docs_)), provider);
  if (!sources) global.push_back(model::Diagnostic::error("invalid-config", sources.error()));
  const engine::RoundInput input{config_, *workspace, provider, base::run_on_two_threads,
                                 sources ? &sources.value() : nullptr, extractor_};

  // Without configured app sources nobody asked which endpoints the app
  // uses: open buffers still feed the usage that cross-language features
  // read, but no endpoint is reported unused.
  const engine::Stage until = config_.app_src.empty() ? engine::Stage::Usage : engine::Stage::Lint;
  const std::set<std::filesystem::path> writable = saved_package_dirs(root_, config_, disk_, overlay_);
  for (const engine::PackageConfig& package : config_.packages) {
    std::optional<size_t> previous;
    if (snapshot_)
      for (size_t i = 0; i < snapshot_->packages.size(); ++i)
        if (snapshot_->packages[i].ts == package.ts) previous = i;
    auto run = on_worker_thread<base::Result<engine::PackageRun, model::Diagnostic>>(
        [&] { return engine::run_package(input, package, session_, until); });
    if (!run) {
      model::Diagnostic failure = std::move(run).error();
      // A package the workspace lacks is a problem of its entry in vantrel.toml.
      if (!failure.span) failure.span = package.cargo_span;
      global.push_back(std::move(failure));
      if (previous) slots.push_back({std::nullopt, *previous, std::nullopt});
      continue;
    }
    std::vector<model::Diagnostic> diagnostics = run->diagnostics();
    // Broken code is what keeps a package from being written; a lint at
    // level "deny" is an error of the app's, not of the package.
    const bool broken = run->generation_skipped() || run->generation_failed();
    if (broken && previous) {
      // The previous analysis stays usable while the code is broken.
      slots.push_back({std::nullopt, *previous, std::move(diagnostics)});
      continue;
    }
    PackageSnapshot snap;
    snap.ts = package.ts;
    snap.dir = root_ / config_.package_dir(package.ts);
    if (!broken && writable.contains(snap.dir)) {
      auto written = engine::gen::write_package(snap.dir, run->generated->package, {}, session_.written_files());
      if (!written) diagnostics.push_back(model::Diagnostic::error("write-failed", std::move(written).error()));
    }
    if (run->usage) snap.usage = std::move(*run->usage);
    snap.symbols = rust_symbols(run->extraction.contract);
    snap.contract = std::move(run->extraction.contract);
    if (run->generated) snap.generated = std::move(run->generated->package);
    snap.diagnostics = std::move(diagnostics);
    snap.index = build_package_index(snap.contract, snap.generated, snap.symbols);
    slots.push_back({std::move(snap), 0, std::nullopt});
  }
  // Every package was extracted: parsed sources none of them found are gone,
  // and so are the scans of packages no longer configured.
  session_.end_round();
  session_.retain_packages(config_.packages);
  return finish();
}

std::vector<std::filesystem::path> open_typescript(const std::filesystem::path& root,
                                                   const std::map<std::filesystem::path, int32_t>& open_docs) {
  std::vector<std::filesystem::path> paths;
  for (const auto& [path, version] : open_docs) {
    std::filesystem::path ext = path.extension();
    if (ext != ".ts" && ext != ".tsx") continue;
    if (!engine::usage::lies_under(path.lexically_normal(), root.lexically_normal())) continue;
    paths.push_back(path);
  }
  return paths;
}

std::vector<RustSymbol> rust_symbols(const model::Contract& contract) {
  using Kind = SymbolTarget::Kind;
  std::vector<RustSymbol> out;
  auto add = [&](SymbolTarget target, const model::SymbolId& id, const model::Span& span) {
    out.push_back({target, id.str(), span.file, span.start, span.end});
  };
  for (uint32_t e = 0; e < contract.endpoints.size(); ++e) {
    const model::Endpoint& endpoint = contract.endpoints[e];
    add({Kind::Endpoint, e}, endpoint.id, endpoint.spans.name);
    const auto& path_params = endpoint.request.path_params;
    for (uint32_t p = 0; p < path_params.size(); ++p) add({Kind::PathParam, e, p}, path_params[p].id, path_params[p].span);
    const auto& query_params = endpoint.request.query_params;
    for (uint32_t p = 0; p < query_params.size(); ++p)
      add({Kind::QueryParam, e, p}, query_params[p].id, query_params[p].span);
  }
  for (uint32_t t = 0; t < contract.types.size(); ++t) {
    const model::TypeDecl& type = contract.types[t];
    add({Kind::Type, t}, type.id, type.spans.name);
    if (const auto* s = std::get_if<model::TypeShape::Struct>(&type.shape.value)) {
      add_field_symbols(out, s->fields, {Kind::Type, t}, Kind::StructField);
    } else if (const auto* en = std::get_if<model::TypeShape::Enum>(&type.shape.value)) {
      for (uint32_t v = 0; v < en->variants.size(); ++v) {
        add({Kind::EnumVariant, t, v}, en->variants[v].id, en->variants[v].spans.name);
        add_field_symbols(out, en->variants[v].fields, {Kind::EnumVariant, t, v}, Kind::EnumVariantField);
      }
    }
  }
  for (uint32_t e = 0; e < contract.errors.size(); ++e) {
    const model::ErrorDecl& error = contract.errors[e];
    add({Kind::Error, e}, error.id, error.spans.name);
    for (uint32_t v = 0; v < error.variants.size(); ++v) {
      add({Kind::ErrorVariant, e, v}, error.variants[v].id, error.variants[v].spans.name);
      add_field_symbols(out, error.variants[v].fields, {Kind::ErrorVariant, e, v}, Kind::ErrorVariantField);
    }
  }
  return out;
}

PublishList group_diagnostics(const std::filesystem::path& root, const std::vector<model::Diagnostic>& diagnostics,
                              const std::set<std::filesystem::path>& previous,
                              std::set<std::filesystem::path>& published) {
  std::map<std::filesystem::path, std::vector<model::Diagnostic>> groups;
  for (const auto& d : diagnostics) {
    std::filesystem::path file = d.span ? root / d.span->file : root / engine::kConfigFileName;
    groups[file].push_back(d);
  }
  PublishList list;
  published.clear();
  for (auto& [path, group] : groups) {
    published.insert(path);
    list.emplace_back(path, std::move(group));
  }
  for (const auto& path : previous)
    if (!groups.contains(path)) list.emplace_back(path, std::vector<model::Diagnostic>{});
  return list;
}

}  // namespace vantrel::ls
