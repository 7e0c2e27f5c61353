// The visible nodes of a parsed tree in document order, read straight from
// tree-sitter's subtrees. A TSTreeCursor gives the same nodes, but each of its
// steps re-walks the hidden nodes between a node and its visible relatives
// and looks its field up again from the top; copying whole files that way
// cost a third as much as parsing them.
#pragma once

#include <stdbool.h>
#include <stdint.h>
#include <tree_sitter/api.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VantrelVisibleNode {
  uint32_t start;        // byte range in the text
  uint32_t end;
  uint32_t parent;       // index of the parent, or UINT32_MAX for the root
  uint32_t subtree_end;  // one past the index of the last descendant
  TSSymbol symbol;       // the public symbol, an alias where one applies
  TSFieldId field;       // the field the node fills in its parent, or 0
  bool named;
  bool missing;
} VantrelVisibleNode;

// Writes the visible nodes of `tree` (the root first, then depth first in
// document order) to `out`, which has room for `capacity` of them: as many as
// ts_node_descendant_count of the root gives. Each node carries what the
// TSNode API would say of it. Returns the number written, or UINT32_MAX when
// `capacity` is too small or memory runs out (nothing useful is in `out`
// then). The walk keeps its own stack, so nesting depth cannot exhaust the
// thread's stack.
uint32_t vantrel_visible_nodes(const TSTree* tree, VantrelVisibleNode* out, uint32_t capacity);

#ifdef __cplusplus
}
#endif
