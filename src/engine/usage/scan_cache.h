// Rescanning the app's sources after a rebuild. A file's mentions depend on
// nothing but its own text and the generated names looked for, so a
// long-lived caller (the language server) keeps each file's mentions and
// scans again only the files whose text changed, or every file once the
// names changed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/usage/scanner.h"
#include "engine/usage/symbol_table.h"
#include "engine/usage/usage_index.h"
#include "model/ir.h"

namespace vantrel::engine::usage {

/// The mentions found in each app source by the last scan for one package.
class ScanCache {
 public:
  /// How many files the last `scan_files_cached` call really scanned.
  size_t scanned_last() const { return scanned_last_; }

 private:
  friend UsageIndex scan_files_cached(const model::Contract& contract, const std::vector<SourceText>& files,
                                      ScanCache& cache);

  struct Entry {
    std::string text;            ///< the text the mentions were found in
    std::vector<UsageRef> refs;  ///< in index order
  };
  /// The names the entries were found with. Only the names are kept and
  /// compared, not the contract: a copy of the contract was the largest
  /// thing the language server held after the syntax trees, and comparing
  /// it whole the largest cost of a rebuild after lowering, while most edits
  /// (a field's type, docs, a status) change no name at all.
  std::optional<SymbolTable> table_;
  std::map<std::string, Entry> files_;       ///< by path as the caller names it
  size_t scanned_last_ = 0;
};

/// What `scan_files(contract, files)` returns, scanning only the files whose
/// path and text are not in `cache` for the same generated names; `cache`
/// then holds exactly `files`.
UsageIndex scan_files_cached(const model::Contract& contract, const std::vector<SourceText>& files, ScanCache& cache);

}  // namespace vantrel::engine::usage
