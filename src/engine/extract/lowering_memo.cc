#include "engine/extract/lowering_memo.h"

#include <algorithm>

namespace vantrel::engine::extract {

uint32_t LoweringMemo::intern(const ModulePath& path) {
  auto [it, added] = ids_.try_emplace(path, static_cast<uint32_t>(paths_.size()));
  if (added) paths_.push_back(path);
  return it->second;
}

namespace {

/// An item's text from its first outer attribute to its end, where lowering
/// reads all it reads of the item, and where the text starts (spans are
/// offsets).
std::pair<uint32_t, std::string_view> item_source(const rustsyn::Item& item) {
  const rustsyn::Range range = item.full_range();
  const std::shared_ptr<const rustsyn::SourceFile>& file = item.node().file();
  if (!file) return {range.start, {}};
  return {range.start, file->text().substr(range.start, range.end - range.start)};
}

/// Whether two contents define, import and glob-import the same names, so
/// that every name lookup through them gives the same answer.
bool same_scope(const ModuleContents& a, const ModuleContents& b) {
  if (a.named.size() != b.named.size() || a.uses != b.uses || a.globs != b.globs) return false;
  return std::all_of(a.named.begin(), a.named.end(), [&](const auto& entry) { return b.named.count(entry.first); });
}

/// The names whose items `a` and `b` hold alike: the same text at the same
/// place.
std::set<std::string, std::less<>> same_items(const ModuleContents& a, const ModuleContents& b) {
  std::set<std::string, std::less<>> same;
  for (const auto& [name, index] : a.named) {
    auto other = b.named.find(name);
    if (other != b.named.end() && item_source(a.items[index]) == item_source(b.items[other->second])) {
      same.emplace(name);
    }
  }
  return same;
}

}  // namespace

void LoweringMemo::begin_round(const ModuleMap& map, const std::vector<std::string>& crates, bool decimals_as_text) {
  pending_.reset();
  key_ = Key{crates, decimals_as_text};
  key_matches_ = remembered_.contract != nullptr && remembered_.key == key_;
  by_data_.clear();
  by_data_.reserve(map.size());
  current_.clear();
  for (const auto& [path, data] : map.modules()) {
    const uint32_t id = intern(path);
    by_data_.emplace(&data, id);
    if (current_.size() <= id) current_.resize(size_t{id} + 1);
    current_[id] = Fingerprint{data.contents, data.file, data.mods};
  }
  current_.resize(paths_.size());
  same_scope_.assign(paths_.size(), false);
  same_items_.assign(paths_.size(), std::set<std::string, std::less<>>{});
  if (!key_matches_) return;
  const std::vector<Fingerprint>& before = remembered_.modules;
  for (size_t id = 0; id < current_.size(); ++id) {
    const Fingerprint& now = current_[id];
    const Fingerprint* was = id < before.size() && before[id].contents ? &before[id] : nullptr;
    if (!was || !now.contents) {
      // A module that neither round holds reads alike: a lookup that
      // missed it misses it again. One that only one round holds does not.
      same_scope_[id] = !was && !now.contents;
      continue;
    }
    const bool placed_alike = was->file == now.file && was->mods == now.mods;
    if (was->contents == now.contents) {
      same_scope_[id] = placed_alike;
      if (placed_alike) same_items_[id].reset();
      continue;
    }
    same_scope_[id] = placed_alike && same_scope(*was->contents, *now.contents);
    if (placed_alike) same_items_[id] = same_items(*was->contents, *now.contents);
  }
}

bool LoweringMemo::reads_unchanged(const Entry& entry) const {
  for (uint32_t module : entry.scopes) {
    if (module >= same_scope_.size() || !same_scope_[module]) return false;
  }
  for (const auto& [module, name] : entry.items) {
    if (module >= same_items_.size()) return false;
    const auto& same = same_items_[module];
    if (same && same->find(name) == same->end()) return false;
  }
  return true;
}

const LoweringMemo::Kept* LoweringMemo::valid_entry(const model::SymbolId& id) const {
  if (!usable()) return nullptr;
  auto found = remembered_.entries.find(id.str());
  if (found == remembered_.entries.end()) return nullptr;
  // A queued declaration's module needs no check of its own: lowering found
  // the declaration there, and that item read is among `items`.
  if (!reads_unchanged(*found->second.entry)) return nullptr;
  replayed_.fetch_add(1, std::memory_order_relaxed);
  return &found->second;
}

const LoweringMemo::KeptHandlers* LoweringMemo::valid_handlers(const ModuleData* data) const {
  // Numeric decimals rewrite the contract's records after lowering.
  if (!usable() || !key_.decimals_as_text) return nullptr;
  std::optional<uint32_t> id = module_id(data);
  if (!id) return nullptr;
  auto found = remembered_.handlers.find(*id);
  if (found == remembered_.handlers.end()) return nullptr;
  // The handlers' own items are not among the reads: only the very same
  // contents, where every item is where and what it was, will do.
  if (!same_scope_[*id] || same_items_[*id].has_value()) return nullptr;
  if (!reads_unchanged(found->second.handlers->lowering)) return nullptr;
  replayed_handlers_.fetch_add(1, std::memory_order_relaxed);
  return &found->second;
}

model::Endpoint LoweringMemo::endpoint_record(const KeptHandlers& kept, size_t i) const {
  model::Endpoint endpoint = remembered_.contract->endpoints[kept.indexes[i]];
  endpoint.route = kept.handlers->endpoints[i].route;
  endpoint.router_mounts.clear();
  return endpoint;
}

std::optional<uint32_t> LoweringMemo::module_id(const ModuleData* data) const {
  auto found = by_data_.find(data);
  if (found == by_data_.end()) return std::nullopt;
  return found->second;
}

std::optional<uint32_t> LoweringMemo::module_id(const ModulePath& path) const {
  auto found = ids_.find(path);
  if (found == ids_.end() || found->second >= current_.size() || current_[found->second].contents == nullptr) {
    return std::nullopt;
  }
  return found->second;
}

void LoweringMemo::end_round(const model::Contract& contract,
                             const std::vector<std::pair<model::SymbolId, SharedEntry>>& recorded,
                             std::vector<std::pair<uint32_t, SharedHandlers>> recorded_handlers) {
  std::unordered_map<std::string_view, const SharedEntry*> by_id;
  by_id.reserve(recorded.size());
  for (const auto& [id, entry] : recorded) by_id.emplace(id.str(), &entry);
  Round round;
  round.placement = model::RecordPlacement::of(contract);
  round.key = key_;
  round.modules = std::move(current_);
  current_.clear();
  round.entries.reserve(recorded.size());
  auto keep = [&](const model::SymbolId& id, bool error, size_t index) {
    auto found = by_id.find(id.str());
    if (found == by_id.end() || (*found->second)->error != error) return;
    round.entries.emplace(id.str(), Kept{*found->second, static_cast<uint32_t>(index)});
    by_id.erase(found);  // a second record of the same id is lowered again
  };
  for (size_t i = 0; i < contract.types.size(); ++i) keep(contract.types[i]->id, false, i);
  for (size_t i = 0; i < contract.errors.size(); ++i) keep(contract.errors[i]->id, true, i);
  // An endpoint's record is found by where its handler starts in its file.
  std::unordered_map<std::string_view, std::vector<std::pair<uint32_t, uint32_t>>> endpoints_in;
  for (size_t i = 0; i < contract.endpoints.size(); ++i) {
    const model::Span& full = contract.endpoints[i].spans.full;
    endpoints_in[full.file.str()].emplace_back(full.start, static_cast<uint32_t>(i));
  }
  round.handlers.reserve(recorded_handlers.size());
  for (auto& [module, handlers] : recorded_handlers) {
    auto in_file = module < round.modules.size() ? endpoints_in.find(round.modules[module].file.str())
                                                 : endpoints_in.end();
    if (in_file == endpoints_in.end()) continue;
    KeptHandlers kept{std::move(handlers), {}};
    for (const Handlers::Written& written : kept.handlers->endpoints) {
      auto at = std::find_if(in_file->second.begin(), in_file->second.end(),
                             [&](const auto& endpoint) { return endpoint.first == written.start; });
      if (at == in_file->second.end()) break;
      kept.indexes.push_back(at->second);
    }
    if (kept.indexes.size() == kept.handlers->endpoints.size()) round.handlers.emplace(module, std::move(kept));
  }
  pending_ = std::move(round);
}

void LoweringMemo::adopt(std::shared_ptr<const model::Contract> contract) {
  if (contract && pending_ && model::RecordPlacement::of(*contract) == pending_->placement) {
    remembered_ = std::move(*pending_);
    remembered_.contract = std::move(contract);
  }
  pending_.reset();
}

}  // namespace vantrel::engine::extract
