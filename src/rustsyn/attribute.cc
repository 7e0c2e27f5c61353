// Outer attributes and doc comments as attributes.
#include "rustsyn/attribute.h"

namespace vantrel::rustsyn {

namespace {

/// The path node of an `attribute`: its first named child (identifier,
/// scoped_identifier, crate, self, super or metavariable).
Node path_node(const Node& attr) { return attr.first_named_child(); }

}  // namespace

// Walks a chain of scoped_identifier nodes from the last segment back to the first through each
// node's `path` field, then reverses what it collected. For example, `a::b::c` nests as
// scoped(path: scoped(path: a, name: b), name: c), so it collects c, b, a and returns a, b, c. The
// path's range is always the whole node.
SimplePath simple_path_of(const Node& node) {
  SimplePath path;
  path.range = node.range();
  std::vector<Ident> reversed;
  Node current = node;
  while (current) {
    if (current.is("scoped_identifier")) {
      Node name = current.field("name");
      reversed.push_back(make_ident(name.text(), name.range()));
      Node prefix = current.field("path");
      if (!prefix) {
        // `::a` is a scoped_identifier with no `path` field, so its `::` token is the only sign of
        // a leading colon.
        path.leading_colon = current.has_token("::");
        break;
      }
      current = prefix;
    } else {
      // Any other node (identifier, crate, self, super, metavariable) ends the walk as a single
      // segment taken from its whole text; make_ident drops a raw identifier's `r#`.
      reversed.push_back(make_ident(current.text(), current.range()));
      break;
    }
  }
  path.segments.assign(reversed.rbegin(), reversed.rend());
  return path;
}

namespace {

/// The doc text of an outer doc comment: after the marker, before `*/` or
/// the line end.
std::optional<std::pair<std::string_view, Range>> doc_text(const Node& comment) {
  Node doc = comment.field("doc");
  if (doc) {
    std::string_view text = doc.text();
    Range r = doc.range();
    // A line comment's doc text runs through the line end. Each trailing `\n` or `\r` is cut and
    // the range end moves back one byte, so a `\r\n` ending loses two bytes.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
      text.remove_suffix(1);
      --r.end;
    }
    return std::make_pair(text, r);
  }
  // `///` or `/***/` with nothing after the marker: an empty doc line.
  Node marker = comment.field("outer");
  // An empty range placed at the marker's end, so the empty doc text still has a position for
  // diagnostics.
  Range r{marker.range().end, marker.range().end};
  return std::make_pair(std::string_view(), r);
}

}  // namespace

bool is_outer_doc_comment(const Node& node) { return node.is_comment() && node.field("outer"); }

std::optional<Attribute> Attribute::from_node(const Node& node) {
  Attribute attr;
  attr.node_ = node;
  if (node.is("attribute_item")) {
    attr.attr_ = node.first_named_child();
    if (!attr.attr_.is("attribute")) return std::nullopt;
    attr.range_ = node.range();
    return attr;
  }
  // Inner attributes and plain comments are neither an attribute_item nor an outer doc comment, so
  // they give nullopt.
  if (is_outer_doc_comment(node)) {
    attr.doc_comment_ = true;
    attr.range_ = node.range();
    if (node.is("line_comment")) {
      auto text = doc_text(node);
      // The range of a line doc comment ends where its trimmed text ends, so the line break is not
      // part of the attribute.
      attr.range_.end = text->second.end;
    }
    return attr;
  }
  return std::nullopt;
}

AttrStyle Attribute::style() const {
  // A doc comment counts as name-value, as if written `doc = "..."`.
  if (doc_comment_ || attr_.field("value")) return AttrStyle::NameValue;
  if (attr_.field("arguments")) return AttrStyle::List;
  return AttrStyle::Word;
}

SimplePath Attribute::path() const {
  if (doc_comment_) {
    SimplePath path;
    path.segments.push_back(Ident{"doc", range_});
    path.range = range_;
    return path;
  }
  return simple_path_of(path_node(attr_));
}

bool Attribute::path_is(std::string_view name) const {
  if (doc_comment_) return name == "doc";
  Node p = path_node(attr_);
  // Only a one-identifier path can match. The text is compared as written, so a scoped path never
  // matches, and a raw identifier keeps its `r#` here.
  return !p.is("scoped_identifier") && p.text() == name;
}

Node Attribute::args_node() const { return doc_comment_ ? Node() : attr_.field("arguments"); }

Delimiter Attribute::delimiter() const {
  std::string_view text = args_node().text();
  if (text.starts_with("[")) return Delimiter::Bracket;
  // The delimiter is read from the first byte of the argument group. Any other start, including no
  // arguments at all (empty text), gives Paren.
  if (text.starts_with("{")) return Delimiter::Brace;
  return Delimiter::Paren;
}

TokenCursor Attribute::args() const {
  Node tree = args_node();
  return tree ? TokenCursor::over_group(tree) : TokenCursor();
}

Node Attribute::value_node() const { return doc_comment_ ? Node() : attr_.field("value"); }

std::optional<Lit> Attribute::value_lit() const {
  if (doc_comment_) {
    auto text = doc_text(node_);
    // A doc comment's value is its text as written, wrapped as a verbatim string literal with no
    // unescaping.
    return Lit::verbatim_str(node_, text->first, text->second);
  }
  Node value = value_node();
  return value ? Lit::from_node(value) : std::nullopt;
}

std::vector<Attribute> collect_outer_attributes(const std::vector<Node>& children, size_t index) {
  size_t first = index;
  // Steps back over the attribute items and comments just before `index`; any other node ends the
  // run. For example, with [fn a, #[x], // c, /// d, fn b] and index 4, first becomes 1 and the
  // result is #[x], /// d, since from_node drops the plain comment.
  while (first > 0) {
    const Node& prev = children[first - 1];
    if (prev.is("attribute_item") || prev.is_comment()) {
      --first;
    } else {
      break;
    }
  }
  std::vector<Attribute> attrs;
  for (size_t i = first; i < index; ++i) {
    if (auto attr = Attribute::from_node(children[i])) attrs.push_back(std::move(*attr));
  }
  return attrs;
}

Range full_range_of(const std::vector<Attribute>& attrs, Range range) {
  if (attrs.empty()) return range;
  // Attributes are in source order, so the first one starts the full range.
  return Range{attrs.front().range().start, range.end};
}

}  // namespace vantrel::rustsyn
