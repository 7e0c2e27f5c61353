/*
 * Builds and queries the per-package lookup tables. SpanIndex gathers ranges per file; finish
 * sorts them by start and records a running maximum of ends, so containing can stop walking early.
 * IdIndex gathers (slot, item) pairs keyed through an open-addressed table of id views; finish
 * lays the items out contiguously by slot, so find returns one span. Both need finish after the
 * last add and before any query. build_package_index fills the mark tables and the other tables in
 * two halves that write disjoint members.
 */
#include "ls/package_index.h"

#include <algorithm>

#include "ls/state.h"

namespace vantrel::ls {

// Duplicate ranges are kept. The transparent lookup avoids building a string, which is allocated
// only for a file not seen before.
void SpanIndex::add(std::string_view file, uint32_t start, uint32_t end, uint32_t item) {
  auto found = files_.find(file);
  if (found == files_.end()) found = files_.emplace(std::string(file), FileEntries{}).first;
  found->second.entries.push_back({start, end, item});
}

void SpanIndex::finish() {
  for (auto& [file, in_file] : files_) {
    // The sort is stable, so entries with equal starts keep the order they were added in.
    std::stable_sort(in_file.entries.begin(), in_file.entries.end(),
                     [](const Entry& a, const Entry& b) { return a.start < b.start; });
    in_file.reach.clear();
    // For example, entries (0,50), (10,20), (30,40) give reach 50, 50, 50. A query at 45 therefore
    // keeps walking back past the two short entries to find (0,50).
    uint32_t reach = 0;
    for (const Entry& entry : in_file.entries) {
      reach = std::max(reach, entry.end);
      in_file.reach.push_back(reach);
    }
  }
}

std::vector<uint32_t> SpanIndex::containing(std::string_view file, uint32_t offset) const {
  std::vector<uint32_t> items;
  auto found = files_.find(file);
  if (found == files_.end()) return items;
  const FileEntries& in_file = found->second;
  // Entries that start after the offset cannot contain it; walking back from
  // the last one that starts in time, the running largest end says when no
  // earlier entry reaches the offset any more.
  auto after = std::upper_bound(in_file.entries.begin(), in_file.entries.end(), offset,
                                [](uint32_t at, const Entry& entry) { return at < entry.start; });
  // Reach never decreases with the index, so the first reach below the offset ends the walk.
  for (size_t i = static_cast<size_t>(after - in_file.entries.begin()); i > 0; --i) {
    if (in_file.reach[i - 1] < offset) break;
    const Entry& entry = in_file.entries[i - 1];
    if (entry.end >= offset) items.push_back(entry.item);
  }
  // Walking backwards yields items by descending start. They are sorted here because in_generated
  // relies on ascending item order.
  std::sort(items.begin(), items.end());
  return items;
}

namespace {

/// `id` as the table keeps it: a view with no data marks an empty entry, so
/// an empty id is kept as a view of a literal.
std::string_view table_key(std::string_view id) { return id.data() == nullptr ? std::string_view("", 0) : id; }

}  // namespace

// Linear probing from the hash's low bits. This needs a power-of-two size and at least one empty
// entry, or the loop never ends. The stored hash is compared before the text to skip most string
// comparisons.
size_t IdIndex::probe(std::string_view id, uint32_t hash) const {
  const size_t mask = table_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const Entry& entry = table_[at];
    if (entry.id.data() == nullptr || (entry.hash == hash && entry.id == id)) return at;
  }
}

void IdIndex::grow() {
  std::vector<Entry> old = std::move(table_);
  // Entries are reinserted by their stored hash and keep their slot, so the (slot, item) pairs
  // already in added_ stay valid.
  table_.assign(std::max<size_t>(16, old.size() * 2), Entry{});
  for (const Entry& entry : old) {
    if (entry.id.data() != nullptr) table_[probe(entry.id, entry.hash)] = entry;
  }
}

void IdIndex::add(std::string_view id, uint32_t item) {
  id = table_key(id);
  // An empty table grows to 16 on the first add. A 16-entry table grows to 32 when an add arrives
  // with 12 ids recorded, since 13*4 > 16*3. The check runs before the lookup, so a repeated id
  // can also trigger it.
  if ((size_t{slot_count_} + 1) * 4 > table_.size() * 3) grow();
  // Truncated to 32 bits exactly as find does, because probe compares this stored value.
  const auto hash = static_cast<uint32_t>(std::hash<std::string_view>{}(id));
  Entry& entry = table_[probe(id, hash)];
  // A new id takes the next slot; a repeated id reuses its slot, which groups its items together.
  if (entry.id.data() == nullptr) entry = Entry{id, hash, slot_count_++};
  added_.emplace_back(entry.slot, item);
}

void IdIndex::finish() {
  // A counting sort by slot, which keeps each id's items in the order added.
  starts_.assign(size_t{slot_count_} + 1, 0);
  // For example, pairs (1,a), (0,b), (1,c) give counts [0,1,2], prefix sums [0,1,3], and items
  // [b,a,c].
  for (const auto& [slot, item] : added_) ++starts_[slot + 1];
  for (size_t i = 1; i < starts_.size(); ++i) starts_[i] += starts_[i - 1];
  items_.resize(added_.size());
  std::vector<uint32_t> next(starts_.begin(), starts_.end() - 1);
  for (const auto& [slot, item] : added_) items_[next[slot]++] = item;
  added_.clear();
  added_.shrink_to_fit();
}

std::span<const uint32_t> IdIndex::find(std::string_view id) const {
  // Probing needs at least one entry, and an index that never had an add has none.
  if (table_.empty()) return {};
  id = table_key(id);
  const Entry& entry = table_[probe(id, static_cast<uint32_t>(std::hash<std::string_view>{}(id)))];
  // An id whose slot has no range in starts_ yields nothing.
  if (entry.id.data() == nullptr || size_t{entry.slot} + 1 >= starts_.size()) return {};
  return std::span<const uint32_t>(items_).subspan(starts_[entry.slot], starts_[entry.slot + 1] - starts_[entry.slot]);
}

PackageIndex build_package_index(const model::Contract& contract, const std::vector<engine::gen::Mark>& marks,
                                 const std::vector<RustSymbol>& symbols, const base::RunBoth& run_both) {
  PackageIndex index;
  // The two halves write disjoint members of index and only read the inputs, which lets run_both
  // run them at the same time.
  auto index_marks = [&] {
    for (uint32_t m = 0; m < marks.size(); ++m) {
      const engine::gen::Mark& mark = marks[m];
      index.marks_at.add(mark.file, mark.start, mark.end, m);
      index.marks_of.add(mark.symbol.str(), m);
    }
    index.marks_at.finish();
    index.marks_of.finish();
  };
  auto index_rest = [&] {
    for (uint32_t s = 0; s < symbols.size(); ++s) {
      index.symbols_at.add(symbols[s].file, symbols[s].start, symbols[s].end, s);
      index.symbols_of.add(symbols[s].id, s);
    }
    for (uint32_t e = 0; e < contract.endpoints.size(); ++e) {
      const auto& mounts = contract.endpoints[e].router_mounts;
      for (uint32_t m = 0; m < mounts.size(); ++m) {
        // The item is the position the MountRef takes in mounts, pushed right after this call, so
        // mounts_at items index mounts.
        index.mounts_at.add(mounts[m].file, mounts[m].start, mounts[m].end, static_cast<uint32_t>(index.mounts.size()));
        index.mounts.push_back({e, m});
      }
    }
    for (uint32_t e = 0; e < contract.errors.size(); ++e) index.errors_of.add(contract.errors[e]->id.str(), e);
    index.symbols_at.finish();
    index.mounts_at.finish();
    index.symbols_of.finish();
    index.errors_of.finish();
  };
  run_both(index_marks, index_rest);
  return index;
}

}  // namespace vantrel::ls
