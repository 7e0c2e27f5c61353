// Type lowering: Rust types written in API positions become contract type
// expressions, and every struct or enum they name becomes a TypeDecl (derive
// Api) or an ErrorDecl (derive ApiError). Declarations are found on demand: a
// type that names one queues it, and the queue is drained until empty. What
// cannot be represented faithfully is reported and left out; nothing is
// guessed.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/extract/item_syntax.h"
#include "engine/extract/lowered_decls.h"
#include "engine/extract/lowering_memo.h"
#include "engine/extract/modules.h"
#include "engine/extract/resolve.h"
#include "model/diag.h"
#include "model/ir.h"
#include "rustsyn/items.h"
#include "rustsyn/syn_error.h"
#include "rustsyn/types.h"
#include "syntax/rename.h"

namespace vantrel::engine::extract {

/// How deep type expressions and alias expansions may nest before lowering
/// gives up with a diagnostic; it keeps hostile input off the host stack.
inline constexpr int kMaxTypeDepth = 128;

/// A declaration as `find_item` finds it: the item, the display path of the
/// file that holds it and its API derive. Points into the module map, which
/// outlives the lowering, so finding an item copies nothing.
struct FoundItem {
  const rustsyn::Item* item;
  const model::DisplayPath* file;
  std::optional<ApiKind> api;
  /// The item's syntax when it has an API derive, else null.
  const DeclSyntax* syntax;
};

/// A declaration waiting in the queue.
struct QueuedDecl {
  ModulePath module;
  std::string name;
};

/// The working state of one extraction's lowering of Rust items into the
/// contract (generation's lowering, from the contract into TypeScript, is
/// gen::TsLowering). The driver creates it, seeds declarations, lowers
/// endpoints and drains the queue; the fields are the results it reads
/// afterwards.
class ContractLowering {
 public:
  /// Takes over the diagnostics found so far (those of the module map); new
  /// ones are appended in order of discovery.
  ContractLowering(Resolver resolver, std::vector<model::Diagnostic> diagnostics)
      : resolver(std::move(resolver)), diagnostics(std::move(diagnostics)) {
    this->resolver.reads = nullptr;  // each lowering records its own reads
  }

  Resolver resolver;
  std::vector<model::Diagnostic> diagnostics;
  /// Declarations still to be lowered, oldest first.
  std::deque<QueuedDecl> queue;
  /// The aliases being expanded, innermost last.
  std::vector<QueuedDecl> alias_stack;
  /// Lowered declarations by id (provisional ones included).
  LoweredTypes types;
  LoweredErrors errors;
  /// The fields marked `#[serde(flatten)]`, which stand in `types` and
  /// `errors` as written until merge_flattened (flatten.h) replaces them.
  std::set<model::SymbolId> flattened_fields;
  /// The previous extraction's lowering, replayed for each declaration whose
  /// inputs are unchanged; null when there is none. Only read, so lowerings
  /// running side by side share it.
  const LoweringMemo* memo = nullptr;
  /// With a memo: what lowering each declaration did, for the next round.
  std::vector<std::pair<model::SymbolId, LoweringMemo::SharedEntry>> recorded;
  /// With a memo: what lowering each module's handlers did, by module id.
  std::vector<std::pair<uint32_t, LoweringMemo::SharedHandlers>> recorded_handlers;

  const ModuleMap& modules() const { return resolver.modules(); }

  /// Lowers `ty` written in module `module` of file `file`. Nothing means a
  /// diagnostic was recorded (here, or further down for an inner type).
  std::optional<model::TypeExpr> lower_type(const ModulePath& module, const model::DisplayPath& file,
                                            const rustsyn::Type& ty);

  /// Records "cannot resolve `{type}` in an API position; {hint}".
  void unresolved_type(const model::DisplayPath& file, const rustsyn::Type& ty, std::string_view hint);

  /// Lowers queued declarations until the queue is empty.
  void drain_type_queue();

  /// Takes over what `other` lowered on its own, as if this lowering had gone
  /// on to do it: its declarations (none of which this one holds), its
  /// diagnostics after these and its queue after this one.
  void absorb(ContractLowering other);

  /// Appends the endpoints of the handlers of module `data` to `out`: the
  /// memo's when it remembers them, else those `lower` appends, recorded for
  /// the memo.
  void lower_handlers(const ModuleData& data, std::vector<model::Endpoint>& out, const std::function<void()>& lower);

  /// Lowers the struct or enum `name` of `module` into `types` or `errors`,
  /// once: a declaration already present (even provisionally) is skipped.
  void lower_named_decl(const ModulePath& module, const std::string& name);

  /// The named fields of a struct or struct variant, with their syntax
  /// (parallel to `fields.list`); fields that break a rule are reported and
  /// left out. `owner_path` is the owner's Rust path joined
  /// with "::", `owner` the struct's or variant's name.
  /// Reports each `skip_deserializing` field of a `deny_unknown_fields`
  /// struct (serde refuses the key it writes); true when there was one.
  bool refuses_its_own_keys(const model::DisplayPath& file, const rustsyn::Fields& fields,
                            const FieldsSyntax& read_fields);
  std::vector<model::Field> lower_fields(const ModulePath& module, const model::DisplayPath& file,
                                         const rustsyn::Fields& fields, const FieldsSyntax& read,
                                         syntax::RenameRules rules, const std::string& owner_path,
                                         const std::string& owner);

  /// The element types of a tuple struct or tuple variant; nothing when one
  /// fails to lower or carries a serde attribute (reported).
  std::optional<std::vector<model::TypeExpr>> lower_tuple_fields(const ModulePath& module,
                                                                 const model::DisplayPath& file,
                                                                 const rustsyn::Fields& fields);

  /// One variant of an Api or ApiError enum (`label`); nothing when it breaks
  /// a rule (reported).
  std::optional<model::EnumVariant> lower_enum_variant(const ModulePath& module, const model::DisplayPath& file,
                                                       const VariantSyntax& read, syntax::RenameRules name_rules,
                                                       syntax::RenameRules field_rules, const std::string& enum_path,
                                                       std::string_view label);

  /// The first struct, type alias, enum or function of `module` called
  /// `name`, with the module's file.
  std::optional<FoundItem> find_item(const ModulePath& module, std::string_view name) const;

  /// Resolves a written path by its segment identifiers alone.
  Entity resolve_stripped(const ModulePath& module, const rustsyn::TypePath& path) const;

  /// Records a syntax-layer error as an "invalid-api-item" error in `file`.
  void push_syn_error(const model::DisplayPath& file, const rustsyn::SynError& error);

 private:
  std::optional<model::TypeExpr> lower_generic(const ModulePath& module, const model::DisplayPath& file,
                                               const rustsyn::Type& ty, const rustsyn::TypePath& path);
  std::optional<model::TypeExpr> lower_resolved(const ModulePath& module, const model::DisplayPath& file,
                                                const rustsyn::Type& ty, const rustsyn::TypePath& path);
  /// The arguments a use of the generic item `found` (declared in `module`)
  /// binds its type parameters to: the written ones, lowered where they are
  /// written, then the parameters' defaults. Nothing when they do not fit
  /// (reported).
  std::optional<std::vector<model::TypeExpr>> bind_type_args(const ModulePath& module, const FoundItem& found,
                                                             const rustsyn::Generics& generics,
                                                             const ModulePath& use_module,
                                                             const model::DisplayPath& file, const rustsyn::Type& ty,
                                                             const rustsyn::TypePath& path);
  /// A use of a type parameter in scope, or of an associated type of one
  /// (refused: it is known only where the generic type is used).
  std::optional<model::TypeExpr> lower_bound_param(const model::DisplayPath& file, const rustsyn::Type& ty,
                                                   const rustsyn::TypePath& path, const model::TypeExpr& bound);
  std::optional<model::TypeExpr> expand_alias(const ModulePath& module, const std::string& name,
                                              const FoundItem& found, const ModulePath& use_module,
                                              const model::DisplayPath& file,
                                              const rustsyn::Type& ty, const rustsyn::TypePath& path);
  void lower_api_decl(const ModulePath& module, const std::string& name, const FoundItem& found);
  void lower_error_decl(const ModulePath& module, const std::string& name, const FoundItem& found);
  std::optional<model::TypeShape> lower_api_enum(const ModulePath& module, const model::DisplayPath& file,
                                                 const DeclSyntax& decl, const syntax::SerdeAttrs& serde,
                                                 const std::string& path_string);

  /// Where one declaration's lowering started in the result lists.
  struct Recording {
    size_t diagnostics = 0;
    size_t queue = 0;
    size_t flattened = 0;
  };
  /// Lowers declaration `id` (an ErrorDecl when `error`, item `name` of
  /// `module`) once: nothing when it is present, its memo entry when that is
  /// valid, else `body(id)`, recorded for the memo.
  template <class Body>
  void lower_once(model::SymbolId id, bool error, const ModulePath& module, const std::string& name, Body body);
  /// Lowers declaration `id` from the memo when it can; true when it did.
  bool replay(const model::SymbolId& id, bool error);
  /// Reports and queues again what a remembered lowering reported and
  /// queued, in its order.
  void replay_effects(const LoweringMemo::Entry& entry);
  Recording start_recording();
  /// Records what lowering `id` (item `name` of `module`) did since `recording`.
  void finish_recording(model::SymbolId id, bool error, const Recording& recording, const ModulePath& module,
                        const std::string& name);
  /// Ends a recording: what was read, reported and queued since `recording`
  /// goes into `entry`. False when the memo could not check some read again
  /// (a module the map lacks), so that the lowering must not be remembered.
  bool finish_reads(const Recording& recording, LoweringMemo::Entry& entry);
  void lower_api_body(const model::SymbolId& id, const ModulePath& module, const std::string& name,
                      const FoundItem& found);
  void lower_error_body(const model::SymbolId& id, const ModulePath& module, const std::string& name,
                        const FoundItem& found);

  /// While one declaration is lowered with a memo (`resolver.reads` then
  /// points at `reads_`): the modules whose scopes it read, and the items it
  /// found by name (the module null when the map lacks it). `find_item` is
  /// const, and records all the same.
  std::vector<const ModuleData*> reads_;
  mutable std::vector<std::pair<const ModuleData*, std::string>> item_reads_;
  /// Current nesting of `lower_type` calls (type arguments and aliases).
  int depth_ = 0;
  /// What each type parameter in scope stands for: inside a generic
  /// declaration the parameter itself, inside a generic alias the argument
  /// of the use being expanded. Empty outside both.
  std::vector<std::pair<std::string, model::TypeExpr>> bindings_;
};

/// The segment identifiers of a written path.
std::vector<std::string> path_segments(const rustsyn::TypePath& path);

}  // namespace vantrel::engine::extract
