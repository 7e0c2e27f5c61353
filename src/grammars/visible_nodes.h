// The visible nodes of a parsed tree in document order, read straight from
// tree-sitter's subtrees. A TSTreeCursor gives the same nodes, but each of its
// steps re-walks the hidden nodes between a node and its visible relatives
// and looks its field up again from the top; copying whole files that way
// cost a third as much as parsing them.
#pragma once

#include <stdint.h>
#include <tree_sitter/api.h>

#ifdef __cplusplus
extern "C" {
#endif

// One visible node. Nodes are written in document order (pre-order), so a
// node's descendants are the nodes after it up to `subtree_end`. The layout
// is rustsyn's flat node itself (rustsyn::FlatNode), written in place.
typedef struct VantrelVisibleNode {
  uint32_t start;        // byte range in the text
  uint32_t end;
  uint32_t subtree_end;  // one past the index of the last descendant
  TSSymbol symbol;       // the public symbol, an alias where one applies
  uint16_t field : 14;   // the field the node fills in its parent, or 0
  uint16_t named : 1;
  uint16_t missing : 1;
} VantrelVisibleNode;

// Writes the visible nodes of `tree` (the root first) to `out`, which has
// room for `capacity` of them: as many as ts_node_descendant_count of the
// root gives. Each node carries what the TSNode API would say of it. Returns
// the number written, or UINT32_MAX when `capacity` is too small. The walk
// keeps its own stack, so nesting depth cannot exhaust the thread's stack;
// like the rest of the runtime, it aborts when memory runs out.
uint32_t vantrel_visible_nodes(const TSTree* tree, VantrelVisibleNode* out, uint32_t capacity);

#ifdef __cplusplus
}
#endif
