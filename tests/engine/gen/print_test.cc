// The printer's layout rules: argument breaking, objects, arrays, arrows, raw
// re-indentation, string escaping, doc comments, items, and marks.
#include "engine/gen/print.h"
#include "model/line_index.h"

#include <gtest/gtest.h>

namespace vantrel::engine::gen {
namespace {

// Each call gets a fresh Printer, so the returned text and any recorded mark offsets begin at
// zero; depth sets the starting indent, two spaces per level in the cases below.
std::string print_expr(const Expr& e, uint32_t depth = 0) {
  Printer p;
  p.expr(e, depth);
  return p.out;
}

// Same as print_expr, but prints a whole top-level item, which ends in its own line break.
std::string print_item(const Item& item) {
  Printer p;
  p.item(item);
  return p.out;
}

ObjectEntry entry(std::string key, Expr value) { return ObjectEntry{std::move(key), std::nullopt, std::move(value)}; }

// A one-entry object: the cases below show it always printed broken over lines, with a trailing
// comma after its entry.
Expr object_a1() {
  std::vector<ObjectEntry> entries;
  entries.push_back(entry("a", Expr::raw("1")));
  return Expr::object(std::move(entries));
}

TEST(PrintExpr, CallLayout) {
  // A call whose only argument is an object hugs it, giving f({ ... }) rather than breaking the
  // argument list.
  EXPECT_EQ(print_expr(Expr::call("f", [] {
              std::vector<Expr> args;
              args.push_back(object_a1());
              return args;
            }())),
            "f({\n  a: 1,\n})");
  {
    std::vector<Expr> args;
    args.push_back(Expr::raw("x"));
    args.push_back(object_a1());
    // With two arguments and one of them breaking, the whole list breaks: one argument per line at
    // depth 1, a trailing comma, and the object's body one level deeper (four spaces).
    EXPECT_EQ(print_expr(Expr::call("f", std::move(args))), "f(\n  x,\n  {\n    a: 1,\n  },\n)");
  }
  {
    std::vector<Expr> args;
    args.push_back(Expr::raw("x"));
    args.push_back(Expr::object({}));
    // An empty object prints as {} and does not break, so the argument list stays on one line.
    EXPECT_EQ(print_expr(Expr::call("f", std::move(args))), "f(x, {})");
  }
  {
    std::vector<Expr> args;
    args.push_back(Expr::raw("x"));
    args.push_back(Expr::str("y"));
    EXPECT_EQ(print_expr(Expr::call("f", std::move(args))), "f(x, \"y\")");
  }
  {
    // An arrow among two arguments breaks the list too, at the call's depth.
    std::vector<Expr> args;
    args.push_back(Expr::raw("x"));
    args.push_back(Expr::arrow({"a"}, Expr::raw("a")));
    // At depth 1 the broken arguments sit at depth 2 (four spaces) and the closing parenthesis
    // returns to depth 1 (two spaces).
    EXPECT_EQ(print_expr(Expr::call("f", std::move(args)), 1), "f(\n    x,\n    (a) => a,\n  )");
  }
  EXPECT_EQ(print_expr(Expr::member_call("ApiConfig", "of", [] {
              std::vector<Expr> args;
              args.push_back(Expr::raw("config"));
              return args;
            }())),
            "ApiConfig.of(config)");
  // No arguments print as bare parentheses, with nothing between them.
  EXPECT_EQ(print_expr(Expr::call("f", {})), "f()");
}

TEST(PrintExpr, ArraysArrowsAndRaw) {
  // Arrays follow the call rule: empty stays [], one element hugs the brackets, and two or more
  // break one per line with a trailing comma.
  EXPECT_EQ(print_expr(Expr::array({})), "[]");
  {
    std::vector<Expr> one;
    one.push_back(Expr::raw("x"));
    EXPECT_EQ(print_expr(Expr::array(std::move(one))), "[x]");
  }
  {
    std::vector<Expr> two;
    two.push_back(Expr::raw("x"));
    two.push_back(Expr::raw("y"));
    EXPECT_EQ(print_expr(Expr::array(std::move(two))), "[\n  x,\n  y,\n]");
  }
  // An object body is wrapped in parentheses, empty or not, so its braces are not read as a block
  // body.
  EXPECT_EQ(print_expr(Expr::arrow({"args"}, object_a1())), "(args) => ({\n  a: 1,\n})");
  EXPECT_EQ(print_expr(Expr::arrow({"args"}, Expr::object({}))), "(args) => ({})");
  EXPECT_EQ(print_expr(Expr::arrow({"a", "b"}, Expr::raw("a"))), "(a, b) => a");
  // Raw text is re-indented: each line after the first gets the depth's indent (depth 2 gives four
  // spaces), while an empty line stays empty with no trailing spaces.
  EXPECT_EQ(print_expr(Expr::raw("a\n\nb"), 2), "a\n\n    b");
  // A trailing line break gets no indent after it, so the output ends in a bare newline.
  EXPECT_EQ(print_expr(Expr::raw("a\n"), 1), "a\n");
}

TEST(PrintString, EscapesLineBreaksQuoteAndBackslash) {
  struct Case {
    std::string text;
    std::string printed;
  };
  // Only the double quote, backslash, line feed and carriage return are escaped; a tab and the two
  // UTF-8 bytes of é pass through unchanged.
  for (const auto& c : std::vector<Case>{
           {"plain", "\"plain\""},
           {"a\tb", "\"a\tb\""},
           {"say \"hi\"", "\"say \\\"hi\\\"\""},
           {"back\\slash", "\"back\\\\slash\""},
           {"line\nfeed\r", "\"line\\nfeed\\r\""},
           {"é", "\"é\""},
       }) {
    Printer p;
    p.string(c.text);
    EXPECT_EQ(p.out, c.printed) << c.text;
  }
}

TEST(PrintDoc, OneLineManyLinesAndEmpty) {
  struct Case {
    std::optional<std::string> doc;
    bool indented;
    std::string printed;
  };
  for (const auto& c : std::vector<Case>{
           {std::nullopt, false, ""},
           {"text", false, "/** text */\n"},
           {"text\n", false, "/** text */\n"},
           {"text", true, "  /** text */\n"},
           {"a\r\nb", false, "/**\n * a\n * b\n */\n"},
           {"a\n\nb", true, "  /**\n   * a\n   * \n   * b\n   */\n"},
           {"", false, "/**\n */\n"},
           // "*/" inside a doc would close the comment early.
           {"matches a/*/b", false, "/** matches a/*\\/b */\n"},
           {"x */\n*/", false, "/**\n * x *\\/\n * *\\/\n */\n"},
       }) {
    Printer p;
    p.doc(c.doc, c.indented);
    EXPECT_EQ(p.out, c.printed) << (c.doc ? *c.doc : "<none>");
  }
}

TEST(PrintItem, EveryKind) {
  // Names go inside braces separated by commas, and the final true turns it into a type-only
  // import.
  EXPECT_EQ(print_item(Item{Item::Import{{"A", "b"}, "m", false}}), "import { A, b } from \"m\"\n");
  EXPECT_EQ(print_item(Item{Item::Import{{"T"}, "m", true}}), "import type { T } from \"m\"\n");
  EXPECT_EQ(print_item(Item{Item::ExportAll{"./x"}}), "export * from \"./x\"\n");
  EXPECT_EQ(print_item(Item{Item::ExportNamespace{"users", "./endpoints/users"}}),
            "export * as users from \"./endpoints/users\"\n");
  EXPECT_EQ(print_item(Item{Item::ExportNamed{{"ApiConfig", "layer"}, "./client"}}),
            "export { ApiConfig, layer } from \"./client\"\n");
  // The final true appends "as const"; the doc is printed above the declaration at no indent.
  EXPECT_EQ(print_item(Item{Item::Const{"r", "Doc.", std::nullopt, object_a1(), true}}),
            "/** Doc. */\nexport const r = {\n  a: 1,\n} as const\n");
  // Parameters print as name: type, and the body goes on the next line one level in; an empty last
  // field means the function is exported under its own name.
  EXPECT_EQ(print_item(Item{Item::Function{"f", {{"a", "A"}, {"b", "B"}}, "R", std::nullopt, std::nullopt,
                                           Expr::raw("x"), ""}}),
            "export const f = (a: A, b: B): R =>\n  x\n");
  // A reserved word is declared under another name and exported under its own.
  EXPECT_EQ(print_item(Item{Item::Function{"delete", {}, "R", std::nullopt, std::nullopt, Expr::raw("x"), "delete$"}}),
            "const delete$ = (): R =>\n  x\nexport { delete$ as delete }\n");
  EXPECT_EQ(print_item(Item{Item::TypeAlias{"T", "A | B", std::nullopt, std::nullopt}}), "export type T = A | B\n");
  // An interface with no fields prints its braces on one line.
  EXPECT_EQ(print_item(Item{Item::Interface{"Name", {}, std::nullopt, std::nullopt}}), "export interface Name {}\n");
  // Every field is readonly; the true flag adds the ? marker, and a key is printed as given, so an
  // already quoted key stays quoted.
  EXPECT_EQ(print_item(Item{Item::Interface{"N",
                                            {InterfaceField{"a", "string", "Doc.", std::nullopt, true},
                                             InterfaceField{"\"b-c\"", "number", std::nullopt, std::nullopt, false}},
                                            std::nullopt,
                                            std::nullopt}}),
            "export interface N {\n  /** Doc. */\n  readonly a?: string\n  readonly \"b-c\": number\n}\n");
  EXPECT_EQ(print_item(Item{Item::Class{"E", std::nullopt, std::nullopt, Expr::raw("Base")}}),
            "export class E extends Base {}\n");
  // A blank item is a lone line break, used to separate declarations.
  EXPECT_EQ(print_item(Item::blank()), "\n");
  EXPECT_EQ(print_item(Item{Item::Raw{"x"}}), "x\n");
  // A raw item ends in exactly one line break: one already at its end is not doubled.
  EXPECT_EQ(print_item(Item{Item::Raw{"x\n"}}), "x\n");
}

TEST(PrintMarks, OffsetsCountTheWholeOutputAndColumnsAreUtf16) {
  Printer p;
  // The header holds a two-byte character, so byte offsets and UTF-16 columns differ from here on;
  // it is 6 bytes long.
  p.out = "// é\n";
  p.item(Item{Item::TypeAlias{"T", "string", std::nullopt, MarkRequest{model::SymbolId("type:1"), MarkKind::Type}}});
  std::vector<ObjectEntry> entries;
  entries.push_back(ObjectEntry{"k", MarkRequest{model::SymbolId("field:2"), MarkKind::FieldKey}, Expr::raw("v")});
  p.item(Item{Item::Const{"C", std::nullopt, std::nullopt,
                          Expr::marked(model::SymbolId("endpoint:3"), MarkKind::Endpoint, Expr::object(std::move(entries))), false}});
  p.out += "/* é */ ";
  // marked_text appends its text and, only when a request is given, records a mark over it; the
  // unmarked call below adds none, hence four marks.
  p.marked_text("N", MarkRequest{model::SymbolId("param:4"), MarkKind::Param});
  p.marked_text("unmarked", std::nullopt);

  ASSERT_EQ(p.marks.size(), 4u);
  // Marks are recorded in the order their text ends: the key inside the
  // marked object comes before the object itself.
  EXPECT_EQ(p.marks[0], (PrintedMark{model::SymbolId("type:1"), MarkKind::Type, 18, 19}));
  EXPECT_EQ(p.out.substr(p.marks[1].start, p.marks[1].end - p.marks[1].start), "k");
  EXPECT_EQ(p.marks[1].kind, MarkKind::FieldKey);
  EXPECT_EQ(p.out.substr(p.marks[2].start, p.marks[2].end - p.marks[2].start), "{\n  k: v,\n}");
  EXPECT_EQ(p.out.substr(p.marks[3].start, p.marks[3].end - p.marks[3].start), "N");

  // finish_marks turns each byte range into file, line and UTF-16 character, zero-based, keeping
  // the printed order rather than sorting by position.
  auto marks = finish_marks("schemas.ts", p.out, p.marks);
  ASSERT_EQ(marks.size(), 4u);
  EXPECT_EQ(marks[0].file, "schemas.ts");
  EXPECT_EQ(marks[0].line, 1u);
  EXPECT_EQ(marks[0].character, 12u);
  EXPECT_EQ(marks[1].line, 3u);
  EXPECT_EQ(marks[1].character, 2u);
  EXPECT_EQ(marks[2].line, 2u);
  // The object starts after the 17 characters of "export const C = "; no "as const" is printed
  // since that flag is false.
  EXPECT_EQ(marks[2].character, 17u);
  // "/* é */ N": the byte column of N is 9, its UTF-16 column 8.
  EXPECT_EQ(marks[3].line, 5u);
  EXPECT_EQ(marks[3].character, 8u);
  EXPECT_EQ(marks[3].symbol, "param:4");
  EXPECT_EQ(marks[3].kind, MarkKind::Param);
}

TEST(Printer, FinishedMarksSitWhereTheLineIndexPutsThem) {
  // ASCII lines, lines with two-, three- and four-byte characters, an empty
  // line, text after the last line break; marks at every offset in order,
  // inside characters too, then one behind the pass.
  const std::string text = "const a = 1\n// \xc3\xa9t\xc3\xa9 \xe2\x82\xac\n\n\xf0\x9f\x98\x80 x\nlast";
  std::vector<PrintedMark> printed;
  const model::SymbolId id("type:1");
  // Offsets run up to and including text.size(), so a mark at the very end is checked as well as
  // marks inside multi-byte characters.
  for (uint32_t at = 0; at <= text.size(); ++at) printed.push_back(PrintedMark{id, MarkKind::Type, at, at});
  // Offset 14 comes after marks at larger offsets, so finish_marks must handle positions that go
  // backwards.
  printed.push_back(PrintedMark{id, MarkKind::Type, 14, 14});
  const std::vector<Mark> marks = finish_marks("f.ts", text, printed);
  const model::LineIndex index(text);
  ASSERT_EQ(marks.size(), printed.size());
  for (size_t i = 0; i < marks.size(); ++i) {
    // LineIndex::line_col_utf16 gives the expected position for each offset, so both conversions
    // must agree everywhere, including inside characters.
    const model::LineCol expected = index.line_col_utf16(printed[i].start, text);
    EXPECT_EQ(marks[i].line, expected.line) << "offset " << printed[i].start;
    EXPECT_EQ(marks[i].character, expected.col) << "offset " << printed[i].start;
  }
}

TEST(MarkKindNames, SpelledAsTheEnumerators) {
  EXPECT_EQ(mark_kind_name(MarkKind::Endpoint), "Endpoint");
  EXPECT_EQ(mark_kind_name(MarkKind::ErrorVariant), "ErrorVariant");
  EXPECT_EQ(mark_kind_name(MarkKind::FieldKey), "FieldKey");
  // Param's numeric value is pinned too, so reordering the enumerators makes this fail.
  EXPECT_EQ(static_cast<int>(MarkKind::Param), 7);
}

}  // namespace
}  // namespace vantrel::engine::gen
