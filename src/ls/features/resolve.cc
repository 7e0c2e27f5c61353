/*
 * Finds the contract item under a cursor by turning the (line, character) position into a byte
 * offset of the file's current text and searching the lookup tables for that file's kind. A path
 * inside a package's generated directory is searched among that package's marks. Any other ".rs"
 * file, made relative to the workspace root, is searched among every package's Rust symbols and
 * router mounts. A ".ts" or ".tsx" file is searched in every package's usage index. Each search
 * keeps the shortest containing range, so the innermost item wins.
 */
#include "ls/features/resolve.h"

#include "ls/convert.h"

namespace vantrel::ls {
namespace {

/// The package whose generated directory holds `path`, first in snapshot
/// order, with the path relative to that directory.
std::optional<std::pair<size_t, std::string>> generated_home(const Snapshot& snapshot,
                                                             const std::filesystem::path& path) {
  // The first match returns, so when generated directories nest or overlap, the package earlier in
  // the snapshot owns the file.
  for (size_t p = 0; p < snapshot.packages.size(); ++p)
    if (auto relative = root_relative(snapshot.packages[p].dir, path)) return std::pair{p, std::move(*relative)};
  return std::nullopt;
}

std::optional<Resolved> in_generated(const PackageSnapshot& package, size_t p, const std::string& relative,
                                     uint32_t offset) {
  const engine::gen::Mark* best = nullptr;
  for (uint32_t m : package.index.marks_at.containing(relative, offset)) {
    const engine::gen::Mark& mark = package.generated_marks[m];
    // Ascending mark order, so only a strictly shorter mark replaces an earlier one.
    if (!best || mark.end - mark.start < best->end - best->start) best = &mark;
  }
  if (!best) return std::nullopt;
  return Resolved{std::string(best->symbol.str()), {}, p, best->start, best->end};
}

std::optional<Resolved> in_rust(const Snapshot& snapshot, const std::string& relative, std::string_view text,
                                uint32_t offset) {
  std::optional<Resolved> best;
  uint32_t best_length = 0;
  // Candidates are ranked by the length of the span that contains the offset, not by the range
  // they report. A mount competes with its whole router-call span even when only the handler name
  // is reported. Ties keep the earlier candidate, so a symbol beats a mount of equal length and an
  // earlier package beats a later one.
  auto offer = [&](std::string_view symbol, size_t p, uint32_t raw_start, uint32_t raw_end, uint32_t start,
                   uint32_t end) {
    uint32_t length = raw_end - raw_start;
    if (best && length >= best_length) return;
    best = Resolved{std::string(symbol), {}, p, start, end};
    best_length = length;
  };
  for (size_t p = 0; p < snapshot.packages.size(); ++p) {
    const PackageSnapshot& package = snapshot.packages[p];
    for (uint32_t s : package.index.symbols_at.containing(relative, offset)) {
      const RustSymbol& symbol = package.symbols[s];
      offer(symbol.id, p, symbol.start, symbol.end, symbol.start, symbol.end);
    }
    for (uint32_t m : package.index.mounts_at.containing(relative, offset)) {
      const MountRef& ref = package.index.mounts[m];
      const model::Endpoint& endpoint = package.contract->endpoints[ref.endpoint];
      const model::Span& span = endpoint.router_mounts[ref.mount];
      // The offset only has to fall inside the mount span, so a cursor on `handlers::` still
      // resolves to the endpoint, reported at the handler name.
      auto [start, end] = narrow_mount(text, span, endpoint);
      offer(endpoint.id.str(), p, span.start, span.end, start, end);
    }
  }
  return best;
}

std::optional<Resolved> in_app(const Snapshot& snapshot, const std::filesystem::path& path, uint32_t offset) {
  std::string key = path_key(path);
  std::optional<Resolved> best;
  for (size_t p = 0; p < snapshot.packages.size(); ++p) {
    // Each package gives at most one reference here. The shortest reference across packages wins,
    // and ties keep the earlier package.
    const engine::usage::UsageRef* ref = snapshot.packages[p].usage.symbol_at(key, offset);
    if (!ref) continue;
    if (best && ref->end - ref->start >= best->end - best->start) continue;
    best = Resolved{ref->symbol, {}, p, ref->start, ref->end};
  }
  return best;
}

}  // namespace

// Each bounds check guards the subtraction and substr that follow. For example, span 100..118 over
// `handlers::get_user` with rust_name `get_user` (8 bytes) compares bytes 110..118 and, on a
// match, yields (110, 118).
std::pair<uint32_t, uint32_t> narrow_mount(std::string_view text, const model::Span& mount,
                                           const model::Endpoint& endpoint) {
  const std::string& name = endpoint.rust_name;
  if (mount.end <= text.size() && mount.end >= mount.start && mount.end - mount.start >= name.size() &&
      text.substr(mount.end - name.size(), name.size()) == name)
    return {static_cast<uint32_t>(mount.end - name.size()), mount.end};
  return {mount.start, mount.end};
}

std::optional<Resolved> resolve(const State& state, std::string_view uri, uint32_t line, uint32_t character) {
  const Snapshot* snapshot = state.snapshot();
  std::optional<std::filesystem::path> path = uri_to_path(uri);
  if (!snapshot || !path) return std::nullopt;
  std::optional<std::string> text = state.read_text(*path);
  if (!text) return std::nullopt;
  // Index ranges are byte offsets, so the client's (line, character) is converted against the text
  // as read now, in the character unit state.utf16() selects.
  uint32_t offset = offset_at(*text, line, character, state.utf16());

  std::optional<Resolved> found;
  std::filesystem::path extension = path->extension();
  // The generated-directory check runs first, so a generated file is never searched as a Rust or
  // application file, whatever its extension.
  if (auto home = generated_home(*snapshot, *path)) {
    found = in_generated(snapshot->packages[home->first], home->first, home->second, offset);
  } else if (extension == ".rs") {
    // Symbols and mounts are keyed by root-relative paths, so a ".rs" file outside the workspace
    // root resolves to nothing.
    if (auto relative = root_relative(state.root(), *path)) found = in_rust(*snapshot, *relative, *text, offset);
  } else if (extension == ".ts" || extension == ".tsx") {
    found = in_app(*snapshot, *path, offset);
  }
  // The searches leave the path empty; it is set to the requested file.
  if (found) found->path = *path;
  return found;
}

}  // namespace vantrel::ls
