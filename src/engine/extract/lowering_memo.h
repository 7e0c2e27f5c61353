// What lowering each declaration read and gave, for callers that extract the
// same package again and again (watch mode, the language server). Lowering a
// declaration depends on nothing but its own syntax and the answers of the
// name lookups it makes (which items stand where, what a written path
// names); an edit mostly leaves both as they were. The next extraction then
// asks the same lookups again, and where every answer is the same it takes
// the declaration, its diagnostics and the declarations it queued over
// instead of lowering it again.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/extract/modules.h"
#include "engine/extract/resolve.h"
#include "model/diag.h"
#include "model/ir.h"

namespace vantrel::engine::extract {

/// A declaration waiting in the lowering's queue.
struct QueuedDecl {
  ModulePath module;
  std::string name;
};

/// A lookup of the first struct, type alias, enum or function `name` in
/// `module`, and what it found.
struct ItemLookup {
  ModulePath module;
  std::string name;
  /// The item found, or null. Points into `contents`, which the lookup holds
  /// so that no other item can come to lie at the same address.
  const rustsyn::Item* item = nullptr;
  std::shared_ptr<const ModuleContents> contents;
  /// The display path of the module's file.
  model::DisplayPath file;
};

/// A resolution of `segments` written in `module`, and its answer.
struct PathLookup {
  ModulePath module;
  std::vector<std::string> segments;
  Entity answer;
};

/// One declaration's lowering: the lookups it made (each once) and what it
/// added to the lowering.
struct LoweredDecl {
  std::vector<ItemLookup> items;
  std::vector<PathLookup> paths;
  /// The declaration as lowering left it: exactly one of the two.
  std::optional<model::TypeDecl> type;
  std::optional<model::ErrorDecl> error;
  /// In the order lowering found them.
  std::vector<model::Diagnostic> diagnostics;
  /// In the order lowering queued them.
  std::vector<QueuedDecl> queued;
  /// The fields it marked `#[serde(flatten)]`.
  std::vector<model::SymbolId> flattened;
};

/// The declarations one extraction lowered, by module and name. Records are
/// shared: the next extraction takes over the ones it finds still right
/// without copying them.
struct LoweringMemo {
  std::map<ModulePath, std::map<std::string, std::shared_ptr<const LoweredDecl>, std::less<>>> decls;

  /// The record of `name` in `module`, or null.
  std::shared_ptr<const LoweredDecl> find(const ModulePath& module, std::string_view name) const;
  /// Records (or replaces) `name` in `module`.
  void insert(const ModulePath& module, const std::string& name, std::shared_ptr<const LoweredDecl> decl);
  /// Takes over every record of `other`.
  void merge(LoweringMemo&& other);
};

}  // namespace vantrel::engine::extract
