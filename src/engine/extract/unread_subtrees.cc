/*
 * Walks a file's items and their inline modules, collecting the indices of syntax nodes whose
 * subtrees extraction never reads: impl and trait bodies, bodies of functions that are unread or
 * test-only, const and static values, and modules that are test-only or nested too deep. `collect`
 * appends in traversal order, and `unread_subtrees` sorts the result.
 */
#include "engine/extract/unread_subtrees.h"

#include <algorithm>

#include "engine/extract/item_syntax.h"
#include "engine/extract/modules.h"

namespace vantrel::engine::extract {
namespace {

// A missing field adds nothing, so an item without a body or value contributes no index.
void add_field(const rustsyn::Node& node, std::string_view field, std::vector<uint32_t>& out) {
  if (rustsyn::Node child = node.field(field)) out.push_back(child.index());
}

// `depth` counts enclosing inline modules; top-level items are at 0.
void collect(const std::vector<rustsyn::Item>& items, size_t depth, std::vector<uint32_t>& out) {
  using rustsyn::ItemKind;
  for (const rustsyn::Item& item : items) {
    const rustsyn::Node& node = item.node();
    switch (item.kind()) {
      case ItemKind::Mod: {
        rustsyn::ModItem mod(node);
        // A module declared without an inline body has nothing here to drop.
        if (!mod.has_body()) break;
        // A test-only module is dropped whole, and one nested too deep is
        // only reported by name.
        if (is_cfg_test(item.attrs()) || depth + 1 > kMaxModuleDepth) {
          add_field(node, "body", out);
        } else {
          collect(mod.items(), depth + 1, out);
        }
        break;
      }
      case ItemKind::Fn:
        // A test-only router is dropped with its body.
        if (!reads_body(item) || is_cfg_test(item.attrs())) add_field(node, "body", out);
        break;
      case ItemKind::Impl:
      case ItemKind::Trait:
        add_field(node, "body", out);
        break;
      case ItemKind::Const:
      case ItemKind::Static:
        add_field(node, "value", out);
        break;
      default:
        break;
    }
  }
}

}  // namespace

std::vector<uint32_t> unread_subtrees(const std::vector<rustsyn::Item>& items) {
  std::vector<uint32_t> out;
  collect(items, 0, out);
  // Sorted so callers get ascending node indices whatever the traversal order.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace vantrel::engine::extract
