#include "engine/usage/app_sources.h"

#include <unordered_set>

#include "base/glob.h"

namespace vantrel::engine::usage {

bool lies_under(const std::filesystem::path& path, const std::filesystem::path& dir) {
  auto p = path.begin();
  for (auto d = dir.begin(); d != dir.end(); ++d, ++p) {
    if (d->empty()) break;  // a trailing separator
    if (p == path.end() || *d != *p) return false;
  }
  return true;
}

base::Result<std::vector<SourceText>, std::string> collect_app_sources(const AppSourceQuery& query,
                                                                       const model::FileProvider& provider) {
  std::vector<std::filesystem::path> excluded;
  for (const auto& dir : query.excluded) excluded.push_back(dir.lexically_normal());
  std::vector<SourceText> sources;
  // Keyed by the normal form, so "app/./a.ts" and "app/a.ts" are one file.
  std::unordered_set<std::string> seen;
  auto offer = [&](const std::filesystem::path& path) {
    const std::filesystem::path normal = path.lexically_normal();
    for (const auto& dir : excluded)
      if (lies_under(normal, dir)) return;
    if (!seen.insert(normal.generic_string()).second) return;
    model::SharedText text = provider.read(path);
    if (!text) return;
    sources.emplace_back(path.generic_string(), *text);
  };
  // A repeated pattern can only match files already collected; expanding it
  // again would walk the tree again for nothing.
  std::unordered_set<std::string_view> expanded;
  for (const std::string& pattern : query.patterns) {
    if (!expanded.insert(pattern).second) continue;
    auto matches = base::glob_joined(query.root, pattern);
    if (!matches) return base::err(matches.error().to_string());
    for (const std::filesystem::path& path : *matches) offer(path);
  }
  for (const auto& path : query.extra) offer(path);
  return sources;
}

}  // namespace vantrel::engine::usage
