#include "engine/diff/change.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace vantrel::engine::diff {

std::string_view direction_name(Direction direction) {
  switch (direction) {
    case Direction::Request:
      return "request";
    case Direction::Response:
      return "response";
    case Direction::Both:
      return "both";
  }
  return "both";
}

namespace {

std::optional<Direction> combine(std::optional<Direction> a, std::optional<Direction> b) {
  if (!a) return b;
  if (!b) return a;
  return *a == *b ? a : std::optional<Direction>(Direction::Both);
}

/// The place a change is printed at, as a sortable tuple.
auto place_key(const Change& c) {
  std::string_view file = c.span ? std::string_view(c.span->file) : std::string_view();
  uint32_t start = c.span ? c.span->start : 0;
  std::string_view symbol = c.symbol ? std::string_view(c.symbol->str()) : std::string_view();
  return std::make_tuple(std::string_view(c.package), c.side == Side::Base, c.span.has_value(), file, start,
                         c.code, symbol, std::string_view(c.message));
}

}  // namespace

void sort_changes(std::vector<Change>& changes) {
  std::stable_sort(changes.begin(), changes.end(),
                   [](const Change& a, const Change& b) { return place_key(a) < place_key(b); });
}

std::vector<Change> merge_changes(std::vector<Change> changes) {
  std::vector<Change> merged;
  // (package, code, symbol) to the position of its first record.
  std::map<std::tuple<std::string, std::string_view, std::string>, size_t> first;
  for (Change& change : changes) {
    std::string symbol = change.symbol ? std::string(change.symbol->str()) : std::string();
    auto [it, inserted] = first.try_emplace(std::make_tuple(change.package, change.code, symbol), merged.size());
    if (inserted) {
      merged.push_back(std::move(change));
      continue;
    }
    Change& kept = merged[it->second];
    kept.direction = combine(kept.direction, change.direction);
    kept.breaking = kept.breaking || change.breaking;
  }
  return merged;
}

}  // namespace vantrel::engine::diff
