// Word splitting, case conversion and rule names behind `rename_all`.
#include "syntax/rename.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vantrel::syntax {
namespace {

using ::testing::ElementsAreArray;

// A run of capitals splits one letter per word, so "XMLParser" gives X, M, L and Parser and
// "FIRST_NAME" gives nine single letters; '_' and '-' only separate, so "-_-" gives no words, and
// a digit stays in the word it follows, as in "V2".
TEST(SplitWords, CapitalisesEveryWordAndSplitsCapitalRuns) {
  struct Case {
    std::string_view text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"XMLParser", {"X", "M", "L", "Parser"}},
      {"user_id", {"User", "Id"}},
      {"userID", {"User", "I", "D"}},
      {"v2Name", {"V2", "Name"}},
      {"__a--b", {"A", "B"}},
      {"", {}},
      {"-_-", {}},
      {"FIRST_NAME", {"F", "I", "R", "S", "T", "N", "A", "M", "E"}},
      {"kebab-case-name", {"Kebab", "Case", "Name"}},
      {"ünïcode_wörd", {"ünïcode", "Wörd"}},  // non-ASCII letters keep their case
      {"éA", {"é", "A"}},
  };
  // Streaming the input after the check makes a failing case report which text it was.
  for (const Case& c : cases) {
    EXPECT_THAT(split_words(c.text), ElementsAreArray(c.words)) << c.text;
  }
}

// push_word raises the first character and lowers the rest, which changes only ASCII letters, then
// appends the result.
TEST(PushWord, DropsEmptyWordsAndNormalisesCase) {
  std::vector<std::string> words;
  // An empty word is dropped, so four calls leave three entries.
  push_word(words, "");
  push_word(words, "hELLO");
  push_word(words, "9lives");
  // The leading é is left as it is while "COLE" is lowered, giving "école".
  push_word(words, "éCOLE");
  EXPECT_THAT(words, ElementsAreArray({"Hello", "9lives", "école"}));
}

// The results match joining split_words output in each rule's style: camelCase lowers only the
// first word, so "XMLParser" (X, M, L, Parser) becomes "xMLParser", and snake_case gives
// "x_m_l_parser".
TEST(ApplyRenameRule, FollowsEachRule) {
  struct Case {
    std::optional<RenameRule> rule;
    std::string_view text;
    std::string_view expected;
  };
  const Case cases[] = {
      {RenameRule::CamelCase, "first_name", "firstName"},
      {RenameRule::CamelCase, "XMLParser", "xMLParser"},
      {RenameRule::CamelCase, "userID", "userID"},
      {RenameRule::CamelCase, "", ""},
      {RenameRule::CamelCase, "__leading__trailing__", "leadingTrailing"},
      {RenameRule::PascalCase, "first_name", "FirstName"},
      {RenameRule::PascalCase, "xml", "Xml"},
      {RenameRule::SnakeCase, "XMLParser", "x_m_l_parser"},
      {RenameRule::SnakeCase, "firstName", "first_name"},
      {RenameRule::SnakeCase, "a--b", "a_b"},
      {RenameRule::KebabCase, "UserName", "user-name"},
      {RenameRule::KebabCase, "user__name", "user-name"},
      {RenameRule::ScreamingSnakeCase, "userName", "USER_NAME"},
      {RenameRule::ScreamingSnakeCase, "v2", "V2"},
      {std::nullopt, "any_Name-kept", "any_Name-kept"},
  };
  for (const Case& c : cases) {
    // rename_rule_name gives the rule's serde spelling for the failure message; "none" marks the
    // case without a rule, whose text must come back unchanged.
    EXPECT_EQ(apply_rename_rule(c.text, c.rule), c.expected)
        << (c.rule ? rename_rule_name(*c.rule) : "none") << " of " << c.text;
  }
  // The two free helpers are checked directly too; "HTTPStatus" splits into H, T, T, P and Status,
  // hence "h_t_t_p_status".
  EXPECT_EQ(to_camel_case("user-profiles"), "userProfiles");
  EXPECT_EQ(to_snake_case("HTTPStatus"), "h_t_t_p_status");
}

// Shared by the serde naming tests below; a nullopt rule stands for no rename_all, under which the
// text must pass through unchanged.
struct RuleCase {
  std::optional<RenameRule> rule;
  std::string_view text;
  std::string_view expected;
};

// Expected names are what serde 1.0 writes for the same field or variant
// under the same rule.
TEST(SerdeFieldName, ConvertsCharacterByCharacterFromSnakeCase) {
  // Unlike apply_rename_rule, serde_field_name never re-splits words: it takes the name as
  // snake_case and edits it character by character, so SnakeCase leaves "userName" alone,
  // ScreamingSnakeCase only raises letters ("USERNAME"), KebabCase swaps each '_' for '-'
  // including a trailing one, and CamelCase drops each '_' and raises the letter after it, giving
  // "aB" from "__a__b".
  const RuleCase cases[] = {
      {RenameRule::SnakeCase, "userName", "userName"},
      {RenameRule::SnakeCase, "__a__b", "__a__b"},
      {RenameRule::ScreamingSnakeCase, "userName", "USERNAME"},
      {RenameRule::ScreamingSnakeCase, "_private", "_PRIVATE"},
      {RenameRule::ScreamingSnakeCase, "a_b_", "A_B_"},
      {RenameRule::KebabCase, "a_b_", "a-b-"},
      {RenameRule::KebabCase, "XMLParser", "XMLParser"},
      {RenameRule::CamelCase, "first_name", "firstName"},
      {RenameRule::CamelCase, "userName", "userName"},
      {RenameRule::CamelCase, "__a__b", "aB"},
      {RenameRule::PascalCase, "first_name", "FirstName"},
      {RenameRule::PascalCase, "a_1", "A1"},
      {RenameRule::LowerCase, "userName", "userName"},
      {RenameRule::UpperCase, "user_name", "USER_NAME"},
      {RenameRule::ScreamingKebabCase, "user_name_", "USER-NAME-"},
      {RenameRule::CamelCase, "", ""},
      {std::nullopt, "any_Name", "any_Name"},
  };
  for (const RuleCase& c : cases) {
    EXPECT_EQ(serde_field_name(c.text, c.rule), c.expected)
        << (c.rule ? rename_rule_name(*c.rule) : "none") << " of " << c.text;
  }
}

// serde_variant_name takes the name as PascalCase: snake_case puts '_' before each capital but the
// first and lowers it, keeping any '_' already there, so "Foo_Bar" becomes "foo__bar"; camelCase
// lowers only the first character, and PascalCase returns the name unchanged.
TEST(SerdeVariantName, ConvertsCharacterByCharacterFromPascalCase) {
  const RuleCase cases[] = {
      {RenameRule::PascalCase, "Foo_Bar", "Foo_Bar"},
      {RenameRule::PascalCase, "fooBar", "fooBar"},
      {RenameRule::CamelCase, "Foo_Bar", "foo_Bar"},
      {RenameRule::CamelCase, "FooBar", "fooBar"},
      {RenameRule::SnakeCase, "Foo_Bar", "foo__bar"},
      {RenameRule::SnakeCase, "XMLParser", "x_m_l_parser"},
      {RenameRule::SnakeCase, "NotFound", "not_found"},
      {RenameRule::KebabCase, "Foo_Bar", "foo--bar"},
      {RenameRule::ScreamingSnakeCase, "Foo_Bar", "FOO__BAR"},
      {RenameRule::ScreamingSnakeCase, "V2Name", "V2_NAME"},
      {RenameRule::LowerCase, "XMLParser", "xmlparser"},
      {RenameRule::UpperCase, "V2Name", "V2NAME"},
      {RenameRule::ScreamingKebabCase, "XMLParser", "X-M-L-PARSER"},
      {RenameRule::ScreamingKebabCase, "Foo_Bar", "FOO--BAR"},
      {RenameRule::SnakeCase, "\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9"},  // a leading capital gets no "_"
      {RenameRule::SnakeCase, "A\xC3\x89", "a_\xC3\x89"},  // non-ASCII capitals split but stay
      {RenameRule::CamelCase, "", ""},
      {std::nullopt, "Foo_Bar", "Foo_Bar"},
  };
  for (const RuleCase& c : cases) {
    EXPECT_EQ(serde_variant_name(c.text, c.rule), c.expected)
        << (c.rule ? rename_rule_name(*c.rule) : "none") << " of " << c.text;
  }
}

// The Rust name behind a wire name is the one serde turns back into it, so
// that a rename started on the wire lands on a Rust name that regenerates it.
TEST(SerdeRustName, IsTheNameTheRuleTurnsBackIntoTheWireName) {
  // field and variant hold the Rust names expected for a field and for a variant carrying the wire
  // name, or nullopt when none is expected.
  struct Case {
    std::optional<RenameRule> rule;
    const char* wire;
    std::optional<std::string> field;
    std::optional<std::string> variant;
  };
  const Case cases[] = {
      // One word looks the same on both sides; the rule still decides.
      {RenameRule::CamelCase, "name", "name", "Name"},
      {RenameRule::CamelCase, "fullName", "full_name", "FullName"},
      {RenameRule::CamelCase, "full_name", std::nullopt, std::nullopt},  // camelCase writes no "_"
      {RenameRule::PascalCase, "FullName", "full_name", "FullName"},
      {RenameRule::SnakeCase, "full_name", "full_name", "FullName"},
      {RenameRule::KebabCase, "full-name", "full_name", "FullName"},
      {RenameRule::ScreamingSnakeCase, "FULL_NAME", "full_name", "FullName"},
      {RenameRule::ScreamingKebabCase, "FULL-NAME", "full_name", "FullName"},
      {RenameRule::UpperCase, "NAME", "name", "Name"},
      {RenameRule::LowerCase, "name", "name", "Name"},
      {RenameRule::LowerCase, "Name", std::nullopt, std::nullopt},
      {std::nullopt, "fullName", "fullName", "fullName"},  // without a rule the names are one
  };
  for (const Case& c : cases) {
    const char* rule = c.rule ? rename_rule_name(*c.rule).data() : "none";
    EXPECT_EQ(serde_field_rust_name(c.wire, c.rule), c.field) << rule << " " << c.wire;
    EXPECT_EQ(serde_variant_rust_name(c.wire, c.rule), c.variant) << rule << " " << c.wire;
    // Each Rust name found is run forward through the matching serde_*_name and must give the wire
    // name back exactly; cases expecting no name skip this round trip.
    if (c.field) {
      EXPECT_EQ(serde_field_name(*c.field, c.rule), c.wire);
    }
    if (c.variant) {
      EXPECT_EQ(serde_variant_name(*c.variant, c.rule), c.wire);
    }
  }
}

// parse_rename_rule matches the eight spellings exactly, and rename_rule_name, checked against the
// same table, returns each spelling unchanged.
TEST(ParseRenameRule, AcceptsExactlySerdesEightNames) {
  const std::pair<std::string_view, RenameRule> good[] = {
      {"camelCase", RenameRule::CamelCase},
      {"PascalCase", RenameRule::PascalCase},
      {"snake_case", RenameRule::SnakeCase},
      {"kebab-case", RenameRule::KebabCase},
      {"SCREAMING_SNAKE_CASE", RenameRule::ScreamingSnakeCase},
      {"lowercase", RenameRule::LowerCase},
      {"UPPERCASE", RenameRule::UpperCase},
      {"SCREAMING-KEBAB-CASE", RenameRule::ScreamingKebabCase},
  };
  for (const auto& [text, rule] : good) {
    // The range passed in is what a rejection carries, as the refused cases below check with {10,
    // 22}.
    auto parsed = parse_rename_rule(text, {1, 2});
    ASSERT_TRUE(parsed.ok()) << text;
    EXPECT_EQ(*parsed, rule);
    EXPECT_EQ(rename_rule_name(rule), text);
  }
  // Near misses are refused: wrong letter case, '-' and '_' swapped, a leading space and the empty
  // text, so nothing is trimmed or case-folded before matching.
  for (std::string_view bad : {"Lowercase", "uppercase", "SCREAMING-SNAKE-CASE", "camelcase", " camelCase", ""}) {
    auto parsed = parse_rename_rule(bad, {10, 22});
    ASSERT_FALSE(parsed.ok()) << bad;
    // The message quotes the rejected text between backticks, so the empty text gives an empty
    // pair.
    EXPECT_EQ(parsed.error(), (SynError{"unsupported serde rename_all rule `" + std::string(bad) + "`", {10, 22}}));
  }
}

}  // namespace
}  // namespace vantrel::syntax
