// The attribute-argument token cursor, over the leaves of tree-sitter-rust
// token trees, and a node's text as a message quotes it.
#include "rustsyn/tokens.h"

#include <tree_sitter/api.h>

#include <algorithm>

namespace vantrel::rustsyn {

namespace {

// A text counts as a word when every byte is an ASCII letter, digit, underscore, `#` or a byte of
// 0x80 and above, and the first byte is neither a digit nor `#`. So `r#type` and `héllo` are
// words, while `#`, `1x` and the empty text are not.
bool is_word(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '#' || static_cast<unsigned char>(c) >= 0x80;
    if (!ok) return false;
  }
  char first = text[0];
  return !(first >= '0' && first <= '9') && first != '#';
}

// These are the literal leaf kinds. Because `boolean_literal` is listed, `true` and `false` become
// Literal tokens rather than identifiers.
bool is_literal_kind(std::string_view kind) {
  return kind == "string_literal" || kind == "raw_string_literal" || kind == "char_literal" ||
         kind == "integer_literal" || kind == "float_literal" || kind == "boolean_literal";
}


// Only the first byte of the group's text is checked, since a token_tree's text starts with its
// opening delimiter.
Delimiter delimiter_of(std::string_view text) {
  if (text.starts_with("(")) return Delimiter::Paren;
  if (text.starts_with("[")) return Delimiter::Bracket;
  if (text.starts_with("{")) return Delimiter::Brace;
  return Delimiter::None;
}

// The kind checks run before the word test, so a `boolean_literal` such as `true` becomes Literal
// even though is_word would accept its text. Anything left that is not a word, such as `::` or
// `=>`, becomes Punct.
Token make_token(const Node& node) {
  Token token;
  token.node = node;
  token.text = node.text();
  token.range = node.range();
  std::string_view kind = node.kind();
  if (kind == "token_tree") {
    token.kind = TokenKind::Group;
    token.delimiter = delimiter_of(token.text);
  } else if (kind == "token_repetition") {
    token.kind = TokenKind::Group;
    token.delimiter = Delimiter::None;
  } else if (is_literal_kind(kind)) {
    token.kind = TokenKind::Literal;
  } else if (kind == "lifetime") {
    token.kind = TokenKind::Lifetime;
  } else if (is_word(token.text)) {
    token.kind = TokenKind::Ident;
  } else {
    token.kind = TokenKind::Punct;
  }
  return token;
}

// These names fill the "expected ..." messages of expect_group. The final return only runs for a
// value outside the four enumerators, because the switch has no default.
std::string_view describe(Delimiter d) {
  switch (d) {
    case Delimiter::Paren: return "parentheses";
    case Delimiter::Bracket: return "square brackets";
    case Delimiter::Brace: return "curly braces";
    case Delimiter::None: return "a group";
  }
  return "a group";
}

}  // namespace

// A full Token is built here only to classify the leaf, so the answer matches what TokenCursor
// sees, case for case.
bool is_ident_token(const Node& leaf) { return make_token(leaf).kind == TokenKind::Ident; }

// A token_tree with at least two children has its first and last children treated as the
// delimiters: both are skipped, and the last one's range becomes close_. Any other group, such as
// a token_repetition, uses all of its children, and close_ is the empty range at the node's end.
TokenCursor TokenCursor::over_group(const Node& tree) {
  TokenCursor cursor;
  std::vector<Node> children = tree.children();
  size_t count = children.size();
  size_t first = 0, last = count;
  if (tree.is("token_tree") && count >= 2) {
    first = 1;
    last = count - 1;
    cursor.close_ = children[count - 1].range();
  } else {
    Range r = tree.range();
    cursor.close_ = Range{r.end, r.end};
  }
  cursor.tokens_.reserve(last - first);
  for (size_t i = first; i < last; ++i) {
    const Node& child = children[i];
    // Comments and zero-width recovery nodes never become tokens, so the parse helpers never see
    // them.
    if (child.is_comment() || child.is_missing()) continue;
    Token token = make_token(child);
    // `'a` inside a token tree is lexed as `'` then `a`: join them.
    if (token.is_punct("'") && i + 1 < last) {
      const Node& next = children[i + 1];
      // The two pieces join only when they touch. For example, `'` at bytes 10..11 followed by `a`
      // at 11..12 becomes one Lifetime covering 10..12, while `' a` with a space stays as two
      // tokens.
      if (next.range().start == token.range.end && make_token(next).kind == TokenKind::Ident) {
        Range r{token.range.start, next.range().end};
        token.kind = TokenKind::Lifetime;
        token.range = r;
        token.text = tree.file()->text().substr(r.start, r.end - r.start);
        // Skips the identifier that was just folded into the lifetime.
        ++i;
      }
    }
    cursor.tokens_.push_back(std::move(token));
  }
  return cursor;
}

Range TokenCursor::position() const { return at_end() ? close_ : tokens_[pos_].range; }

SynError TokenCursor::error_here(std::string_view expectation) const {
  // At the end of the group, the message gets a prefix and is placed at close_. For example,
  // expect_punct(",") on an exhausted group yields "unexpected end of input, expected `,`" at the
  // closing delimiter.
  if (at_end()) return SynError{"unexpected end of input, " + std::string(expectation), close_};
  return SynError{std::string(expectation), tokens_[pos_].range};
}

bool TokenCursor::eat_punct(std::string_view p) {
  if (!peek_punct(p)) return false;
  ++pos_;
  return true;
}

base::Result<Token, SynError> TokenCursor::expect_punct(std::string_view p) {
  if (!peek_punct(p)) return base::err(error_here("expected `" + std::string(p) + "`"));
  return tokens_[pos_++];
}

base::Result<Ident, SynError> TokenCursor::expect_ident() {
  if (!peek() || peek()->kind != TokenKind::Ident) return base::err(error_here("expected identifier"));
  return tokens_[pos_++].ident();
}

base::Result<Lit, SynError> TokenCursor::expect_lit() {
  if (!peek() || peek()->kind != TokenKind::Literal) return base::err(error_here("expected literal"));
  // A token can be Literal and still be rejected by Lit::from_node; pos_ then stays where it is.
  auto lit = tokens_[pos_].lit();
  if (!lit) return base::err(error_here("expected literal"));
  ++pos_;
  return *lit;
}

base::Result<Lit, SynError> TokenCursor::expect_str_lit() {
  const Token* t = peek();
  std::optional<Lit> lit = t ? t->lit() : std::nullopt;
  if (!lit || (lit->kind() != LitKind::Str && lit->kind() != LitKind::ByteStr && lit->kind() != LitKind::CStr)) {
    return base::err(error_here("expected string literal"));
  }
  ++pos_;
  return *lit;
}

base::Result<Lit, SynError> TokenCursor::expect_int_lit() {
  const Token* t = peek();
  std::optional<Lit> lit = t ? t->lit() : std::nullopt;
  if (!lit || lit->kind() != LitKind::Int) return base::err(error_here("expected integer literal"));
  ++pos_;
  return *lit;
}

base::Result<TokenCursor, SynError> TokenCursor::expect_group(Delimiter delimiter) {
  const Token* t = peek();
  if (!t || t->kind != TokenKind::Group || t->delimiter != delimiter) {
    return base::err(error_here("expected " + std::string(describe(delimiter))));
  }
  ++pos_;
  // The cursor has already moved past the group. The returned cursor is a new one over the group's
  // own node.
  return over_group(t->node);
}

base::Result<SimplePath, SynError> TokenCursor::parse_path() {
  SimplePath path;
  size_t start = pos_;
  if (peek_punct("::")) {
    path.leading_colon = true;
    ++pos_;
  }
  for (;;) {
    auto ident = expect_ident();
    if (!ident.ok()) {
      // Rewinding to start also undoes a leading `::` that was taken, so a failed path consumes
      // nothing.
      pos_ = start;
      return base::err(std::move(ident.error()));
    }
    path.segments.push_back(ident.value());
    if (!peek_punct("::")) break;
    ++pos_;
  }
  // The loop only exits after pushing a segment, so back() is valid. The range starts at the first
  // token taken (the leading `::` if present) and ends at the last segment.
  path.range = tokens_[start].range.cover(path.segments.back().range);
  return path;
}

base::Result<base::Unit, SynError> TokenCursor::expect_end() const {
  // A leftover token is reported at its own range, not at the closing delimiter.
  if (!at_end()) return base::err(SynError{"unexpected token", tokens_[pos_].range});
  return base::Unit{};
}

std::string squeezed_text(const Node& node) {
  std::string out;
  if (node.is_null()) return out;
  std::string_view text = node.file()->text();
  const std::vector<FlatNode>& nodes = node.file()->nodes();
  uint32_t from = node.flat().start;
  auto copy_until = [&](uint32_t until) {
    for (; from < until; ++from) {
      char c = text[from];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out += c;
    }
  };
  for (uint32_t i = node.index(); i < node.flat().subtree_end; ++i) {
    const FlatNode& current = nodes[i];
    std::string_view kind = rust_symbol_name(current.symbol);
    if (kind != "line_comment" && kind != "block_comment") continue;
    copy_until(current.start);
    // This skips the comment's bytes. Setting i to the end of the comment's subtree means nodes
    // inside a comment are never visited.
    from = std::max(from, current.end);
    i = current.subtree_end - 1;
  }
  // Copies whatever follows the last comment, up to the node's end.
  copy_until(node.flat().end);
  return out;
}

}  // namespace vantrel::rustsyn
