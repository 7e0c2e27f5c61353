// The parts of a parsed file that extraction never reads: function bodies
// (but a router's), the contents of impl and trait blocks, the values of
// consts and statics, and test-only modules and items. In real crates they
// are most of the syntax tree, and a long-lived session keeps every file's
// tree between rebuilds, so a prepared file drops them as soon as it knows
// which they are.
#pragma once

#include <cstdint>
#include <vector>

#include "rustsyn/items.h"

namespace vantrel::engine::extract {

/// The nodes among a file's `items` (and those of its inline modules) whose
/// descendants nothing reads, in ascending order. It follows the rules of
/// `prepare_module`: what that function keeps of a module, and what
/// `read_item_syntax` reads of an item, is never here.
std::vector<uint32_t> unread_subtrees(const std::vector<rustsyn::Item>& items);

}  // namespace vantrel::engine::extract
