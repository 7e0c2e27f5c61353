// Parse-error detection and robustness: deep nesting, large files, invalid
// UTF-8 and NUL bytes, and every packaged crate of the machine.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "grammars/grammars.h"
#include "rustsyn/items.h"
#include "rustsyn/method_calls.h"
#include "rustsyn/tokens.h"

namespace vantrel::rustsyn {
namespace {

// Cuts the half-open byte range [r.start, r.end) out of the file's text, so an error range can be
// compared by the source it covers.
std::string_view slice(const std::shared_ptr<const SourceFile>& file, Range r) {
  return file->text().substr(r.start, r.end - r.start);
}

// Each case gives the first error's message and the text its range covers. In the second case, the
// later broken `struct B { c }` is not what gets reported. An unclosed item is reported at its
// start, with a range over the rest of the file. A missing final `;` gives an empty range.
TEST(ParseErrors, FirstErrorOrMissingNode) {
  struct Case {
    std::string source;
    std::string_view message;
    std::string_view at;
  } cases[] = {
      {"struct Y { a: u8 b: u8 }", "unexpected `b`", "b: u8"},
      {"struct A;\nfn f() { let x = ; }\nstruct B { c }", "unexpected `=`", "="},
      {"fn f() {", "unexpected `fn`", "fn f() {"},
      {"struct S(u8", "unexpected `struct`", "struct S(u8"},
      {"use a::b", "expected `;`", ""},
  };
  for (const auto& c : cases) {
    auto file = SourceFile::parse(c.source);
    ASSERT_TRUE(file->error()) << c.source;
    EXPECT_EQ(file->error()->message, c.message) << c.source;
    EXPECT_EQ(slice(file, file->error()->range), c.at) << c.source;
  }
}

// An empty file, a comment-only file, an inner attribute with a macro call, and macro_rules with
// metavariables all parse without error.
TEST(ParseErrors, CleanFilesHaveNone) {
  for (std::string source : {"", "// only a comment", "#![allow(x)]\nfn main() { println!(\"{}\", 1); }",
                             "macro_rules! m { ($x:expr) => { $x + 1 }; }"}) {
    EXPECT_FALSE(SourceFile::parse(source)->error()) << source;
  }
}

/// Exercises every view that follows input depth.
void touch_everything(const std::shared_ptr<const SourceFile>& file) {
  // Items are walked with an explicit stack instead of recursion. Nested mod, impl and trait items
  // are pushed and popped, so input depth grows the vector and not the call stack. Results are
  // discarded with (void), since only returning without a crash is checked.
  std::vector<Item> work = items_of(file->root());
  size_t calls = 0;
  while (!work.empty()) {
    Item item = std::move(work.back());
    work.pop_back();
    for (const Attribute& a : item.attrs()) {
      (void)a.path();
      TokenCursor args = a.args();
      // next() returns null once the attribute's arguments are used up.
      while (const Token* t = args.next()) {
        if (auto lit = t->lit()) (void)lit->string_value();
      }
      if (auto lit = a.value_lit()) (void)lit->string_value();
    }
    switch (item.kind()) {
      case ItemKind::Use: (void)UseItem(item.node()).tree(); break;
      case ItemKind::Mod: for (Item& i : ModItem(item.node()).items()) work.push_back(std::move(i)); break;
      case ItemKind::Impl: for (Item& i : ImplItem(item.node()).items()) work.push_back(std::move(i)); break;
      case ItemKind::Trait: for (Item& i : TraitItem(item.node()).items()) work.push_back(std::move(i)); break;
      case ItemKind::Struct:
        for (const Field& f : StructItem(item.node()).fields().list) (void)f.ty.path();
        break;
      case ItemKind::Enum:
        for (const Variant& v : EnumItem(item.node()).variants()) (void)v.fields.list.size();
        break;
      case ItemKind::TypeAlias:
        if (auto ty = TypeAliasItem(item.node()).ty()) (void)ty->path();
        break;
      case ItemKind::Fn: {
        FnItem fn(item.node());
        for (const FnArg& arg : fn.args()) (void)arg.ty.path();
        if (auto ret = fn.return_type()) (void)ret->path();
        walk_method_calls(fn.body(), [&calls](const MethodCall&) { ++calls; });
        break;
      }
      default: break;
    }
  }
}

/// Compares the flat tree below `node` with tree-sitter's own tree below
/// `ts`, child by child: kind, range, flags, field, parent and order.
void expect_same_tree(TSNode ts, const Node& node) {
  // An ASSERT in this void helper ends only the current call, so comparisons of sibling subtrees
  // continue. The recursion below follows the depth of the short test sources only.
  ASSERT_FALSE(node.is_null());
  EXPECT_EQ(node.flat().symbol, ts_node_symbol(ts)) << ts_node_type(ts);
  EXPECT_EQ(node.range().start, ts_node_start_byte(ts));
  EXPECT_EQ(node.range().end, ts_node_end_byte(ts));
  EXPECT_EQ(node.is_named(), ts_node_is_named(ts));
  EXPECT_EQ(node.is_missing(), ts_node_is_missing(ts));
  std::vector<Node> children = node.children();
  ASSERT_EQ(children.size(), ts_node_child_count(ts));
  ASSERT_EQ(node.child_count(), children.size());
  // Asking for the child one past the last must give a null node rather than reading out of range.
  EXPECT_TRUE(node.child(node.child_count()).is_null());
  for (uint32_t i = 0; i < children.size(); ++i) {
    EXPECT_EQ(node.child(i), children[i]);
    const char* field = ts_node_field_name_for_child(ts, i);
    // tree-sitter reports a field by name. It is turned into the grammar's numeric id to compare
    // with the id stored in the flat node, with 0 for a child in no field.
    TSFieldId id = field ? ts_language_field_id_for_name(grammars::rust(), field, strlen(field)) : 0;
    EXPECT_EQ(children[i].flat().field, id) << field;
    expect_same_tree(ts_node_child(ts, i), children[i]);
  }
}

TEST(FlatTree, MatchesTreeSittersOwnTree) {
  // The flat node keeps a field id in 14 bits.
  ASSERT_LT(ts_language_field_count(grammars::rust()), 1u << 14);
  const char* sources[] = {
      "",
      "#[derive(Api)]\n/// docs\npub struct S<T: Clone> where T: Default { #[serde(rename = \"x\")] a: Vec<T>, b: (u8, u8) }",
      "fn f(a: u8) -> Result<Json<X>, E> { let x = a.b().c::<u8>(1, |y| y + 1); m!(a b c); x }",
      "mod m { use a::{b, c::*, d as e}; enum E { A = 1, B(u8), C { x: u8 } } }",
      "struct Y { a: u8 b: u8 }\nfn g() { let x = ; }",
      "fn h() -> impl Fn(&'a str) -> u8 { 'l: loop { break 'l; } }",
      // Comments (extras) between the children of hidden nodes, aliased
      // identifiers in patterns and shorthand fields, raw strings.
      "fn k(S { a, /* c */ b: x }: S) { match v { Some(y) /* c */ if y > 0 => {} // c\n _ => r#\"q\"#, } }",
      // Missing nodes and errors from recovery.
      "fn m( { let = 1 + ; struct { a: } impl<T for X {",
  };
  // Each source is parsed both by SourceFile and by a bare tree-sitter parser with the same
  // grammar. The flat node count must then equal tree-sitter's descendant count of the root. The
  // tree and parser are freed per source.
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    auto file = SourceFile::parse(source);
    TSParser* parser = ts_parser_new();
    ts_parser_set_language(parser, grammars::rust());
    TSTree* tree = ts_parser_parse_string(parser, nullptr, source, static_cast<uint32_t>(strlen(source)));
    expect_same_tree(ts_tree_root_node(tree), file->root());
    EXPECT_EQ(file->nodes().size(), ts_node_descendant_count(ts_tree_root_node(tree)));
    ts_tree_delete(tree);
    ts_parser_delete(parser);
  }
}

/// Compares `copy` (a node of a file without some subtrees) with `node` (the
/// same node of the whole file): the nodes at `pruned` indexes of the whole
/// file are leaves in the copy; everything else is as it was.
void expect_same_but_pruned(const Node& node, const Node& copy, const std::set<uint32_t>& pruned) {
  ASSERT_FALSE(copy.is_null());
  EXPECT_EQ(copy.kind(), node.kind());
  EXPECT_EQ(copy.range().start, node.range().start);
  EXPECT_EQ(copy.range().end, node.range().end);
  EXPECT_EQ(copy.flat().field, node.flat().field);
  // Text is compared as well as ranges, since a pruned copy reads from the same source text.
  EXPECT_EQ(copy.text(), node.text());
  std::vector<Node> children = node.children();
  std::vector<Node> copied = copy.children();
  // A pruned node keeps its kind, range, field and text, all checked above, but has no children.
  // Recursion stops there, so nothing below it in the whole file is compared.
  if (pruned.contains(node.index())) {
    EXPECT_TRUE(copied.empty()) << node.kind();
    return;
  }
  ASSERT_EQ(copied.size(), children.size()) << node.kind();
  for (size_t i = 0; i < children.size(); ++i) {
    expect_same_but_pruned(children[i], copied[i], pruned);
  }
}

TEST(FlatTree, WithoutDescendantsKeepsTheRestOfTheTree) {
  const std::string source =
      "mod m { fn a() { let x = 1; } struct S { x: u8 } }\n"
      "impl T { fn b(&self) -> u8 { 2 } }\n"
      "fn c() { g(); }\n"
      "#[cfg(test)] mod tests { fn d() {} }\n";
  auto file = SourceFile::parse(source);
  ASSERT_FALSE(file->error());
  // Every block, and with it an inner one listed again (ignored), an index
  // past the end (ignored) and the last node of the file.
  std::vector<uint32_t> listed;
  std::set<uint32_t> pruned;
  uint32_t inside = kNoNode;
  const auto& nodes = file->nodes();
  // Indexes are scanned in order, where node i's subtree spans indexes up to subtree_end. `inside`
  // is the last outermost block chosen. A block still inside that span, such as fn a's block
  // within mod m's declaration list, is only listed and not expected to be pruned.
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    std::string_view kind = Node(file, i).kind();
    if (kind != "block" && kind != "declaration_list") continue;
    listed.push_back(i);
    if (inside == kNoNode || i >= nodes[inside].subtree_end) {
      pruned.insert(i);
      inside = i;
    }
  }
  // The last node is listed and already a leaf, so it is expected to stay childless. The index
  // nodes.size() + 5 is out of range and expected to be ignored.
  listed.push_back(static_cast<uint32_t>(nodes.size() - 1));
  pruned.insert(static_cast<uint32_t>(nodes.size() - 1));
  listed.push_back(static_cast<uint32_t>(nodes.size() + 5));
  auto copy = file->without_descendants(listed);
  // Dropping the subtrees below the pruned blocks must leave fewer nodes.
  EXPECT_LT(copy->nodes().size(), nodes.size());
  EXPECT_EQ(copy->text().data(), file->text().data());  // one text, shared
  expect_same_but_pruned(file->root(), copy->root(), pruned);

  // Nothing listed: the same tree again.
  auto same = file->without_descendants({});
  expect_same_but_pruned(file->root(), same->root(), {});
  // With nothing listed, the copy has exactly as many nodes as the original.
  EXPECT_EQ(same->nodes().size(), nodes.size());
}

/// Every node of `file` below `node` in document order, as "depth kind
/// start-end", leaving out what `drop` says.
template <typename Drop>
void outline(const Node& node, size_t depth, const Drop& drop, std::vector<std::string>& out) {
  // A dropped node takes its whole subtree with it, since recursion never reaches its children.
  // Depth and byte range go into each line, so two outlines match only with the same nodes,
  // nesting and spans.
  if (drop(node)) return;
  out.push_back(std::to_string(depth) + " " + std::string(node.kind()) + " " + std::to_string(node.range().start) +
                "-" + std::to_string(node.range().end));
  for (const Node& child : node.children()) outline(child, depth + 1, drop, out);
}

TEST(FlatTree, WithoutUnreadTokensKeepsNamedNodesReadTokensAndTokenTrees) {
  const std::string source =
      "#[derive(Api)]\n#[serde(rename_all = \"camelCase\", tag = \"t\")]\n"
      "/// Docs.\npub struct S<T> { pub(crate) a: Vec<T>, b: (u8, ::x::Y), c: &'a [u8; 4] }\n"
      "pub enum E { A(u8,), B {} }\nstruct U;\n"
      "#[api(get, \"/x\")]\npub async fn f(q: Query<X>) -> Json<(u8)> { m!(a, {b}); }\n";
  auto file = SourceFile::parse(source);
  ASSERT_FALSE(file->error());
  // With no listed indexes and Tokens::Read, only tokens that no reader uses are removed.
  auto copy = file->without_descendants({}, Tokens::Read);
  EXPECT_EQ(copy->text().data(), file->text().data());

  std::vector<std::string> expected, kept;
  outline(file->root(), 0,
          [](const Node& node) {
            // A node is expected to go only if it is anonymous, outside any field, and of a symbol
            // that unread_token flags. The loop keeps it if an earlier node is a token_tree whose
            // subtree reaches past it, that is, an ancestor token tree.
            if (node.is_named() || node.flat().field != 0 || !unread_token(node.flat().symbol)) return false;
            // Nothing inside a token tree goes: attribute arguments and macro
            // input are read token by token.
            for (uint32_t i = 0; i < node.index(); ++i) {
              const auto& n = node.file()->nodes()[i];
              if (rust_symbol_name(n.symbol) == "token_tree" && n.subtree_end > node.index()) return false;
            }
            return true;
          },
          expected);
  outline(copy->root(), 0, [](const Node&) { return false; }, kept);
  EXPECT_EQ(kept, expected);
  // The copy must lose more than a quarter of the nodes. Integer division rounds the bound down.
  EXPECT_LT(copy->nodes().size(), file->nodes().size() * 3 / 4);

  // The tokens readers ask for are still there, and so is what they read
  // inside token trees.
  auto items = items_of(copy->root());
  ASSERT_EQ(items.size(), 4u);
  // The second attribute is serde. Its arguments, read through the copy, still give all seven
  // tokens inside the parentheses.
  TokenCursor args = items[0].attrs()[1].args();
  std::vector<std::string> read;
  while (const Token* token = args.next()) {
    read.emplace_back(copy->text().substr(token->range.start, token->range.end - token->range.start));
  }
  EXPECT_EQ(read, (std::vector<std::string>{"rename_all", "=", "\"camelCase\"", ",", "tag", "=", "\"t\""}));
  // is_async and fn_token still work, so the `async` and `fn` keywords survive the pruning.
  EXPECT_TRUE(FnItem(items[3].node()).is_async());
  EXPECT_EQ(source.substr(FnItem(items[3].node()).fn_token().start, 2), "fn");
  // squeezed_text drops the spaces between tokens, turning `&'a [u8; 4]` into `&'a[u8;4]`, and it
  // must match what the unpruned file gives.
  EXPECT_EQ(squeezed_text(StructItem(items[0].node()).fields().list[2].ty.node()), "&'a[u8;4]");
  EXPECT_EQ(squeezed_text(StructItem(items[0].node()).fields().list[2].ty.node()),
            squeezed_text(StructItem(items_of(file->root())[0].node()).fields().list[2].ty.node()));
}

TEST(Robustness, DeeplyNestedTypeDoesNotOverflowTheStack) {
  std::string src = "type X = ";
  // This builds 5000 nested `Vec<` layers, then a parameter type under 5000 `&` prefixes.
  for (int i = 0; i < 5000; ++i) src += "Vec<";
  src += "u8";
  for (int i = 0; i < 5000; ++i) src += ">";
  src += ";\nfn f(a: ";
  for (int i = 0; i < 5000; ++i) src += "&";
  src += "u8) {}\n";
  auto file = SourceFile::parse(src);
  touch_everything(file);
  auto items = items_of(file->root());
  ASSERT_FALSE(items.empty());
  auto ty = TypeAliasItem(items[0].node()).ty();
  // ty() may be empty if the parse fails at this depth, so values are checked only when present.
  // The squeezed length is 5000 × 4 for `Vec<`, 2 for `u8` and 5000 for `>`, giving 25002.
  if (ty) {
    EXPECT_EQ(ty->last_ident(), "Vec");
    EXPECT_EQ(squeezed_text(ty->node()).size(), 5000 * 4 + 2 + 5000);
  }
}

TEST(Robustness, DeeplyNestedCallsAndBlocks) {
  std::string src = "fn f() { ";
  for (int i = 0; i < 5000; ++i) src += "a.b({ ";
  src += "0";
  for (int i = 0; i < 5000; ++i) src += " })";
  src += "; }";
  auto file = SourceFile::parse(src);
  size_t calls = 0;
  // One call is counted per `a.b(...)`, so 5000 are expected, but only when the file parsed
  // without error.
  walk_method_calls(file->root(), [&calls](const MethodCall&) { ++calls; });
  if (!file->error()) {
    EXPECT_EQ(calls, 5000u);
  }
  touch_everything(file);
  // Unbalanced nesting is an error, not a crash.
  auto broken = SourceFile::parse(std::string(20000, '{'));
  // 20000 opening braces with no closers must produce an error.
  EXPECT_TRUE(broken->error());
}

TEST(Robustness, TenMegabyteFile) {
  std::string src;
  src.reserve(10u << 20);
  int n = 0;
  // `10u << 20` is 10,485,760 bytes. Each pass adds one struct and one fn, so a clean parse yields
  // 2 × n items.
  while (src.size() < (10u << 20)) {
    src += "/// doc\n#[derive(Api)]\npub struct S" + std::to_string(n++) +
           " { pub id: u32, pub name: Option<String> }\nfn f() { x.y(z) }\n";
  }
  auto file = SourceFile::parse(src);
  EXPECT_FALSE(file->error());
  EXPECT_EQ(items_of(file->root()).size(), static_cast<size_t>(2 * n));
  touch_everything(file);
}

TEST(Robustness, InvalidUtf8AndNulBytes) {
  // The explicit length arguments keep NUL bytes and the text after them. Without them the string
  // would stop at the first NUL.
  std::string cases[] = {
      std::string("struct \xff\xfe A;"),
      std::string("struct A;\0struct B;", 19),
      std::string("/// doc \xc3\x28\nstruct A;"),
      std::string("#[api(get, \"/\xff\")] fn f() {}"),
      std::string("\0\0\0", 3),
      std::string("fn f() { \"\xed\xa0\x80\" }"),
  };
  for (const std::string& src : cases) {
    auto file = SourceFile::parse(src);
    touch_everything(file);
    // An error is optional here, but when present it must carry a message and end within the
    // source bytes.
    if (file->error()) {
      EXPECT_FALSE(file->error()->message.empty());
      EXPECT_LE(file->error()->range.end, src.size());
    }
  }
}

/// Every .rs file of Debian's packaged crates: rustsyn must report no more
/// unparsable files than tree-sitter alone, and no file may crash or hang.
TEST(Corpus, PackagedCratesParseAsWellAsBareTreeSitter) {
  const std::filesystem::path registry = "/usr/share/cargo/registry";
  std::error_code ec;
  // The test is skipped, not failed, when the directory is absent. Errors during the walk end it
  // through ec instead of throwing.
  if (!std::filesystem::is_directory(registry, ec)) GTEST_SKIP() << "no " << registry;
  std::vector<std::filesystem::path> files;
  for (auto it = std::filesystem::recursive_directory_iterator(registry, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == ".rs") files.push_back(it->path());
  }
  // Sorting fixes the order in which files are read from run to run.
  std::sort(files.begin(), files.end());
  TSParser* parser = ts_parser_new();
  ts_parser_set_language(parser, grammars::rust());
  size_t bare_errors = 0, rustsyn_errors = 0;
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    TSTree* tree = ts_parser_parse_string(parser, nullptr, text.data(), static_cast<uint32_t>(text.size()));
    // A null tree or any error node in tree-sitter's parse counts as one bare failure.
    if (!tree || ts_node_has_error(ts_tree_root_node(tree))) ++bare_errors;
    if (tree) ts_tree_delete(tree);
    // The text moves into SourceFile only after tree-sitter has used it. Views are walked only for
    // files without an error.
    auto file = SourceFile::parse(std::move(text));
    if (file->error()) {
      ++rustsyn_errors;
    } else {
      touch_everything(file);
    }
  }
  ts_parser_delete(parser);
  std::printf("packaged crates: %zu files; unparsable: tree-sitter %zu, rustsyn %zu\n", files.size(), bare_errors,
              rustsyn_errors);
  // Only the two totals are compared, not whether the same files fail.
  EXPECT_LE(rustsyn_errors, bare_errors);
}

}  // namespace
}  // namespace vantrel::rustsyn
