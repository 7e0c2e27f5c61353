// Parsing a Rust file with tree-sitter-rust, flattening its tree, and the
// generic node accessors over the flat array. Error detection walks down
// tree-sitter's tree along the first child that carries an error, so it is
// linear in depth times width and never recursive; flattening reads the
// runtime's subtrees with an explicit stack (grammars/visible_nodes.h).
#include "rustsyn/source_file.h"

#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>

#include "base/utf8.h"
#include "grammars/grammars.h"

namespace vantrel::rustsyn {

namespace {

/// tree-sitter parsers are cheap to create and not thread-safe to share, so
/// each parse owns one for its duration.
struct ParserOwner {
  TSParser* parser = ts_parser_new();
  ~ParserOwner() { ts_parser_delete(parser); }
};

/// The Rust grammar's id of the field `name`, or 0 when it has none.
/// tree-sitter's own lookup compares the name with each of the grammar's field
/// names in turn, and field access is the commonest step of the item and type
/// views; the ids are fixed by the grammar, so they are read into a table once.
TSFieldId rust_field_id(std::string_view name) {
  static const std::unordered_map<std::string_view, TSFieldId> kIds = [] {
    std::unordered_map<std::string_view, TSFieldId> ids;
    const TSLanguage* language = grammars::rust();
    uint32_t count = ts_language_field_count(language);
    for (uint32_t id = 1; id <= count; ++id) {
      const char* field = ts_language_field_name_for_id(language, static_cast<TSFieldId>(id));
      if (field) ids.emplace(field, static_cast<TSFieldId>(id));
    }
    return ids;
  }();
  auto it = kIds.find(name);
  return it == kIds.end() ? 0 : it->second;
}

bool is_error_node(TSNode node) { return std::strcmp(ts_node_type(node), "ERROR") == 0; }

/// Whether `text` is short, valid UTF-8 without control characters, so that a
/// message can quote it.
bool quotable(std::string_view text) {
  if (text.empty() || text.size() > 40 || !base::valid_utf8(text)) return false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  return true;
}

/// The first non-empty leaf inside `node`, found iteratively.
std::string_view first_leaf_text(TSNode node, std::string_view text) {
  TSTreeCursor cursor = ts_tree_cursor_new(node);
  std::string_view found;
  for (;;) {
    TSNode current = ts_tree_cursor_current_node(&cursor);
    uint32_t start = ts_node_start_byte(current), end = ts_node_end_byte(current);
    if (ts_node_child_count(current) == 0 && end > start) {
      found = text.substr(start, end - start);
      break;
    }
    if (ts_tree_cursor_goto_first_child(&cursor)) continue;
    bool moved = false;
    while (!(moved = ts_tree_cursor_goto_next_sibling(&cursor))) {
      if (!ts_tree_cursor_goto_parent(&cursor)) break;
    }
    if (!moved) break;
  }
  ts_tree_cursor_delete(&cursor);
  return found;
}

SynError error_for(TSNode node, std::string_view text) {
  Range range{ts_node_start_byte(node), ts_node_end_byte(node)};
  if (ts_node_is_missing(node)) {
    std::string_view kind = ts_node_type(node);
    if (ts_node_is_named(node)) {
      std::string name(kind);
      for (char& c : name) {
        if (c == '_') c = ' ';
      }
      return SynError{"expected " + name, range};
    }
    return SynError{"expected `" + std::string(kind) + "`", range};
  }
  std::string_view leaf = first_leaf_text(node, text);
  if (quotable(leaf)) return SynError{"unexpected `" + std::string(leaf) + "`", range};
  if (leaf.empty()) return SynError{"unexpected end of input", range};
  return SynError{"unexpected token", range};
}

}  // namespace

std::optional<SynError> first_syntax_error(TSNode root, std::string_view text) {
  if (ts_node_is_null(root) || !ts_node_has_error(root)) return std::nullopt;
  TSNode node = root;
  for (;;) {
    if (is_error_node(node) || ts_node_is_missing(node)) return error_for(node, text);
    bool descended = false;
    TSTreeCursor cursor = ts_tree_cursor_new(node);
    if (ts_tree_cursor_goto_first_child(&cursor)) {
      do {
        TSNode child = ts_tree_cursor_current_node(&cursor);
        if (is_error_node(child) || ts_node_is_missing(child) || ts_node_has_error(child)) {
          node = child;
          descended = true;
          break;
        }
      } while (ts_tree_cursor_goto_next_sibling(&cursor));
    }
    ts_tree_cursor_delete(&cursor);
    // has_error without an erroneous child: the node itself is the culprit.
    if (!descended) return error_for(node, text);
  }
}

namespace {

/// The visible nodes of `tree` as a flat array in document order, or
/// nothing when the reader's count disagrees with the tree's own.
std::optional<std::vector<FlatNode>> flatten(const TSTree* tree) {
  // tree-sitter keeps the count of visible nodes below each node, which is
  // exactly what the walk writes: sizing the array by it spares the copies
  // of a growing array and the unused tail a doubling leaves (the arrays of
  // all files stay alive through extraction).
  uint32_t count = ts_node_descendant_count(ts_tree_root_node(tree));
  std::vector<FlatNode> nodes(count);
  if (vantrel_visible_nodes(tree, nodes.data(), count) != count) return std::nullopt;
  return nodes;
}

}  // namespace

std::string_view rust_symbol_name(TSSymbol symbol) {
  // tree-sitter hands out names as C strings; measuring one on every kind
  // comparison showed in profiles, so the names are measured once.
  static const std::vector<std::string_view> kNames = [] {
    const TSLanguage* language = grammars::rust();
    uint32_t count = ts_language_symbol_count(language);
    std::vector<std::string_view> names(count);
    for (uint32_t symbol = 0; symbol < count; ++symbol) {
      const char* name = ts_language_symbol_name(language, static_cast<TSSymbol>(symbol));
      if (name) names[symbol] = name;
    }
    return names;
  }();
  return symbol < kNames.size() ? kNames[symbol] : std::string_view();
}

// --- Node -------------------------------------------------------------------

const FlatNode& Node::flat() const { return file_->nodes()[index_]; }

std::string_view Node::kind() const { return is_null() ? std::string_view() : rust_symbol_name(flat().symbol); }
bool Node::is_named() const { return !is_null() && flat().named; }
bool Node::is_missing() const { return !is_null() && flat().missing; }

Range Node::range() const {
  if (is_null()) return {};
  return Range{flat().start, flat().end};
}

std::string_view Node::text() const {
  if (is_null()) return {};
  const FlatNode& node = flat();
  return file_->text().substr(node.start, node.end - node.start);
}

namespace {

/// Calls `visit(index)` for each direct child of node `index` until it
/// returns false.
template <class Visit>
void for_each_child(const std::vector<FlatNode>& nodes, uint32_t index, Visit&& visit) {
  for (uint32_t child = first_child(nodes, index); child != kNoNode; child = next_sibling(nodes, index, child)) {
    if (!visit(child)) break;
  }
}

bool is_named_non_comment(const FlatNode& node) {
  if (!node.named) return false;
  std::string_view kind = rust_symbol_name(node.symbol);
  return kind != "line_comment" && kind != "block_comment";
}

}  // namespace

Node Node::field(std::string_view name) const {
  if (is_null()) return {};
  TSFieldId id = rust_field_id(name);
  if (id == 0) return {};
  const std::vector<FlatNode>& nodes = file_->nodes();
  uint32_t found = kNoNode;
  for_each_child(nodes, index_, [&](uint32_t child) {
    if (nodes[child].field != id) return true;
    found = child;
    return false;
  });
  return found == kNoNode ? Node() : Node(file_, found);
}

uint32_t Node::child_count() const {
  if (is_null()) return 0;
  uint32_t count = 0;
  for_each_child(file_->nodes(), index_, [&](uint32_t) {
    ++count;
    return true;
  });
  return count;
}

Node Node::child(uint32_t index) const {
  if (is_null()) return {};
  uint32_t found = kNoNode;
  uint32_t position = 0;
  for_each_child(file_->nodes(), index_, [&](uint32_t child) {
    if (position++ < index) return true;
    found = child;
    return false;
  });
  return found == kNoNode ? Node() : Node(file_, found);
}

std::vector<Node> Node::children() const {
  std::vector<Node> out;
  if (is_null()) return out;
  out.reserve(child_count());
  for_each_child(file_->nodes(), index_, [&](uint32_t child) {
    out.emplace_back(file_, child);
    return true;
  });
  return out;
}

std::vector<Node> Node::named_children() const {
  std::vector<Node> out;
  if (is_null()) return out;
  const std::vector<FlatNode>& nodes = file_->nodes();
  for_each_child(nodes, index_, [&](uint32_t child) {
    if (is_named_non_comment(nodes[child])) out.emplace_back(file_, child);
    return true;
  });
  return out;
}

Node Node::first_named_child() const {
  if (is_null()) return {};
  const std::vector<FlatNode>& nodes = file_->nodes();
  uint32_t found = kNoNode;
  for_each_child(nodes, index_, [&](uint32_t child) {
    if (!is_named_non_comment(nodes[child])) return true;
    found = child;
    return false;
  });
  return found == kNoNode ? Node() : Node(file_, found);
}

Node Node::token(std::string_view token_text) const {
  if (is_null()) return {};
  const std::vector<FlatNode>& nodes = file_->nodes();
  uint32_t found = kNoNode;
  for_each_child(nodes, index_, [&](uint32_t child) {
    const FlatNode& node = nodes[child];
    if (node.named || node.missing || rust_symbol_name(node.symbol) != token_text) return true;
    found = child;
    return false;
  });
  return found == kNoNode ? Node() : Node(file_, found);
}

bool Node::has_token(std::string_view token_text) const { return !token(token_text).is_null(); }

bool Node::operator==(const Node& other) const {
  if (is_null() || other.is_null()) return is_null() == other.is_null();
  return file_ == other.file_ && index_ == other.index_;
}

// --- SourceFile -------------------------------------------------------------

SourceFile::SourceFile(Private, std::shared_ptr<const std::string> text)
    : text_(text ? std::move(text) : std::make_shared<const std::string>()) {}

std::shared_ptr<const SourceFile> SourceFile::parse(std::shared_ptr<const std::string> text) {
  auto file = std::make_shared<SourceFile>(Private{}, std::move(text));
  if (file->text_->size() > std::numeric_limits<uint32_t>::max()) {
    file->error_ = SynError{"file is too large to parse (more than 4 GiB)", Range{}};
    return file;
  }
  ParserOwner owner;
  ts_parser_set_language(owner.parser, grammars::rust());
  TSTree* tree = grammars::parse_bounded(owner.parser, *file->text_);
  if (!tree) {
    file->error_ = SynError{"the parser gave up on this file: its error recovery ran too long", Range{}};
    return file;
  }
  TSNode root = ts_tree_root_node(tree);
  file->error_ = first_syntax_error(root, *file->text_);
  auto nodes = flatten(tree);
  ts_tree_delete(tree);
  if (!nodes) {
    file->error_ = SynError{"the parsed tree could not be read", Range{}};
    return file;
  }
  file->nodes_ = std::move(*nodes);
  return file;
}

bool unread_token(TSSymbol symbol) {
  static const std::vector<bool> kUnread = [] {
    static constexpr std::string_view kTokens[] = {"(", ")", "[", "]", "{", "}", "<", ">", "#",
                                                   ":", ";", "\"", "//", "/*", "*/", "pub"};
    const TSLanguage* language = grammars::rust();
    std::vector<bool> unread(ts_language_symbol_count(language), false);
    for (TSSymbol id = 0; id < unread.size(); ++id) {
      if (ts_language_symbol_type(language, id) != TSSymbolTypeAnonymous) continue;
      std::string_view name = ts_language_symbol_name(language, id);
      for (std::string_view token : kTokens) {
        if (name == token) unread[id] = true;
      }
    }
    return unread;
  }();
  return symbol < kUnread.size() && kUnread[symbol];
}

std::shared_ptr<const SourceFile> SourceFile::without_descendants(const std::vector<uint32_t>& indexes,
                                                                  Tokens tokens) const {
  const uint32_t count = static_cast<uint32_t>(nodes_.size());
  static constexpr std::string_view kTokenTreeName = "token_tree";
  static const TSSymbol kTokenTree = ts_language_symbol_for_name(
      grammars::rust(), kTokenTreeName.data(), static_cast<uint32_t>(kTokenTreeName.size()), true);
  // kept_before[i]: how many kept nodes precede old index i. It is the new
  // index of a kept node, and maps a subtree end (the index after the last
  // descendant) to the new one: the nodes removed inside a kept node's
  // subtree are all counted before its end.
  std::vector<uint32_t> kept_before(count + 1);
  enum class Cut : uint8_t { Keep, Hollow, Drop };
  std::vector<Cut> cut(count, Cut::Keep);
  uint32_t kept = 0;
  size_t next = 0;
  uint32_t token_tree_end = 0;  // the end of the outermost token tree around i
  for (uint32_t i = 0; i < count;) {
    const FlatNode& node = nodes_[i];
    if (node.symbol == kTokenTree && i >= token_tree_end) token_tree_end = node.subtree_end;
    if (tokens == Tokens::Read && !node.named && !node.missing && node.field == 0 && node.subtree_end == i + 1 &&
        i >= token_tree_end && unread_token(node.symbol)) {
      kept_before[i] = kept;
      cut[i] = Cut::Drop;
      ++i;
      continue;
    }
    kept_before[i] = kept++;
    while (next < indexes.size() && indexes[next] < i) ++next;
    if (next < indexes.size() && indexes[next] == i) {
      cut[i] = Cut::Hollow;
      for (uint32_t skipped = i + 1; skipped < node.subtree_end; ++skipped) kept_before[skipped] = kept;
      i = node.subtree_end;
      continue;
    }
    ++i;
  }
  kept_before[count] = kept;

  auto file = std::make_shared<SourceFile>(Private{}, text_);
  file->error_ = error_;
  file->nodes_.reserve(kept);
  for (uint32_t i = 0; i < count;) {
    if (cut[i] == Cut::Drop) {
      ++i;
      continue;
    }
    FlatNode node = nodes_[i];
    node.subtree_end = cut[i] == Cut::Hollow ? kept_before[i] + 1 : kept_before[node.subtree_end];
    file->nodes_.push_back(node);
    i = cut[i] == Cut::Hollow ? nodes_[i].subtree_end : i + 1;
  }
  return file;
}

Node SourceFile::root() const {
  if (nodes_.empty()) return {};
  return Node(shared_from_this(), 0);
}

}  // namespace vantrel::rustsyn
