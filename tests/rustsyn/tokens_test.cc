// The attribute-argument token cursor and its messages, literal values, token
// printing, types and the method-call walk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "rustsyn/items.h"
#include "rustsyn/method_calls.h"
#include "rustsyn/tokens.h"

namespace vantrel::rustsyn {
namespace {

using ::testing::ElementsAre;

// Pairs the parsed file with its items so that ranges from errors and nodes can be mapped back to
// source text. `slice` reads a half-open byte range [start, end): for example, the range {4, 7}
// over "abc def" gives "def".
struct Parsed {
  std::shared_ptr<const SourceFile> file;
  std::vector<Item> items;
  std::string_view slice(Range r) const { return file->text().substr(r.start, r.end - r.start); }
};

// The parse is expected to succeed, but a failure only records a test error and still extracts the
// items. The streamed message is evaluated only when the expectation fails, which is the only time
// `error()` holds a value to dereference.
Parsed parse(std::string source) {
  Parsed p{SourceFile::parse(std::move(source)), {}};
  EXPECT_FALSE(p.file->error().has_value()) << p.file->error()->message;
  p.items = items_of(p.file->root());
  return p;
}

/// The cursor over the arguments of the first attribute of `#[...] struct S;`.
struct AttrArgs {
  // Kept beside the cursor so that tests can slice error ranges back to the source through
  // `parsed.slice`.
  Parsed parsed;
  TokenCursor cursor;
};
// Appends "\nstruct S;" so that the attribute has an item to attach to. It then takes the first
// attribute of item 0 and keeps a cursor over the tokens inside its delimiters: "#[x(a, b)]"
// yields `a`, `,`, `b`. The bracketed form "#[a[x]]" works the same way. `at(0)` throws if the
// item or attribute is absent.
AttrArgs attr_args(std::string attr) {
  AttrArgs a{parse(attr + "\nstruct S;"), {}};
  a.cursor = a.parsed.items.at(0).attrs().at(0).args();
  return a;
}

// Shows how leaves are split. "->" and "::" are single Punct tokens. "-5" becomes Punct "-"
// followed by Literal "5". The keyword `fn` is an Ident and `true` is a Literal. A raw string is
// one Literal. "[y]" is one Group whose text keeps its brackets.
TEST(TokenCursor, ClassifiesLeaves) {
  auto a = attr_args("#[x(get, \"/p\", -> 'a, 1u8, -5, a::b, r#\"raw\"#, [y], fn, true)]");
  std::vector<std::pair<TokenKind, std::string_view>> got;
  for (const Token& t : a.cursor.tokens()) got.emplace_back(t.kind, t.text);
  using K = TokenKind;
  EXPECT_THAT(got, ElementsAre(std::pair{K::Ident, "get"}, std::pair{K::Punct, ","},
                               std::pair{K::Literal, "\"/p\""}, std::pair{K::Punct, ","},
                               std::pair{K::Punct, "->"}, std::pair{K::Lifetime, "'a"}, std::pair{K::Punct, ","},
                               std::pair{K::Literal, "1u8"}, std::pair{K::Punct, ","}, std::pair{K::Punct, "-"},
                               std::pair{K::Literal, "5"}, std::pair{K::Punct, ","}, std::pair{K::Ident, "a"},
                               std::pair{K::Punct, "::"}, std::pair{K::Ident, "b"}, std::pair{K::Punct, ","},
                               std::pair{K::Literal, "r#\"raw\"#"}, std::pair{K::Punct, ","},
                               std::pair{K::Group, "[y]"}, std::pair{K::Punct, ","}, std::pair{K::Ident, "fn"},
                               std::pair{K::Punct, ","}, std::pair{K::Literal, "true"}));
  // Index 18 is the "[y]" group when counted in the list above, starting from `get` at 0.
  EXPECT_EQ(a.cursor.tokens()[18].delimiter, Delimiter::Bracket);
}

// The `expect_*` helpers return a result and advance only on success. `eat_punct` returns a bool
// and advances only on a match, so the second `eat_punct(",")` is false at `allow_unused`. The
// trailing comma leaves the cursor at its end.
TEST(TokenCursor, ParseHelpersConsumeOnSuccess) {
  auto a = attr_args("#[api(get, \"/users/{id}\", allow_unused,)]");
  TokenCursor& c = a.cursor;
  auto method = c.expect_ident();
  ASSERT_TRUE(method.ok());
  EXPECT_EQ(method->text, "get");
  EXPECT_TRUE(c.expect_punct(",").ok());
  auto route = c.expect_str_lit();
  ASSERT_TRUE(route.ok());
  EXPECT_EQ(route->string_value().value(), "/users/{id}");
  // The literal's range covers its quotes, while `string_value` returns the decoded contents
  // without them.
  EXPECT_EQ(a.parsed.slice(route->range()), "\"/users/{id}\"");
  EXPECT_TRUE(c.eat_punct(","));
  EXPECT_FALSE(c.eat_punct(","));
  EXPECT_TRUE(c.expect_ident().ok());
  EXPECT_TRUE(c.eat_punct(","));
  EXPECT_TRUE(c.at_end());
  EXPECT_TRUE(c.expect_end().ok());
}

// Each case skips `skip` tokens with `next()` and then runs one named helper. It checks the error
// message and the source text under the error range. At the end of input, the range falls on the
// closing delimiter, ")" or "]". For "::", `parse_path` consumes the colons and then fails at ")"
// for want of an identifier.
TEST(TokenCursor, FailuresCarryMessageAndRange) {
  struct Case {
    std::string attr;
    int skip;  // tokens consumed before the failing helper
    std::string_view helper;
    std::string_view message;
    std::string_view at;  // source text of the error range
  } cases[] = {
      {"#[a(get \"/x\")]", 1, "comma", "expected `,`", "\"/x\""},
      {"#[a(get)]", 1, "comma", "unexpected end of input, expected `,`", ")"},
      {"#[a(1)]", 0, "ident", "expected identifier", "1"},
      {"#[a(x)]", 0, "str", "expected string literal", "x"},
      {"#[a(b\"x\")]", 0, "int", "expected integer literal", "b\"x\""},
      {"#[a()]", 0, "str", "unexpected end of input, expected string literal", ")"},
      {"#[a(x y)]", 1, "end", "unexpected token", "y"},
      {"#[a(x)]", 0, "group", "expected parentheses", "x"},
      {"#[a(::)]", 0, "path", "unexpected end of input, expected identifier", ")"},
      {"#[a[x]]", 1, "comma", "unexpected end of input, expected `,`", "]"},
  };
  for (const auto& c : cases) {
    auto a = attr_args(c.attr);
    for (int i = 0; i < c.skip; ++i) a.cursor.next();
    std::optional<SynError> error;
    // Generic, because each helper returns a different result type. It records only failures, so a
    // helper that unexpectedly succeeds leaves `error` empty and trips the assertion below.
    auto capture = [&error](auto result) {
      if (!result.ok()) error = result.error();
    };
    // The helper names are distinct, so exactly one of these branches runs for each case.
    if (c.helper == "comma") capture(a.cursor.expect_punct(","));
    if (c.helper == "ident") capture(a.cursor.expect_ident());
    if (c.helper == "str") capture(a.cursor.expect_str_lit());
    if (c.helper == "int") capture(a.cursor.expect_int_lit());
    if (c.helper == "end") capture(a.cursor.expect_end());
    if (c.helper == "group") capture(a.cursor.expect_group(Delimiter::Paren));
    if (c.helper == "path") capture(a.cursor.parse_path());
    ASSERT_TRUE(error) << c.attr;
    EXPECT_EQ(error->message, c.message) << c.attr;
    EXPECT_EQ(a.parsed.slice(error->range), c.at) << c.attr;
  }
}

// `parse_path` on "all" stops before the parenthesised group. `expect_group` consumes that group
// from `c` and returns a separate cursor over its contents, so the inner cursor and `c` advance
// independently.
TEST(TokenCursor, PathsAndNestedGroups) {
  auto a = attr_args("#[cfg(all(test, unix), ::a::b = \"v\")]");
  TokenCursor& c = a.cursor;
  auto all = c.parse_path();
  ASSERT_TRUE(all.ok());
  EXPECT_TRUE(all->is_ident("all"));
  auto inner = c.expect_group(Delimiter::Paren);
  ASSERT_TRUE(inner.ok());
  EXPECT_TRUE(inner->expect_ident().ok());
  EXPECT_TRUE(inner->expect_punct(",").ok());
  EXPECT_EQ(inner->expect_ident()->text, "unix");
  EXPECT_TRUE(inner->expect_end().ok());
  EXPECT_TRUE(c.eat_punct(","));
  // The leading "::" sets `leading_colon` and is included in the path's range, but it adds no
  // segment: "::a::b" has two segments.
  auto path = c.parse_path();
  ASSERT_TRUE(path.ok());
  EXPECT_TRUE(path->leading_colon);
  EXPECT_EQ(path->segments.size(), 2u);
  EXPECT_EQ(a.parsed.slice(path->range), "::a::b");
  EXPECT_TRUE(c.expect_punct("=").ok());
  EXPECT_TRUE(c.expect_str_lit().ok());
}

// Dereferences `lit()` of the first argument token, so every caller passes an attribute whose
// first argument is a literal.
Lit first_lit(const AttrArgs& a) { return *a.cursor.tokens().at(0).lit(); }

// Each literal is wrapped as "#[a(...)]" and decoded with `string_value`.
TEST(Literals, StringValues) {
  struct Case {
    std::string lit;
    std::string value;
  } cases[] = {
      {R"("plain")", "plain"},
      {R"("a\nb\tc\\d\"e\'f\0")", std::string("a\nb\tc\\d\"e'f\0", 12)},
      {R"("\u{48}\u{e9}\u{1F600}\x41")", "H\xc3\xa9\xf0\x9f\x98\x80" "A"},
      {"\"line \\\n     continued\"", "line continued"},
      {"\"crlf\r\nline\"", "crlf\nline"},
      {R"(r"raw \n")", "raw \\n"},
      {R"(r#"with "quotes""#)", "with \"quotes\""},
      {R"(b"by\xff\n")", "by\xff\n"},
      {R"(br"x\y")", "x\\y"},
      {R"("")", ""},
  };
  for (const auto& c : cases) {
    auto a = attr_args("#[a(" + c.lit + ")]");
    auto value = first_lit(a).string_value();
    ASSERT_TRUE(value.ok()) << c.lit << ": " << value.error().message;
    EXPECT_EQ(value.value(), c.value) << c.lit;
  }
}

TEST(Literals, BadEscapesPointAtTheEscape) {
  struct Case {
    std::string lit;
    std::string_view message;
    std::string_view at;
  } cases[] = {
      {R"("a\qb")", "unknown character escape: `q`", "\\q"},
      {R"("\x80")", "out of range hex escape: must be at most \\x7F", "\\x80"},
      {R"("\u{D800}")", "invalid unicode character escape: not a Unicode scalar value", "\\u{D800}"},
      {R"("\u{1234567}")", "invalid unicode escape", "\\u{1234567}"},
      {R"(b"\u{41}")", "unicode escape in byte string", "\\u"},
  };
  for (const auto& c : cases) {
    auto a = attr_args("#[a(" + c.lit + ")]");
    auto value = first_lit(a).string_value();
    ASSERT_FALSE(value.ok()) << c.lit;
    EXPECT_EQ(value.error().message, c.message) << c.lit;
    EXPECT_EQ(a.parsed.slice(value.error().range), c.at) << c.lit;
  }
}

// Despite its name, `base10_parse` also reads the 0x and 0b prefixes and ignores underscores. The
// type suffix is excluded from the value and reported by `suffix()`. For example, "0xffu8" gives
// suffix "u8" and value 255. 65535 is the largest value that fits a uint16_t, so "65536" is the
// first to overflow.
TEST(Literals, IntegersInBase10WithSuffixesAndOverflow) {
  struct Case {
    std::string lit;
    std::string_view suffix;
    std::optional<uint16_t> u16;
    std::string_view error;
  } cases[] = {
      {"404", "", 404, ""},
      {"404u16", "u16", 404, ""},
      {"4_0_4", "", 404, ""},
      {"0x1F", "", 31, ""},
      {"0xffu8", "u8", 255, ""},
      {"0b101", "", 5, ""},
      {"65535", "", 65535, ""},
      {"65536", "", std::nullopt, "number too large to fit in target type"},
      {"99999999999999999999999", "", std::nullopt, "number too large to fit in target type"},
  };
  for (const auto& c : cases) {
    auto a = attr_args("#[a(" + c.lit + ")]");
    Lit lit = first_lit(a);
    EXPECT_EQ(lit.kind(), LitKind::Int) << c.lit;
    EXPECT_EQ(lit.suffix(), c.suffix) << c.lit;
    auto value = lit.base10_parse<uint16_t>();
    if (c.u16) {
      ASSERT_TRUE(value.ok()) << c.lit;
      EXPECT_EQ(value.value(), *c.u16) << c.lit;
    } else {
      ASSERT_FALSE(value.ok()) << c.lit;
      EXPECT_EQ(value.error().message, c.error) << c.lit;
      // Overflow errors cover the whole literal, suffix included.
      EXPECT_EQ(a.parsed.slice(value.error().range), c.lit);
    }
  }
  // The largest uint64_t value parses exactly, so the accumulation keeps full 64-bit precision.
  auto wide = attr_args("#[a(18446744073709551615u64)]");
  EXPECT_EQ(first_lit(wide).base10_parse<uint64_t>().value(), 18446744073709551615ull);
  // Asking a literal for the wrong kind of value fails with the "expected ... literal" message of
  // the kind requested.
  auto str = attr_args("#[a(\"7\")]");
  EXPECT_EQ(first_lit(str).base10_parse<uint16_t>().error().message, "expected integer literal");
  auto num = attr_args("#[a(7)]");
  EXPECT_EQ(first_lit(num).string_value().error().message, "expected string literal");
}

// `squeezed_text` joins the token texts with no whitespace or comments, even where the tokens then
// run together: "&'a str" becomes "&'astr" and "< T as Tr >" becomes "<TasTr>". A
// default-constructed Node gives an empty string.
TEST(SqueezedText, TextWithoutCommentsOrWhitespace) {
  auto p = parse(
      "type A = Vec<Option<&'a str>>;\n"
      "type B = < T as Tr >::X;\n"
      "type C = Page< /* the page */ u8,\n    u8 >;");
  EXPECT_EQ(squeezed_text(TypeAliasItem(p.items[0].node()).ty()->node()), "Vec<Option<&'astr>>");
  EXPECT_EQ(squeezed_text(TypeAliasItem(p.items[1].node()).ty()->node()), "<TasTr>::X");
  EXPECT_EQ(squeezed_text(TypeAliasItem(p.items[2].node()).ty()->node()), "Page<u8,u8>");
  EXPECT_EQ(squeezed_text(rustsyn::Node()), "");
}

// A trailing comma makes "(A,)" a Tuple, while "(A)" is Paren and "()" is Unit. A qualified "<T as
// Tr>::X" counts as a Path.
TEST(Types, KindsAndParts) {
  struct Case {
    std::string_view type;
    TypeKind kind;
  } cases[] = {
      {"u8", TypeKind::Path},         {"a::B<T>", TypeKind::Path},      {"<T as Tr>::X", TypeKind::Path},
      {"&'a mut T", TypeKind::Reference}, {"*const T", TypeKind::Pointer}, {"[T]", TypeKind::Slice},
      {"[T; 4]", TypeKind::Array},    {"(A, B)", TypeKind::Tuple},      {"(A,)", TypeKind::Tuple},
      {"()", TypeKind::Unit},         {"(A)", TypeKind::Paren},         {"fn(u8) -> u8", TypeKind::FnPointer},
      {"dyn Tr", TypeKind::TraitObject}, {"dyn Fn() + Send", TypeKind::TraitObject},
      {"impl Tr", TypeKind::ImplTrait}, {"impl Fn() + Send", TypeKind::ImplTrait},
      {"_", TypeKind::Infer},         {"!", TypeKind::Never},           {"m!()", TypeKind::Macro},
  };
  for (const auto& c : cases) {
    auto p = parse("type X = " + std::string(c.type) + ";");
    auto ty = TypeAliasItem(p.items.at(0).node()).ty();
    ASSERT_TRUE(ty) << c.type;
    EXPECT_EQ(ty->kind(), c.kind) << c.type;
  }
}

TEST(Types, PathsSplitSegmentsAndGenericArguments) {
  auto p = parse("type X = ::a::b::C<'x, u8, 3, {N}, Item = T>;\ntype Y = <T as a::Tr>::Out;\ntype Z = &'a mut [Vec<u8>; 2];\n"
                 "type W = dyn std::error::Error + Send;\ntype V = (A, B);");
  // The arguments of `C` cover every GenericArg kind. Both the literal 3 and the block {N} are
  // Const. "Item = T" is a Binding. `type_args` keeps only the Type kind, which gives 1 of the 5.
  auto x = TypeAliasItem(p.items[0].node()).ty()->path();
  ASSERT_TRUE(x);
  EXPECT_TRUE(x->leading_colon);
  ASSERT_EQ(x->segments.size(), 3u);
  EXPECT_EQ(x->segments[0].ident.text, "a");
  EXPECT_FALSE(x->segments[0].has_angle_args());
  EXPECT_EQ(x->segments[2].ident.text, "C");
  auto args = x->segments[2].generic_args();
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[0].kind, GenericArg::Kind::Lifetime);
  EXPECT_EQ(args[1].kind, GenericArg::Kind::Type);
  EXPECT_EQ(args[2].kind, GenericArg::Kind::Const);
  EXPECT_EQ(args[3].kind, GenericArg::Kind::Const);
  EXPECT_EQ(args[4].kind, GenericArg::Kind::Binding);
  EXPECT_EQ(args[4].binding_name()->text, "Item");
  EXPECT_EQ(x->segments[2].type_args().size(), 1u);

  // For a qualified path, `qself` holds the self type and the trait. `segments` holds only what
  // follows ">::", here the single `Out`.
  auto y = TypeAliasItem(p.items[1].node()).ty()->path();
  ASSERT_TRUE(y && y->qself);
  EXPECT_EQ(y->qself->self_type.last_ident(), "T");
  EXPECT_EQ(y->qself->trait->path()->segments.size(), 2u);
  ASSERT_EQ(y->segments.size(), 1u);
  EXPECT_EQ(y->segments[0].ident.text, "Out");

  // The reference exposes its lifetime and mutability. Its element is the array, whose length node
  // text is "2".
  auto z = TypeAliasItem(p.items[2].node()).ty();
  EXPECT_TRUE(z->is_mut());
  EXPECT_EQ(z->lifetime().text(), "'a");
  auto arr = z->elem();
  EXPECT_EQ(arr->kind(), TypeKind::Array);
  EXPECT_EQ(arr->array_len().text(), "2");
  EXPECT_EQ(arr->elem()->last_ident(), "Vec");

  // The bounds of "dyn std::error::Error + Send" are two nodes. The first still reads as a
  // three-segment path when wrapped in Type.
  auto w = TypeAliasItem(p.items[3].node()).ty();
  auto bounds = w->bounds();
  ASSERT_EQ(bounds.size(), 2u);
  EXPECT_EQ(Type(bounds[0]).path()->segments.size(), 3u);
  EXPECT_EQ(bounds[1].text(), "Send");
  EXPECT_EQ(TypeAliasItem(p.items[4].node()).ty()->elems().size(), 2u);
}

// Calls are reported in post-order, so a call found in a receiver or argument comes before the
// call that contains it: `inner` precedes `endpoint`. Path calls such as `Router::new()` and
// `users::router()` are not method calls. Closure and `if` bodies, and the arguments of a free
// function call, are searched. The field call `t.0(1)` and the call inside the macro are not
// reported. `in_block` sets `turbofish` and has 2 arguments.
TEST(MethodCalls, PostOrderWithClosuresAndBlocks) {
  auto p = parse(
      "fn router() {\n"
      "  let r = Router::new().endpoint(a(x.inner())).nest(\"/p\", users::router());\n"
      "  let f = |y| { y.in_closure() };\n"
      "  if c { z.in_block::<u8>(1, 2) }\n"
      "  free(w.arg());\n"
      "  t.0(1);\n"
      "  m!(q.in_macro());\n"
      "}");
  std::vector<std::string> seen;
  walk_method_calls(FnItem(p.items[0].node()).body(), [&](const MethodCall& mc) {
    seen.push_back(std::string(mc.method.text) + "/" + std::to_string(mc.args.size()) +
                   (mc.turbofish ? "/turbofish" : ""));
  });
  EXPECT_THAT(seen, ElementsAre("inner/0", "endpoint/1", "nest/2", "in_closure/0", "in_block/2/turbofish", "arg/0"));
}

// Walking from the file root also reaches calls inside function bodies. The receiver and argument
// are plain nodes, and the argument keeps its grammar kind "scoped_identifier". The call's range
// runs from the start of the receiver to the closing parenthesis.
TEST(MethodCalls, ReceiverAndArgumentNodes) {
  auto p = parse("fn f() { base.endpoint(users::get) }");
  std::vector<MethodCall> calls;
  walk_method_calls(p.file->root(), [&](const MethodCall& mc) { calls.push_back(mc); });
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].receiver.text(), "base");
  ASSERT_EQ(calls[0].args.size(), 1u);
  EXPECT_TRUE(calls[0].args[0].is("scoped_identifier"));
  EXPECT_EQ(p.slice(calls[0].range()), "base.endpoint(users::get)");
}

}  // namespace
}  // namespace vantrel::rustsyn
