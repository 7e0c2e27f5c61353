/*
 * Keeps the editor's open buffers as an overlay in front of the disk, stamps every input change
 * with a rising serial, and turns rebuild outcomes into the current Snapshot plus the diagnostics
 * to publish. Edits go through open, change, close or mark_dirty, which bump input_serial_ and set
 * dirty_. take_input captures the serial, overlay and versions for a Rebuilder, and install
 * replaces the snapshot. ensure_fresh runs that whole chain on the calling thread. rust_symbols
 * and group_diagnostics are helpers that install and the rebuild rely on.
 */
#include "ls/state.h"

#include "base/two_threads.h"
#include "engine/session/pipeline.h"
#include "engine/usage/app_sources.h"
#include "ls/convert.h"
#include "ls/rebuild.h"

namespace vantrel::ls {
namespace {

// A struct field takes its index in b under the parent type's a. A variant field keeps the
// parent's a and b and takes its index in c, so field 2 of variant 1 of type 3 becomes
// {EnumVariantField, 3, 1, 2}.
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

}  // namespace

base::Result<engine::extract::Extraction, model::Diagnostic> extract_configured(const engine::Workspace& workspace,
                                                                               const engine::PackageConfig& package,
                                                                               const model::FileProvider& provider,
                                                                               engine::Session& session) {
  return engine::extract_in_session(workspace, package, provider, session, base::run_on_two_threads,
                                    engine::Reparse::Changed);
}

// rebuilder_ is built from the member root_, not the moved-from parameter; this works because
// root_ is declared, and so initialized, before rebuilder_.
State::State(std::filesystem::path root, bool utf16, Extractor extractor)
    : root_(std::move(root)), utf16_(utf16), rebuilder_(std::make_shared<Rebuilder>(root_, std::move(extractor))) {}

// The serial is bumped before it is recorded, so the path gets the new value: from the initial 1,
// a first open makes both 2, and built_through(2) stays false until an outcome with serial 2 or
// more is installed.
void State::changed(const std::filesystem::path& path) {
  ++input_serial_;
  changed_at_[path] = input_serial_;
  dirty_ = true;
}

void State::open(const std::filesystem::path& path, std::string text, int32_t version) {
  overlay_.insert(path, std::move(text));
  open_docs_[path] = version;
  changed(path);
}

// A change is handled as a reopen, because inserting into the overlay replaces the earlier text
// and version.
void State::change(const std::filesystem::path& path, std::string text, int32_t version) {
  open(path, std::move(text), version);
}

// Closing counts as a change, because the disk's text shows through again and may differ from the
// buffer.
void State::close(const std::filesystem::path& path) {
  overlay_.remove(path);
  open_docs_.erase(path);
  changed(path);
}

void State::mark_dirty(const std::optional<std::filesystem::path>& path) {
  if (path) {
    changed(*path);
  } else {
    // Without a path, only the global serial moves; changed_at keeps each path's older value.
    ++input_serial_;
    dirty_ = true;
  }
}

uint64_t State::changed_at(const std::filesystem::path& path) const {
  auto found = changed_at_.find(path);
  // 1 is the starting input serial, which the first rebuild reads.
  return found == changed_at_.end() ? 1 : found->second;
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

RebuildInput State::take_input() {
  // dirty_ is cleared at capture time, so an edit that arrives while the rebuild runs sets it
  // again and asks for another rebuild.
  dirty_ = false;
  return RebuildInput{input_serial_, overlay_, open_docs_};
}

PublishList State::install(RebuildOutcome outcome, std::optional<Snapshot>* retired) {
  ++generation_;
  // max keeps built_serial_ from going back when an outcome carries an older serial.
  built_serial_ = std::max(built_serial_, outcome.serial);
  // The config is taken even from a failed outcome, and the generation above counts failed
  // installs too.
  config_ = std::move(outcome.config);
  if (outcome.failure) {
    // The rebuild threw before it had everything, so the previous analysis
    // is still whole and stays in use.
    model::Diagnostic diagnostic = model::Diagnostic::error(
        "analysis-failed", "vantrel-ls: the analysis failed (" + *outcome.failure + "); showing the previous results");
    // The failure is reported on the config file, which is recorded in diagnostic_files so that
    // the next successful install publishes an empty list there. An empty snapshot is created
    // first when none exists, so there is a set to record it in.
    std::filesystem::path file = root_ / engine::kConfigFileName;
    if (!snapshot_) snapshot_.emplace();
    snapshot_->diagnostic_files.insert(file);
    return {{file, {std::move(diagnostic)}}};
  }
  // Packages follow the outcome's order. A fresh one is taken as built; otherwise kept indexes the
  // current snapshot, whose package is moved across, with its diagnostics replaced when the
  // outcome carries new ones.
  Snapshot next;
  for (RebuiltPackage& package : outcome.packages) {
    if (package.fresh) {
      next.packages.push_back(std::move(*package.fresh));
      continue;
    }
    PackageSnapshot& kept = snapshot_->packages.at(package.kept);
    if (package.diagnostics) kept.diagnostics = std::move(*package.diagnostics);
    next.packages.push_back(std::move(kept));
  }
  // Global diagnostics come first, then each package's in package order.
  std::vector<model::Diagnostic> all = std::move(outcome.global);
  for (const auto& package : next.packages)
    for (const auto& d : package.diagnostics) all.push_back(d);
  // On the first install there is nothing published before, so every file counts as new.
  static const std::set<std::filesystem::path> kNone;
  PublishList groups =
      group_diagnostics(root_, all, snapshot_ ? snapshot_->diagnostic_files : kNone, next.diagnostic_files);
  // Without retired, the old snapshot is destroyed by the assignment below, on this thread.
  if (retired && snapshot_) *retired = std::move(snapshot_);
  snapshot_ = std::move(next);
  return groups;
}

PublishList State::ensure_fresh() {
  // A missing snapshot forces a build even when clean.
  if (!dirty_ && snapshot_) return {};
  RebuildInput input = take_input();
  std::optional<RebuildOutcome> outcome = rebuilder_->rebuild(input, [](engine::Stage) { return true; });
  return install(std::move(*outcome));
}

// Both paths are lexically normalized before the containment test, so a path spelled with "." or
// ".." segments still matches; results follow the map's path order.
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
    // A type whose shape is neither a struct nor an enum yields only its own symbol.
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

// Groups come out of the map in path order, then follow the stale files. For example, previous {a,
// b} with diagnostics only in b gives [(b, diagnostics), (a, empty)], and published becomes {b}.
PublishList group_diagnostics(const std::filesystem::path& root, const std::vector<model::Diagnostic>& diagnostics,
                              const std::set<std::filesystem::path>& previous,
                              std::set<std::filesystem::path>& published) {
  std::map<std::filesystem::path, std::vector<model::Diagnostic>> groups;
  for (const auto& d : diagnostics) {
    std::filesystem::path file = d.span ? root / d.span->file.str() : root / engine::kConfigFileName;
    groups[file].push_back(d);
  }
  PublishList list;
  // published is cleared first, so it ends up holding exactly the files published with diagnostics
  // this time.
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
