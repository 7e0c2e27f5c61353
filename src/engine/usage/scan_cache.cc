// A file's entry is reused only when the names looked for are the same as
// when it was scanned and its text is byte for byte the same.
#include "engine/usage/scan_cache.h"

#include <utility>

namespace vantrel::engine::usage {

UsageIndex scan_files_cached(const model::Contract& contract, const std::vector<SourceText>& files, ScanCache& cache) {
  cache.scanned_last_ = 0;
  // An app without sources (a workspace with no TypeScript yet) costs nothing.
  if (files.empty()) {
    cache.files_.clear();
    return {};
  }
  SymbolTable table(contract);
  if (!cache.table_ || *cache.table_ != table) {
    cache.files_.clear();
    cache.table_ = std::move(table);
  }
  std::map<std::string, ScanCache::Entry> next;
  UsageIndex index;
  for (const auto& [path, text] : files) {
    ScanCache::Entry entry;
    auto found = cache.files_.find(path);
    if (found != cache.files_.end() && found->second.text == text) {
      entry = std::move(found->second);
      cache.files_.erase(found);
    } else {
      UsageIndex own;
      scan_with_table(*cache.table_, path, text, own);
      entry = ScanCache::Entry{text, own.refs()};
      ++cache.scanned_last_;
    }
    for (const UsageRef& ref : entry.refs) index.add(ref);
    // A path listed twice is scanned twice, as `scan_files` does; the cache
    // keeps one entry.
    next.insert_or_assign(path, std::move(entry));
  }
  cache.files_ = std::move(next);
  return index;
}

}  // namespace vantrel::engine::usage
