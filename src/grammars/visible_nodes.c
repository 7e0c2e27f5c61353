// Reads tree-sitter's internal subtree layout, so it is compiled against the
// runtime sources npm pinned (see CMakeLists.txt); the rules below are those
// of the runtime's own node and cursor code: a child is visible when its
// symbol is or when its parent's production aliases it; extras take no
// alias, no structural slot and no field; a hidden node passes its field on
// to the visible nodes below it.
#include "grammars/visible_nodes.h"

#include "./array.h"
#include "./language.h"
#include "./length.h"
#include "./subtree.h"
#include "./tree.h"

typedef struct {
  Subtree parent;                 // a node with children
  const TSSymbol* alias_sequence; // of the parent's production, or NULL
  Length position;                // where the next child starts (after its padding)
  uint32_t child_index;
  uint32_t structural_index;      // non-extra children seen so far
  uint32_t own_index;             // the parent's own index, or UINT32_MAX when hidden
  TSFieldId passed_field;         // what a hidden parent passes down; 0 for a visible one
} Frame;

static Frame frame_for(const TSLanguage* language, Subtree parent, Length position, uint32_t own_index,
                       TSFieldId passed_field) {
  Frame frame = {
      .parent = parent,
      .alias_sequence = ts_language_alias_sequence(language, parent.ptr->production_id),
      .position = position,
      .child_index = 0,
      .structural_index = 0,
      .own_index = own_index,
      .passed_field = passed_field,
  };
  return frame;
}

// The field that the child in structural slot `slot` fills in `parent`'s
// production itself (inherited entries name fields of the child's children).
static TSFieldId own_field(const TSLanguage* language, Subtree parent, uint32_t slot) {
  const TSFieldMapEntry *map, *map_end;
  ts_language_field_map(language, parent.ptr->production_id, &map, &map_end);
  for (; map < map_end; map++)
    if (!map->inherited && map->child_index == slot) return map->field_id;
  return 0;
}

uint32_t vantrel_visible_nodes(const TSTree* tree, VantrelVisibleNode* out, uint32_t capacity) {
  const TSLanguage* language = tree->language;
  Subtree root = tree->root;
  if (capacity == 0) return UINT32_MAX;
  Length root_start = ts_subtree_padding(root);
  out[0] = (VantrelVisibleNode){
      .start = root_start.bytes,
      .end = root_start.bytes + ts_subtree_size(root).bytes,
      .subtree_end = 1,
      .symbol = ts_language_public_symbol(language, ts_subtree_symbol(root)),
      .field = 0,
      .named = ts_subtree_named(root),
      .missing = ts_subtree_missing(root),
  };
  uint32_t count = 1;
  Array(Frame) stack = array_new();
  if (ts_subtree_child_count(root) > 0) array_push(&stack, frame_for(language, root, root_start, 0, 0));

  while (stack.size > 0) {
    Frame* frame = array_back(&stack);
    uint32_t child_count = frame->parent.ptr->child_count;
    if (frame->child_index == child_count) {
      if (frame->own_index != UINT32_MAX) out[frame->own_index].subtree_end = count;
      stack.size--;
      continue;
    }
    const Subtree* children = ts_subtree_children(frame->parent);
    Subtree child = children[frame->child_index];
    Length start = frame->position;
    bool extra = ts_subtree_extra(child);
    TSSymbol alias = 0;
    TSFieldId field = 0;
    if (!extra) {
      if (frame->alias_sequence) alias = frame->alias_sequence[frame->structural_index];
      field = own_field(language, frame->parent, frame->structural_index);
      if (!field) field = frame->passed_field;
      frame->structural_index++;
    }
    frame->child_index++;
    frame->position = length_add(start, ts_subtree_size(child));
    if (frame->child_index < child_count)
      frame->position = length_add(frame->position, ts_subtree_padding(children[frame->child_index]));

    if (ts_subtree_visible(child) || alias) {
      if (count == capacity) {
        array_delete(&stack);
        return UINT32_MAX;
      }
      uint32_t index = count++;
      out[index] = (VantrelVisibleNode){
          .start = start.bytes,
          .end = start.bytes + ts_subtree_size(child).bytes,
          .subtree_end = index + 1,
          .symbol = ts_language_public_symbol(language, alias ? alias : ts_subtree_symbol(child)),
          .field = field,
          .named = alias ? ts_language_symbol_metadata(language, alias).named : ts_subtree_named(child),
          .missing = ts_subtree_missing(child),
      };
      if (ts_subtree_child_count(child) > 0) array_push(&stack, frame_for(language, child, start, index, 0));
    } else if (ts_subtree_child_count(child) > 0 && ts_subtree_visible_child_count(child) > 0) {
      array_push(&stack, frame_for(language, child, start, UINT32_MAX, field));
    }
  }
  array_delete(&stack);
  return count;
}
