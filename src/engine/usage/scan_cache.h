// Rescanning the app's sources after a rebuild. A file's mentions depend on
// nothing but its own text and the contract whose names are looked for, so a
// long-lived caller (the language server) keeps each file's mentions and
// scans again only the files whose text changed, or every file once the
// contract changed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/usage/scanner.h"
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
  std::optional<model::Contract> contract_;  ///< the contract the entries were found for
  std::map<std::string, Entry> files_;       ///< by path as the caller names it
  size_t scanned_last_ = 0;
};

/// What `scan_files(contract, files)` returns, scanning only the files whose
/// path and text are not in `cache` for this very contract; `cache` then
/// holds exactly `files`.
UsageIndex scan_files_cached(const model::Contract& contract, const std::vector<SourceText>& files, ScanCache& cache);

}  // namespace vantrel::engine::usage
