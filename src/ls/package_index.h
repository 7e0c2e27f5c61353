// Lookup tables over one package's analysis, built once with the snapshot so
// that a request about a cursor or an item looks only at the entries of one
// file or one symbol, never at every mark or symbol of the workspace.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/two_threads.h"
#include "engine/gen/package.h"
#include "model/ir.h"

namespace vantrel::ls {

struct RustSymbol;

/// Byte ranges grouped by file, answering which ranges contain an offset.
/// Each range carries an item number chosen by the builder.
class SpanIndex {
 public:
  void add(std::string_view file, uint32_t start, uint32_t end, uint32_t item);
  /// Sorts the ranges; call once after the last `add`.
  void finish();
  /// The items of `file` whose range contains `offset` (both ends
  /// inclusive), in ascending item order.
  std::vector<uint32_t> containing(std::string_view file, uint32_t offset) const;

 private:
  struct Entry {
    uint32_t start, end, item;
  };
  struct FileEntries {
    std::vector<Entry> entries;   ///< by start
    std::vector<uint32_t> reach;  ///< the largest end among entries[0..i]
  };
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, FileEntries, Hash, std::equal_to<>> files_;
};

/// A router call that mounts an endpoint.
struct MountRef {
  uint32_t endpoint = 0;
  uint32_t mount = 0;  ///< index into the endpoint's router_mounts
};

/// Item numbers by symbol id text. The ids are views: every text indexed
/// lives in the snapshot beside the index (its marks, symbols and contract),
/// which is never copied, so the index copies none of them; and all items
/// share one array. A key and a vector per id were a tenth of each rebuild.
/// The ids live in one open-addressed table rather than a node per id: with
/// a node each, building the three indexes and freeing the previous
/// snapshot's were still a tenth of a rebuild at 5,000 files.
class IdIndex {
 public:
  /// Records `item` under `id`, which must outlive the index.
  void add(std::string_view id, uint32_t item);
  /// Groups the items by id; call once after the last `add`.
  void finish();
  /// The items recorded for `id`, in the order added.
  std::span<const uint32_t> find(std::string_view id) const;

 private:
  struct Entry {
    std::string_view id;  ///< null data: an empty entry
    uint32_t hash = 0;    ///< the low bits of the id's hash
    uint32_t slot = 0;
  };
  /// The entry holding `id` (hashed to `hash`), or the empty one where it
  /// would go; the table must have an empty entry.
  size_t probe(std::string_view id, uint32_t hash) const;
  /// Doubles the table (at least 16 entries), keeping every id's slot.
  void grow();

  std::vector<Entry> table_;                          ///< a power of two in size, under three quarters full
  uint32_t slot_count_ = 0;                           ///< ids recorded
  std::vector<std::pair<uint32_t, uint32_t>> added_;  ///< (slot, item) until `finish`
  std::vector<uint32_t> starts_;                      ///< a slot's first position in `items_`, then the end
  std::vector<uint32_t> items_;                       ///< by slot, in the order added
};

struct PackageIndex {
  SpanIndex marks_at;       ///< generated file → mark indices
  IdIndex marks_of;         ///< symbol id → mark indices, in mark order
  SpanIndex symbols_at;     ///< Rust file → RustSymbol indices
  IdIndex symbols_of;       ///< symbol id → RustSymbol indices, in list order
  SpanIndex mounts_at;      ///< Rust file → indices into `mounts`
  std::vector<MountRef> mounts;
  IdIndex errors_of;        ///< error id → index into the contract's errors
};

/// Builds the index, the marks' half and the rest through `run_both`: the
/// halves share only what they read.
PackageIndex build_package_index(const model::Contract& contract, const std::vector<engine::gen::Mark>& marks,
                                 const std::vector<RustSymbol>& symbols,
                                 const base::RunBoth& run_both = base::run_in_turn);

}  // namespace vantrel::ls
