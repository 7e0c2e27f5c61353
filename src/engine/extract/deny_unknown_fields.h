// Whether a struct of the workspace rejects JSON properties it does not know
// (`#[serde(deny_unknown_fields)]`). The contract does not record it: only
// the comparison of two contracts needs it, and only for the few structs
// that lost a field, so it is read back from the sources on demand.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/extract/modules.h"
#include "model/ir.h"
#include "model/vfs.h"
#include "rustsyn/source_file.h"

namespace vantrel::engine::extract {

/// Answers for declarations whose spans point into files below `root`, read
/// through `files`. A file whose text matches an entry of `parsed` (the trees
/// an extraction left) is not parsed again; any other file is parsed once
/// and kept for later questions. Borrows `files` and `parsed`, which must
/// outlive it.
class DenyUnknownFieldsReader {
 public:
  DenyUnknownFieldsReader(std::filesystem::path root, const model::FileProvider& files,
                          const ParsedFiles* parsed = nullptr)
      : root_(std::move(root)), files_(files), parsed_(parsed) {}

  /// True when the struct whose name starts where `decl`'s name span starts
  /// (inline modules included) has `deny_unknown_fields` among valid serde
  /// attributes. False when the file cannot be read, no struct is named
  /// there, or its serde attributes do not read.
  bool operator()(const model::TypeDecl& decl);

 private:
  std::shared_ptr<const rustsyn::SourceFile> tree_of(const std::string& file);

  std::filesystem::path root_;
  const model::FileProvider& files_;
  const ParsedFiles* parsed_;
  /// By the span's file name; null for a file that could not be read.
  std::map<std::string, std::shared_ptr<const rustsyn::SourceFile>> trees_;
};

}  // namespace vantrel::engine::extract
