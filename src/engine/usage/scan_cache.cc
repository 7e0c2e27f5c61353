// A file's entry is reused only when the contract compares equal to the one
// it was scanned for and its text is byte for byte the same; the symbol table
// is built only when some file has to be scanned.
#include "engine/usage/scan_cache.h"

#include <utility>

namespace vantrel::engine::usage {

UsageIndex scan_files_cached(const model::Contract& contract, const std::vector<SourceText>& files, ScanCache& cache) {
  if (!cache.contract_ || *cache.contract_ != contract) {
    cache.files_.clear();
    cache.contract_ = contract;
  }
  std::optional<SymbolTable> table;
  std::map<std::string, ScanCache::Entry> next;
  UsageIndex index;
  cache.scanned_last_ = 0;
  for (const auto& [path, text] : files) {
    ScanCache::Entry entry;
    auto found = cache.files_.find(path);
    if (found != cache.files_.end() && found->second.text == text) {
      entry = std::move(found->second);
      cache.files_.erase(found);
    } else {
      if (!table) table.emplace(contract);
      UsageIndex own;
      scan_with_table(*table, path, text, own);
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
