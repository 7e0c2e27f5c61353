// What a long-lived session's last extraction of a package lowered, kept so
// that the next extraction lowers again only the declarations an edit can
// have changed. A declaration's lowering reads nothing but the scopes of the
// modules its name lookups pass through (which names they define, import and
// glob-import, their child modules and their file), the items it finds by
// name (its own among them), the crate names in reach and the workspace's
// decimal form. When none of those changed, lowering it again would give
// the same record, diagnostics and queued declarations, and the memo gives
// those instead. An edit inside one item of a module thus re-lowers the
// declarations that read that item, not all those whose lookups pass
// through its module. The handlers of a module are remembered alike, as one
// entry, but only a module whose contents are the very same is replayed.
//
// The records themselves are not copied into the memo: they are read from
// the contract of the extraction that lowered them, which the memo shares
// once the caller adopts that contract (as generation's memo does). Only
// records that the later passes leave as lowering made them are remembered:
// none that holds a flattened field, none when decimals become numbers.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/extract/modules.h"
#include "model/diag.h"
#include "model/ir.h"

namespace vantrel::engine::extract {

class LoweringMemo {
 public:
  /// What lowering one declaration did besides writing its record. Shared,
  /// not copied, from round to round while the declaration is replayed.
  struct Entry {
    bool error = false;  ///< an ErrorDecl, else a TypeDecl
    /// The modules whose scopes its lookups read, by module id, ascending.
    std::vector<uint32_t> scopes;
    /// The items it found by name: module id and name.
    std::vector<std::pair<uint32_t, std::string>> items;
    std::vector<model::Diagnostic> diagnostics;
    /// The declarations it queued, in order, as positions in `items`:
    /// lowering queues what it found by name (and the few it queues
    /// otherwise count as read, which can only make a replay rarer).
    std::vector<uint32_t> queued;
  };
  using SharedEntry = std::shared_ptr<const Entry>;
  /// A remembered declaration: its entry, and its record's position in the
  /// remembered contract's `errors` or `types`.
  struct Kept {
    SharedEntry entry;
    uint32_t index = 0;
  };
  /// What lowering the handlers of one module gave: as for a declaration,
  /// what the lowering read, reported and queued (`error` unused), and for
  /// each endpoint where its handler starts in the module's file and the
  /// route its attribute wrote. The records are read from the remembered
  /// contract, where router mounts prefixed the routes.
  struct Handlers {
    struct Written {
      uint32_t start = 0;
      std::string route;
    };
    Entry lowering;
    std::vector<Written> endpoints;
  };
  using SharedHandlers = std::shared_ptr<const Handlers>;
  /// Remembered handlers: the entry, and where each endpoint's record lies
  /// in the remembered contract's `endpoints`.
  struct KeptHandlers {
    SharedHandlers handlers;
    std::vector<uint32_t> indexes;
  };

  /// Starts an extraction over `map`: numbers its modules and works out
  /// which of their scopes and items are as the remembered extraction saw
  /// them. Nothing is replayed this round when `crates` or the decimal
  /// form changed.
  void begin_round(const ModuleMap& map, const std::vector<std::string>& crates, bool decimals_as_text);

  /// Declaration `id` as remembered, when every scope and item it read is
  /// unchanged (its record is then `type_record` or `error_record`); null
  /// otherwise. Safe to call from two threads at once between `begin_round`
  /// and `end_round`.
  const Kept* valid_entry(const model::SymbolId& id) const;
  /// The handlers of the module `data` as remembered, when its contents are
  /// the very ones the remembered round held, placed alike, and everything
  /// lowering them read is unchanged; null otherwise. Safe to call from two
  /// threads at once, as `valid_entry`. Endpoint `i` is then
  /// `endpoint_record(kept, i)`.
  const KeptHandlers* valid_handlers(const ModuleData* data) const;
  /// Endpoint `i` of remembered handlers as lowering gave it.
  model::Endpoint endpoint_record(const KeptHandlers& kept, size_t i) const;
  /// The remembered record itself, which the new contract shares.
  const model::Shared<model::TypeDecl>& type_record(const Kept& kept) const {
    return remembered_.contract->types[kept.index];
  }
  const model::Shared<model::ErrorDecl>& error_record(const Kept& kept) const {
    return remembered_.contract->errors[kept.index];
  }

  /// The id of a module of this round's map; nothing for one it does not hold.
  std::optional<uint32_t> module_id(const ModuleData* data) const;
  std::optional<uint32_t> module_id(const ModulePath& path) const;
  const ModulePath& module_path(uint32_t id) const { return paths_[id]; }

  /// Ends the extraction that gave `contract`, whose records are those of
  /// `recorded` (by declaration id) where lowering left them as they are
  /// now: they become remembered once `adopt` receives that contract.
  /// The handlers lowered this round, by module id (`recorded_handlers`),
  /// become remembered with them.
  void end_round(const model::Contract& contract, const std::vector<std::pair<model::SymbolId, SharedEntry>>& recorded,
                 std::vector<std::pair<uint32_t, SharedHandlers>> recorded_handlers = {});

  /// Remembers the last extraction's entries when `contract` is the
  /// contract it gave, moved since but unchanged (its records where it left
  /// them); any other contract leaves the memo as it was.
  void adopt(std::shared_ptr<const model::Contract> contract);

  /// How many declarations were taken from the memo so far.
  size_t replayed() const { return replayed_.load(std::memory_order_relaxed); }
  /// How many modules' handlers were taken from the memo so far.
  size_t replayed_handlers() const { return replayed_handlers_.load(std::memory_order_relaxed); }

  /// Whether this round can replay anything at all.
  bool usable() const { return remembered_.contract != nullptr && key_matches_; }

 private:
  /// How a module looked in one round. The contents are held, so that a
  /// module whose contents were replaced never compares equal to one that
  /// came to lie at the same address.
  struct Fingerprint {
    std::shared_ptr<const ModuleContents> contents;
    model::DisplayPath file;
    std::map<std::string, ModulePath> mods;

    bool operator==(const Fingerprint& other) const {
      return contents == other.contents && file == other.file && mods == other.mods;
    }
  };
  /// What lowering reads besides modules.
  struct Key {
    std::vector<std::string> crates;
    bool decimals_as_text = true;
    bool operator==(const Key&) const = default;
  };
  /// One extraction's remembered entries, by the id text of its records.
  struct Round {
    /// Null until adopted; before that, where the extraction left the
    /// contract's records.
    std::shared_ptr<const model::Contract> contract;
    model::RecordPlacement placement;
    Key key;
    std::vector<Fingerprint> modules;  ///< by module id; empty contents: absent
    std::unordered_map<std::string_view, Kept> entries;  ///< keys view the contract's records
    std::unordered_map<uint32_t, KeptHandlers> handlers;  ///< by module id
  };

  /// Whether every scope and item `entry` read is as it was.
  bool reads_unchanged(const Entry& entry) const;

  uint32_t intern(const ModulePath& path);

  /// Module ids are kept for the memo's life, so that entries of one round
  /// name the modules of another.
  std::map<ModulePath, uint32_t> ids_;
  std::vector<ModulePath> paths_;

  /// The adopted round; no contract before the first.
  Round remembered_;

  /// This round's modules.
  Key key_;
  bool key_matches_ = false;
  std::unordered_map<const ModuleData*, uint32_t> by_data_;
  std::vector<Fingerprint> current_;
  /// By module id: whether its scope reads as it did.
  std::vector<bool> same_scope_;
  /// By module id: nothing when its contents are the very same; else the
  /// names whose items are as they were (none for an absent module).
  std::vector<std::optional<std::set<std::string, std::less<>>>> same_items_;

  mutable std::atomic<size_t> replayed_{0};
  mutable std::atomic<size_t> replayed_handlers_{0};

  /// The last extraction's entries, until adopted.
  std::optional<Round> pending_;
};

}  // namespace vantrel::engine::extract
