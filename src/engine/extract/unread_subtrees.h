// The parts of a parsed file that extraction never reads: function bodies
// (but a router's), the contents of impl and trait blocks, the values of
// consts and statics, and test-only modules and items. In real crates they
// are most of the syntax tree, and a long-lived session keeps every file's
// tree between rebuilds, so a prepared file drops them as soon as it knows
// which they are.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rustsyn/items.h"
#include "rustsyn/source_file.h"

namespace vantrel::engine::extract {

/// The nodes among a file's `items` (and those of its inline modules) whose
/// descendants nothing reads, in ascending order. It follows the rules of
/// `prepare_module`: what that function keeps of a module, and what
/// `read_item_syntax` reads of an item, is never here.
std::vector<uint32_t> unread_subtrees(const std::vector<rustsyn::Item>& items);

/// `tree` without the descendants of `unread` and without the tokens that no
/// view reads (`rustsyn::Tokens::Read`). Extraction reads the same from the
/// result, which a long-lived session keeps in place of the whole tree.
std::shared_ptr<const rustsyn::SourceFile> without_unread(const std::shared_ptr<const rustsyn::SourceFile>& tree,
                                                          const std::vector<uint32_t>& unread);

}  // namespace vantrel::engine::extract
