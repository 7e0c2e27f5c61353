// The parsed Rust source file and the generic syntax node. A SourceFile owns
// the text and its syntax tree; every Node holds a shared reference to its
// file, so a node (and every view built on one) keeps the text and tree alive
// and can be stored without copying text. String views handed out by nodes
// and views point into the file's text and stay valid while any Node of that
// file lives.
//
// The tree is tree-sitter's, copied right after parsing into a flat array of
// nodes in document order, and tree-sitter's own tree is freed at once. Every
// later step walks children, fields and subtrees many times over; in the flat
// array those are index steps, where tree-sitter's cursors spend hundreds of
// instructions per step, and the array takes a fraction of the memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "grammars/visible_nodes.h"
#include "rustsyn/range.h"
#include "rustsyn/syn_error.h"

namespace vantrel::rustsyn {

class SourceFile;

/// No node: the sibling after the last child, a child that is not there.
inline constexpr uint32_t kNoNode = UINT32_MAX;

/// One node of the flattened tree: the runtime reader's node, written in
/// place (grammars/visible_nodes.h). Nodes are stored in document order
/// (pre-order), so a node's descendants are the nodes after it up to
/// `subtree_end`, its first child, if it has any, comes right after it, and
/// the node after its subtree is its next sibling when that still lies
/// inside the parent's subtree. Sibling links, parents and child counts
/// follow from that and are not stored: a workspace keeps every file's array
/// alive through extraction, and at 16 bytes a node the arrays are still the
/// largest share of the command's memory. No reader walks up the tree.
using FlatNode = VantrelVisibleNode;
static_assert(sizeof(FlatNode) == 16);

/// The first child of node `index` in `nodes`, or kNoNode.
inline uint32_t first_child(const std::vector<FlatNode>& nodes, uint32_t index) {
  return nodes[index].subtree_end > index + 1 ? index + 1 : kNoNode;
}

/// The sibling after `child`, a child of node `parent`, or kNoNode.
inline uint32_t next_sibling(const std::vector<FlatNode>& nodes, uint32_t parent, uint32_t child) {
  uint32_t next = nodes[child].subtree_end;
  return next < nodes[parent].subtree_end ? next : kNoNode;
}

/// A node of the syntax tree: a position in its file's flattened tree plus a
/// shared reference to the file. A default-constructed Node is null;
/// accessors on a null node return empty values.
class Node {
 public:
  Node() = default;
  Node(std::shared_ptr<const SourceFile> file, uint32_t index) : file_(std::move(file)), index_(index) {}

  bool is_null() const { return !file_ || index_ == kNoNode; }
  explicit operator bool() const { return !is_null(); }

  /// The grammar's kind name ("function_item", "identifier", "," ...).
  std::string_view kind() const;
  bool is(std::string_view kind_name) const { return !is_null() && kind() == kind_name; }
  /// Named nodes are grammar rules and named tokens; anonymous ones are
  /// keywords and punctuation.
  bool is_named() const;
  /// A zero-width node tree-sitter inserted to recover from an error.
  bool is_missing() const;
  bool is_comment() const { return is("line_comment") || is("block_comment"); }

  Range range() const;
  /// The node's source text (a view into the file's text).
  std::string_view text() const;

  /// The child stored under a grammar field name, or a null node.
  Node field(std::string_view name) const;
  uint32_t child_count() const;
  /// The child at `index`; linear in `index`, so loop with `children()`.
  Node child(uint32_t index) const;
  /// All children, anonymous tokens and comments included, in order.
  std::vector<Node> children() const;
  /// Named children other than comments, in order.
  std::vector<Node> named_children() const;
  /// The first named child that is not a comment, or a null node.
  Node first_named_child() const;
  /// Whether some direct child is the anonymous token `token`.
  bool has_token(std::string_view token) const;
  /// The first direct child that is the anonymous token `token`, or null.
  Node token(std::string_view token) const;

  const std::shared_ptr<const SourceFile>& file() const { return file_; }
  /// The node's position in its file's flattened tree.
  uint32_t index() const { return index_; }
  /// The node's entry in the flattened tree; only for a non-null node.
  const FlatNode& flat() const;

  /// Same file and same tree node.
  bool operator==(const Node& other) const;

 private:
  std::shared_ptr<const SourceFile> file_;
  uint32_t index_ = kNoNode;
};

/// Which anonymous tokens a copy of a file keeps (`without_descendants`).
enum class Tokens {
  All,
  /// Only those some view reads: everything inside a token tree (attribute
  /// arguments and macro input are read token by token), and elsewhere every
  /// token but the `unread_token` ones.
  Read,
};

/// Whether the views never read the anonymous token `symbol` outside a token
/// tree: brackets, braces, parentheses, angle brackets, `#`, `:`, `;`, a
/// string's quotes, a comment's `//`, `/*` and `*/`, and `pub`. They are over a
/// quarter of the nodes of a file of API types, and every reader finds what it
/// needs in the named nodes, their ranges and fields, and the tokens it names
/// (`::`, `,`, `&`, `=`, `fn`, `async`...).
bool unread_token(TSSymbol symbol);

/// One Rust source file: its text, its flattened syntax tree and the first
/// syntax error. Created only through `parse`, always held by shared_ptr.
class SourceFile : public std::enable_shared_from_this<SourceFile> {
  struct Private {};

 public:
  /// Parses `text` as a complete Rust source file. Never fails: a file with
  /// syntax errors (or one too large to parse) reports them through `error`.
  /// The file shares `text` rather than copying it, so the reader that
  /// served it and the tree hold one copy; null parses as an empty file.
  static std::shared_ptr<const SourceFile> parse(std::shared_ptr<const std::string> text);
  static std::shared_ptr<const SourceFile> parse(std::string text) {
    return parse(std::make_shared<const std::string>(std::move(text)));
  }

  SourceFile(Private, std::shared_ptr<const std::string> text);
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  std::string_view text() const { return *text_; }
  /// The `source_file` node; null only for a file too large to parse.
  Node root() const;
  /// The first ERROR or MISSING node in document order, as a message and the
  /// node's byte range; nothing when the file parsed cleanly.
  const std::optional<SynError>& error() const { return error_; }
  /// The flattened tree in document order; the root is at 0.
  const std::vector<FlatNode>& nodes() const { return nodes_; }

  /// This file with the descendants of the nodes at `indexes` removed: each
  /// of those nodes stays, as a leaf with its own range, kind and field, and
  /// every other node keeps its relations. The copy shares the text and the
  /// syntax error. For readers that keep a file long after parsing and
  /// never look inside some of its subtrees (function bodies, say), which
  /// are most of a file's nodes. `indexes` must be ascending; an index inside
  /// the subtree of an earlier one is ignored, and so is one out of range.
  /// With `Tokens::Read`, the copy also leaves out the punctuation and
  /// keywords that no view of this library reads (`unread_token`).
  std::shared_ptr<const SourceFile> without_descendants(const std::vector<uint32_t>& indexes,
                                                        Tokens tokens = Tokens::All) const;

 private:
  std::shared_ptr<const std::string> text_;
  std::vector<FlatNode> nodes_;
  std::optional<SynError> error_;
};

/// The kind name of a Rust grammar symbol.
std::string_view rust_symbol_name(TSSymbol symbol);

/// The message and range of the first ERROR or MISSING node below `root`,
/// or nothing when the tree holds none. Iterative, whatever the tree depth.
std::optional<SynError> first_syntax_error(TSNode root, std::string_view text);

}  // namespace vantrel::rustsyn
