// What the scanner records for small app sources: which generated names are
// mentioned where, and which mentions count as uses; and the walk's rule for
// each child of a node.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/usage/child_rule.h"
#include "engine/usage/scanner.h"
#include "usage_fixture.h"

namespace vantrel::engine::usage {

// This sits in the usage namespace so that argument-dependent lookup finds it, and gtest failures
// print each ref as file, byte span, strength, kind number and symbol.
void PrintTo(const UsageRef& ref, std::ostream* os) {
  *os << "{" << ref.file << " " << ref.start << ".." << ref.end << (ref.weak ? " weak " : " strong ")
      << static_cast<int>(ref.kind) << " " << ref.symbol << "}";
}

namespace {

using testing::acme_contract;
using testing::acme_id;

/// An expected mention: the item's name, the kind of name, whether it is
/// weak, and where: the `occurrence`-th (0-based) appearance of `at` in the
/// source.
struct Want {
  std::string item;
  UsageKind kind;
  bool weak;
  // The exact source text of the mention; its length sets the expected end offset, so string tags
  // include their quotes.
  std::string at;
  // Counts every appearance of `at` in the source, the import line included; the default 0 picks
  // the first.
  int occurrence = 0;
};

// Declared ahead of Case's definition so gtest's printer lookup sees it for the parameter type.
struct Case;
void PrintTo(const Case& c, std::ostream* os);

struct Case {
  std::string name;
  // The extension decides the grammar (see ChosenByExtension), so the ".tsx" and ".js" cases
  // exercise JSX parsing.
  std::string path;
  std::string source;
  std::vector<Want> refs;
  std::vector<std::string> used;  ///< strongly used endpoints, by function name
};

// Only the name is printed, which keeps failure output for a parameter short.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// One-letter aliases keep each expected-ref row of the case table on a single line.
constexpr auto EF = UsageKind::EndpointFunction;
constexpr auto RC = UsageKind::RouteConstant;
constexpr auto TN = UsageKind::TypeName;
constexpr auto EN = UsageKind::ErrorName;
constexpr auto EC = UsageKind::ErrorClass;
constexpr auto ET = UsageKind::ErrorTag;
// These feed UsageRef::weak directly, so kWeak must be true.
constexpr bool kWeak = true;
constexpr bool kStrong = false;

// Each further search restarts one byte past the previous hit, so occurrence n is the (n+1)-th
// match. In kUsers + "getUser({ id: 1 });\n", occurrence 0 is the import and occurrence 1 is the
// call. A missing needle fails the test through the EXPECT.
uint32_t nth(const std::string& text, const std::string& needle, int occurrence) {
  size_t at = text.find(needle);
  for (int i = 0; i < occurrence && at != std::string::npos; ++i) at = text.find(needle, at + 1);
  EXPECT_NE(at, std::string::npos) << "`" << needle << "` #" << occurrence << " not in the source";
  return static_cast<uint32_t>(at);
}

// Expected refs come out in the order the case lists its wants, so each case must list them in the
// scanner's discovery order.
std::vector<UsageRef> expected_refs(const Case& c) {
  std::vector<UsageRef> out;
  for (const Want& w : c.refs) {
    const uint32_t start = nth(c.source, w.at, w.occurrence);
    // The expected end is start plus the needle's length. For `{"NotFound", ET, kStrong,
    // "\"NotFound\""}` the span therefore covers the quoted string, quotes included.
    out.push_back(UsageRef{acme_id(w.item), c.path, start, start + static_cast<uint32_t>(w.at.size()), w.weak,
                           w.kind});
  }
  return out;
}

// Any source that begins with this line has its import of getUser as occurrence 0.
const std::string kUsers = "import { getUser } from \"@acme/api/endpoints/users\";\n";

// The `used` list holds only endpoints that some strong ref names. The import alone in
// ImportAloneIsWeak leaves it empty, and the call in CallMakesItUsed adds getUser. A strong route
// constant counts for its endpoint too (RouteConstantCountsAnywhere), while strong error tags
// never add anything.
std::vector<Case> scanner_cases() {
  // Each case name becomes the gtest parameter suffix, so it must be unique and made of letters
  // and digits only.
  return {
      {"ImportAloneIsWeak", "a.ts", kUsers, {{"getUser", EF, kWeak, "getUser"}}, {}},
      {"CallMakesItUsed",
       "a.ts",
       kUsers + "getUser({ id: 1 });\n",
       {{"getUser", EF, kWeak, "getUser"}, {"getUser", EF, kStrong, "getUser", 1}},
       {"getUser"}},
      {"AliasedImportIsUsedUnderItsLocalName",
       "a.ts",
       "import { getUser as fetchUser } from \"@acme/api/endpoints/users\";\nfetchUser(args);\ngetUser(1);\n",
       {{"getUser", EF, kWeak, "getUser"}, {"getUser", EF, kStrong, "fetchUser", 1}},
       {"getUser"}},
      {"ModuleNamespaceMember",
       "a.ts",
       "import * as users from \"@acme/api/endpoints/users\";\nusers.getUser(x);\nusers.createOrder(x);\n",
       {{"getUser", EF, kStrong, "getUser"}},
       {"getUser"}},
      {"RouteConstantCountsAnywhere",
       "a.ts",
       "import { getUserRoute } from \"@acme/api/endpoints/users\";\ngetUserRoute.path;\n",
       {{"getUser", RC, kWeak, "getUserRoute"}, {"getUser", RC, kStrong, "getUserRoute", 1}},
       {"getUser"}},
      {"CatchTagNeedsNoImport",
       "a.ts",
       "const p = eff.pipe(Effect.catchTag(\"NotFound\", h), catchTag(\"Gone\", h));\n",
       {{"NotFound", ET, kStrong, "\"NotFound\""}},
       {}},
      {"CatchTagsKeys",
       "a.ts",
       "Effect.catchTags({ NotFound: h, \"Conflict\": g, ...rest, [k]: f, 7: z });\n"
       "Stream.catchTags({ Conflict() {} });\nmyCatchTags({ NotFound: h });\n",
       {{"NotFound", ET, kStrong, "NotFound"},
        {"Conflict", ET, kStrong, "\"Conflict\""},
        {"Conflict", ET, kStrong, "Conflict", 1}},
       {}},
      {"CatchTagStringIsUnescaped",
       "a.ts",
       "Effect.catchTag('Not\\u0046ound', h);\nEffect.catchTag(`NotFound`, h);\n",
       {{"NotFound", ET, kStrong, "'Not\\u0046ound'"}},
       {}},
      {"OtherSpecifiersAreIgnored",
       "a.ts",
       "import { getUser } from \"@acme/api/client\";\n"
       "import { getUser as g2 } from \"@acme/api/endpoints/unknown\";\n"
       "import { getUser as g3 } from \"@acme/API/endpoints/users\";\n"
       "import { getUser as g4 } from \"./endpoints/users\";\n"
       "export * from \"@acme/api\";\n"
       "export * as all from \"@acme/api/endpoints/users\";\n"
       "getUser(1); g2(2); g3(3); g4(4);\n",
       {},
       {}},
      {"TypeOnlyImportIsAnImport",
       "a.ts",
       "import type { User } from \"@acme/api/schemas\";\nconst u: User = load();\n",
       {{"User", TN, kWeak, "User"}, {"User", TN, kWeak, "User", 1}},
       {}},
      {"ScopesOfTheSubpaths",
       "a.ts",
       "import { User as U1, UserError as E1, getUser as G1 } from \"@acme/api/schemas\";\n"
       "import { UserError, NotFound, User as U2 } from \"@acme/api/errors\";\n"
       "import { Order, Conflict, createOrder } from \"@acme/api\";\n",
       {{"User", TN, kWeak, "User"},
        {"UserError", EN, kWeak, "UserError", 1},
        {"NotFound", EC, kWeak, "NotFound"},
        {"Order", TN, kWeak, "Order"},
        {"Conflict", EC, kWeak, "Conflict"},
        {"createOrder", EF, kWeak, "createOrder"}},
       {}},
      {"RootReexportsModules",
       "a.ts",
       "import { users } from \"@acme/api\";\nusers.getUser(1);\n",
       {{"getUser", EF, kStrong, "getUser"}},
       {"getUser"}},
      {"RootNamespace",
       "a.ts",
       "import * as api from \"@acme/api\";\napi.users.listUsers({});\nawait api.createOrder(o);\napi.orders.getUser(1);\n",
       {{"listUsers", EF, kStrong, "listUsers"}, {"createOrder", EF, kStrong, "createOrder"}},
       {"createOrder", "listUsers"}},
      {"WeakAndStrongPositions",
       "a.ts",
       "import { getUser } from \"@acme/api\";\n"
       "getUser;\n"                               // 1 weak: bare statement
       "x = getUser;\n"                           // 2 weak: assignment at statement level
       "const f = getUser;\n"                     // 3 strong: declarator
       "pipe(x, getUser);\n"                      // 4 strong: call argument
       "new Foo(getUser);\n"                      // 5 strong: new
       "function g() { return getUser; }\n"       // 6 strong: return
       "function* h() { yield getUser; }\n"       // 7 strong: yield
       "let t: typeof getUser;\n"                 // 8 weak: inside a type
       "call<typeof getUser>();\n"                // 9 weak: type argument of a call
       "for (let i = getUser; ;) {}\n"            // 10 strong: for initializer
       "export default getUser;\n"                // 11 weak
       "const o = { getUser };\n",                // 12 strong: shorthand in a declarator
       {{"getUser", EF, kWeak, "getUser"},
        {"getUser", EF, kWeak, "getUser", 1},
        {"getUser", EF, kWeak, "getUser", 2},
        {"getUser", EF, kStrong, "getUser", 3},
        {"getUser", EF, kStrong, "getUser", 4},
        {"getUser", EF, kStrong, "getUser", 5},
        {"getUser", EF, kStrong, "getUser", 6},
        {"getUser", EF, kStrong, "getUser", 7},
        {"getUser", EF, kWeak, "getUser", 8},
        {"getUser", EF, kWeak, "getUser", 9},
        {"getUser", EF, kStrong, "getUser", 10},
        {"getUser", EF, kWeak, "getUser", 11},
        {"getUser", EF, kStrong, "getUser", 12}},
       {"getUser"}},
      {"DeclaredNamesAreNotMentions",
       "a.ts",
       "import { getUser, User } from \"@acme/api\";\n"
       "function f(getUser: User, { getUser: [getUser] } = {}) { getUser(1); }\n"
       "const { getUser: x = getUser } = o;\n"
       "class User {}\ninterface User {}\ntype T<User> = 1;\n"
       "try {} catch (getUser) {}\nfor (const getUser of xs) {}\nconst k = (getUser) => 1;\n",
       {{"getUser", EF, kWeak, "getUser"},
        {"User", TN, kWeak, "User", 1},
        {"User", TN, kWeak, "User", 3},
        {"getUser", EF, kStrong, "getUser", 4},
        {"getUser", EF, kStrong, "getUser", 6}},
       {"getUser"}},
      {"ShadowingLocalIsStillTheImport",
       "a.ts",
       kUsers + "function f() { const getUser = () => 1; return getUser(); }\n",
       {{"getUser", EF, kWeak, "getUser"}, {"getUser", EF, kStrong, "getUser", 2}},
       {"getUser"}},
      {"ReexportIsWeakAndBindsNothing",
       "a.ts",
       "export { getUser as fetchIt, \"listUsers\" as l, nope } from \"@acme/api/endpoints/users\";\nfetchIt(1);\n",
       {{"getUser", EF, kWeak, "getUser"}, {"listUsers", EF, kWeak, "\"listUsers\""}},
       {}},
      {"LocalExportIsWeak",
       "a.ts",
       kUsers + "export { getUser as g };\n",
       {{"getUser", EF, kWeak, "getUser"}, {"getUser", EF, kWeak, "getUser", 1}},
       {}},
      {"ErrorClassConstructedAndTested",
       "a.ts",
       "import { NotFound } from \"@acme/api/errors\";\nconst e = new NotFound({});\nif (e instanceof NotFound) {}\n",
       {{"NotFound", EC, kWeak, "NotFound"},
        {"NotFound", EC, kStrong, "NotFound", 1},
        {"NotFound", EC, kWeak, "NotFound", 2}},
       {}},
      {"QualifiedTypeNames",
       "a.ts",
       "import * as api from \"@acme/api\";\nimport * as errs from \"@acme/api/errors\";\n"
       "let u: api.User; let e: errs.UserError; let z: api.users.getUserRoute;\n",
       {{"User", TN, kWeak, "User"}, {"UserError", EN, kWeak, "UserError"}, {"getUser", RC, kStrong, "getUserRoute"}},
       {"getUser"}},
      {"TsxCallInJsx",
       "App.tsx",
       kUsers + "export const App = () => <Button onClick={() => getUser({ id: 1 })}>{x as number}</Button>;\n",
       {{"getUser", EF, kWeak, "getUser"}, {"getUser", EF, kStrong, "getUser", 1}},
       {"getUser"}},
      {"JavaScriptWithJsxAndComparisons",
       "app.js",
       kUsers + "if (a < b && c > d) { getUser(1); }\nconst el = <div>{getUser}</div>;\n",
       {{"getUser", EF, kWeak, "getUser"},
        {"getUser", EF, kStrong, "getUser", 1},
        {"getUser", EF, kStrong, "getUser", 2}},
       {"getUser"}},
      {"SyntaxErrorKeepsWhatParses",
       "a.ts",
       kUsers + "getUser({ id: 1 });\nconst = ;\nlistUsers(\n",
       {{"getUser", EF, kWeak, "getUser"}, {"getUser", EF, kStrong, "getUser", 1}},
       {"getUser"}},
  };
}

// Value-parameterized over scanner_cases(), with one test per Case.
class ScannerCases : public ::testing::TestWithParam<Case> {};

TEST_P(ScannerCases, RecordsTheExpectedMentions) {
  const Case& c = GetParam();
  // Each case is scanned as a lone file under the fixture contract, so only that file's own
  // imports bind names.
  const UsageIndex index = scan_files(acme_contract(), {{c.path, c.source}});
  EXPECT_EQ(index.refs(), expected_refs(c));
  // Function names are mapped to contract ids through acme_id; a name it does not know becomes
  // "?name" and cannot match.
  std::set<std::string> used;
  for (const std::string& name : c.used) used.insert(acme_id(name));
  EXPECT_EQ(index.strongly_used_endpoints(), used);
}

// The lambda names each instantiated test after the case, so a failure reads as
// Usage/ScannerCases.RecordsTheExpectedMentions/<name>.
INSTANTIATE_TEST_SUITE_P(Usage, ScannerCases, ::testing::ValuesIn(scanner_cases()),
                         [](const auto& info) { return info.param.name; });

// b.ts calls getUser with no import of its own and gets no ref, even though a.ts imported it
// earlier. c.ts gives a weak import followed by a strong call, for three refs in all.
TEST(Scanner, BindingsStayInTheirFile) {
  const UsageIndex index = scan_files(
      acme_contract(), {{"a.ts", kUsers}, {"b.ts", "getUser(1);\n"}, {"c.ts", kUsers + "getUser(2);\n"}});
  ASSERT_EQ(index.refs().size(), 3u);
  EXPECT_EQ(index.refs()[0].file, "a.ts");
  EXPECT_EQ(index.refs()[1].file, "c.ts");
  EXPECT_EQ(index.refs()[2].file, "c.ts");
  EXPECT_FALSE(index.refs()[2].weak);
}

// The import's weak ref comes first even though it follows the call in the text, and the call
// before the import still binds and counts as strong.
TEST(Scanner, ImportsComeBeforeTheBodyInDiscoveryOrder) {
  const std::string source = "getUser(1);\nimport { getUser } from \"@acme/api\";\n";
  const UsageIndex index = scan_files(acme_contract(), {{"a.ts", source}});
  ASSERT_EQ(index.refs().size(), 2u);
  EXPECT_TRUE(index.refs()[0].weak);
  // find starting at 1 skips the call at offset 0 and lands on the name inside the import.
  EXPECT_EQ(index.refs()[0].start, source.find("getUser", 1));
  EXPECT_FALSE(index.refs()[1].weak);
  EXPECT_EQ(index.refs()[1].start, 0u);
}

TEST(Scanner, HopelessInputContributesNothingAndNeverFails) {
  std::string binary;
  // Because 37 and 256 share no factor, i * 37 % 256 runs through all 256 byte values; 4096 bytes
  // repeat that cycle 16 times.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37) % 256);
  // An empty file and a lone "<<<" in TSX are also expected to produce no refs and no failure.
  const UsageIndex index = scan_files(acme_contract(), {{"bin.ts", binary}, {"empty.ts", ""}, {"x.tsx", "<<<"}});
  EXPECT_TRUE(index.refs().empty());
}

TEST(Scanner, DeepNestingDoesNotExhaustTheStack) {
  // Each of the three sources nests 50000 levels deep: parentheses, array brackets, and a chain of
  // member calls.
  constexpr int kDepth = 50000;
  // The call sits in a declarator's initializer, so after the weak import the deep mention is
  // expected to be strong.
  std::string parens = kUsers + "const a = " + std::string(kDepth, '(') + "getUser(1)" + std::string(kDepth, ')') + ";\n";
  // The nested arrays are assigned at statement level, which WeakAndStrongPositions treats as
  // weak, so both a.ts refs are weak.
  std::string arrays = kUsers + "x = " + std::string(kDepth, '[') + "getUser" + std::string(kDepth, ']') + ";\n";
  std::string calls = kUsers + "getUser";
  // Each ".pipe(f)" wraps the previous expression, so getUser ends up as the innermost object of a
  // 50000-call chain.
  for (int i = 0; i < kDepth; ++i) calls += ".pipe(f)";
  calls += ";\n";
  const UsageIndex index =
      scan_files(acme_contract(), {{"p.ts", parens}, {"a.ts", arrays}, {"c.ts", calls}});
  std::vector<std::pair<std::string, bool>> seen;
  for (const UsageRef& ref : index.refs()) seen.emplace_back(ref.file, ref.weak);
  // The expected pairs are, per file, the weak import first and then the deep mention; the files
  // follow the order they were given.
  EXPECT_THAT(seen, ::testing::ElementsAre(std::pair{"p.ts", true}, std::pair{"p.ts", false},
                                           std::pair{"a.ts", true}, std::pair{"a.ts", true},
                                           std::pair{"c.ts", true}, std::pair{"c.ts", false}));
}

// scan_with_table appends to an existing index, and one SymbolTable built from the contract serves
// both files.
TEST(Scanner, ScanWithTableAddsToAnIndex) {
  const SymbolTable table(acme_contract());
  UsageIndex index;
  scan_with_table(table, "a.ts", kUsers, index);
  scan_with_table(table, "b.ts", kUsers + "getUser(1);\n", index);
  ASSERT_EQ(index.refs().size(), 3u);
  // refs_for filters by symbol id; all three refs are to getUser, two weak imports and one strong
  // call.
  EXPECT_EQ(index.refs_for(acme_id("getUser")).size(), 3u);
  EXPECT_EQ(index.strongly_used_endpoints(), std::set<std::string>{acme_id("getUser")});
}

// Only the extension of the last path component counts. "dir.tsx/a" and "Makefile" get the
// TypeScript grammar, while ".js", ".mjs" and ".cjs" get the TSX grammar along with ".tsx" and
// ".jsx".
TEST(Grammar, ChosenByExtension) {
  struct Row {
    const char* path;
    bool tsx;
  };
  for (const Row& row : {Row{"a.ts", false}, Row{"a.mts", false}, Row{"a.d.ts", false}, Row{"Makefile", false},
                         Row{"dir.tsx/a", false}, Row{"a.tsx", true}, Row{"a.jsx", true}, Row{"a.js", true},
                         Row{"a.mjs", true}, Row{"src/a.cjs", true}}) {
    // The comparison is by address, so each grammar accessor must return the same object on every
    // call.
    EXPECT_EQ(&grammar_for_path(row.path), row.tsx ? &tsx_grammar() : &typescript_grammar()) << row.path;
  }
}

TEST(Grammar, TsxGrammarReadsJavaScript) {
  // JavaScript that holds JSX, generic-looking comparisons and regexes
  // parses cleanly with the grammar chosen for ".js".
  const std::string js =
      "import React from 'react';\n"
      "export function App(props) {\n"
      "  if (a < b && c > d) { return null; }\n"
      "  const re = /<div>/g;\n"
      "  return <div className=\"x\">{props.items.map((i) => <span key={i}>{i}</span>)}</div>;\n"
      "}\n";
  // One tree-sitter parser is reused for both parses; parse_text receives the grammar explicitly
  // each time.
  ParserPtr parser(ts_parser_new());
  TreePtr tree = parse_text(parser.get(), grammar_for_path("app.js"), js);
  ASSERT_NE(tree, nullptr);
  EXPECT_FALSE(ts_node_has_error(ts_tree_root_node(tree.get())));
  tree = parse_text(parser.get(), grammar_for_path("app.ts"), js);
  ASSERT_NE(tree, nullptr);
  // The same JavaScript parsed with the TypeScript grammar must contain an error node, which shows
  // the ".js" result is not a grammar that accepts everything.
  EXPECT_TRUE(ts_node_has_error(ts_tree_root_node(tree.get()))) << "the TypeScript grammar reads no JSX";
}

// child_mode receives the parent node's kind, the parent's name mode, a flag, the child's field
// and the child's kind. It returns the child's mode, or nullopt to skip the child and everything
// under it. In the rows, the flag is true only for for-in/of loops whose left side is a
// declaration.
TEST(ChildRule, SkipsOrGivesEachChildItsMode) {
  using K = NodeKind;
  using F = FieldKind;
  constexpr NameMode R = NameMode::Refer;
  constexpr NameMode D = NameMode::Declare;
  // An empty optional is the expected result for a child that is skipped.
  constexpr std::optional<NameMode> kSkip;
  struct Row {
    const char* example;  ///< the child in TypeScript
    ChildPlace place;
    std::optional<NameMode> want;
  };
  // Each example marks the child being classified with «», and the place describes that child.
  const Row rows[] = {
      // Declarations: their own name is no mention; the rest refers.
      {"function «f»() {}", {K::NamedDeclaration, R, false, F::Name, K::Identifier}, kSkip},
      {"class C «extends B» {}", {K::NamedDeclaration, R, false, F::Other, K::Other}, R},
      {"«x» => x", {K::ArrowFunction, R, false, F::Parameter, K::Identifier}, kSkip},
      {"x => «x»", {K::ArrowFunction, R, false, F::Other, K::Identifier}, R},
      {"const «x» = 1", {K::VariableDeclarator, R, false, F::Name, K::Identifier}, D},
      {"const x = «y»", {K::VariableDeclarator, R, false, F::Other, K::Identifier}, R},
      {"(«x»: T) => 0", {K::Parameter, R, false, F::Pattern, K::Identifier}, D},
      {"a parameter's `name` field", {K::Parameter, R, false, F::Name, K::Identifier}, D},
      {"(x: «T») => 0", {K::Parameter, R, false, F::Other, K::Other}, R},
      {"catch («e») {}", {K::CatchClause, R, false, F::Parameter, K::Identifier}, D},
      {"catch (e) «{}»", {K::CatchClause, R, false, F::Other, K::Other}, R},
      // for-in/of: only a declared left side declares.
      {"for (const «x» of xs)", {K::ForIn, R, true, F::Left, K::Identifier}, D},
      {"for («x» of xs)", {K::ForIn, R, false, F::Left, K::Identifier}, R},
      {"for (const x of «xs»)", {K::ForIn, R, true, F::Right, K::Identifier}, R},
      // Destructuring in a declaration.
      {"const { a = «b» } = o", {K::DefaultPattern, D, false, F::Right, K::Identifier}, R},
      {"const { «a» = b } = o", {K::DefaultPattern, D, false, F::Left, K::Other}, D},
      {"const { «k»: v } = o", {K::PairPattern, D, false, F::Key, K::PropertyIdentifier}, kSkip},
      {"const { «[k]»: v } = o", {K::PairPattern, D, false, F::Key, K::ComputedPropertyName}, R},
      {"const { k: «v» } = o", {K::PairPattern, D, false, F::Other, K::Identifier}, D},
      {"const [«a»] = xs", {K::Other, D, false, F::Other, K::Identifier}, D},
      {"const [«[k]»] = xs", {K::Other, D, false, F::Other, K::ComputedPropertyName}, R},
      // Property names are no variables.
      {"export { x as «y» }", {K::ExportSpecifier, R, false, F::Alias, K::Identifier}, kSkip},
      {"export { «x» as y }", {K::ExportSpecifier, R, false, F::Name, K::Identifier}, R},
      {"o.«p»", {K::MemberExpression, R, false, F::Property, K::PropertyIdentifier}, kSkip},
      {"«o».p", {K::MemberExpression, R, false, F::Other, K::Identifier}, R},
      {"namespace a.«b» {}", {K::NestedIdentifier, R, false, F::Property, K::PropertyIdentifier}, kSkip},
      {"let x: ns.«T»", {K::NestedTypeIdentifier, R, false, F::Name, K::TypeIdentifier}, kSkip},
      {"let x: «ns».T", {K::NestedTypeIdentifier, R, false, F::Other, K::Identifier}, R},
      // Anything else passes its mode on.
      {"f(«x»)", {K::Other, R, false, F::Other, K::Identifier}, R},
      {"{ «[k]»: v }", {K::Other, R, false, F::Key, K::ComputedPropertyName}, R},
  };
  // The example text is streamed into each failure so a broken row can be found.
  for (const Row& row : rows) EXPECT_EQ(child_mode(row.place), row.want) << row.example;
}

// Both grammars must map their own field ids back to the same FieldKind values; the object field,
// id 0 and the largest id fall to Other.
TEST(Grammar, FieldKindsOfBothGrammars) {
  for (const TsGrammar* grammar : {&typescript_grammar(), &tsx_grammar()}) {
    struct Row {
      TSFieldId id;
      FieldKind want;
    };
    for (const Row& row : {Row{grammar->f_name, FieldKind::Name}, Row{grammar->f_parameter, FieldKind::Parameter},
                           Row{grammar->f_pattern, FieldKind::Pattern}, Row{grammar->f_left, FieldKind::Left},
                           Row{grammar->f_right, FieldKind::Right}, Row{grammar->f_key, FieldKind::Key},
                           Row{grammar->f_alias, FieldKind::Alias}, Row{grammar->f_property, FieldKind::Property},
                           Row{grammar->f_object, FieldKind::Other}, Row{0, FieldKind::Other},
                           Row{std::numeric_limits<TSFieldId>::max(), FieldKind::Other}}) {
      // The grammar has every field the rule asks for.
      if (row.want != FieldKind::Other) {
        // In tree-sitter, field id 0 means "no field", so a zero here would mean the grammar lacks
        // a field that child_mode relies on.
        EXPECT_NE(row.id, 0);
      }
      // Unknown ids, including the type's maximum, must map to Other.
      EXPECT_EQ(grammar->field_kind(row.id), row.want) << row.id;
    }
  }
}

}  // namespace
}  // namespace vantrel::engine::usage
