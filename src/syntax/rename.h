// Rename rules and the case conversions behind serde's `rename_all`. The same
// word splitting names endpoint modules and checks renames in the language
// server, so every wire name follows one set of rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "model/ir.h"
#include "syntax/syn_error.h"

namespace vantrel::syntax {

/// serde's `rename_all` rules; the contract records them too.
using RenameRule = model::RenameRule;

/// The rules for writing and for reading, which serde lets differ
/// (`rename_all(serialize = "...", deserialize = "...")`).
struct RenameRules {
  std::optional<RenameRule> serialize;
  std::optional<RenameRule> deserialize;

  bool operator==(const RenameRules&) const = default;
};

using model::rename_rule_name;

/// The rule named exactly `text`; otherwise an error on `at` (the string
/// literal that held the name). This is `RenameRule::parse`.
base::Result<RenameRule, SynError> parse_rename_rule(std::string_view text, Range at);

/// Finishes `word` into `words`: an empty word is dropped; otherwise its first
/// character becomes an ASCII capital and the rest ASCII lower case.
void push_word(std::vector<std::string>& words, std::string_view word);

/// The capitalised words of `text`: split at "-" and "_" (both dropped) and
/// before every ASCII capital letter.
std::vector<std::string> split_words(std::string_view text);

/// camelCase: the first word lower-cased, the others as split.
std::string to_camel_case(std::string_view text);

/// snake_case: the words joined with "_", all lower case.
std::string to_snake_case(std::string_view text);

/// `text` under `rule`; without a rule, `text` unchanged. These word-splitting
/// conversions name things on the TypeScript side (endpoint modules, client
/// functions); wire names follow serde's own conversions below.
std::string apply_rename_rule(std::string_view text, std::optional<RenameRule> rule);

/// The wire name serde gives the field `field` under `rule` (without a rule,
/// `field` unchanged). serde assumes a snake_case field and converts it
/// character by character: snake_case and lowercase keep it,
/// SCREAMING_SNAKE_CASE and UPPERCASE only upper-case it, kebab-case only
/// replaces "_" with "-" (SCREAMING-KEBAB-CASE upper-cases too), PascalCase drops
/// each "_" and upper-cases the character after it (and the first), and
/// camelCase is PascalCase with the first character lower-cased.
std::string serde_field_name(std::string_view field, std::optional<RenameRule> rule);

/// The wire name serde gives the variant `variant` under `rule` (without a
/// rule, `variant` unchanged). serde assumes a PascalCase variant: PascalCase
/// keeps it, lowercase and UPPERCASE change the case of every ASCII letter,
/// camelCase lower-cases its first character, snake_case puts "_"
/// before every capital after the first and lower-cases the capitals (existing
/// underscores stay), kebab-case is snake_case with "_" replaced by "-", and
/// SCREAMING_SNAKE_CASE is snake_case upper-cased (SCREAMING-KEBAB-CASE
/// then replaces "_" with "-").
std::string serde_variant_name(std::string_view variant, std::optional<RenameRule> rule);

/// The Rust name of a field that serde writes as `wire` under `rule`: `wire`
/// itself without a rule, else the snake_case name that `rule` turns back
/// into `wire`; nothing when there is none (`fullNAME` under camelCase).
std::optional<std::string> serde_field_rust_name(std::string_view wire, std::optional<RenameRule> rule);

/// The Rust name of a variant that serde writes as `wire` under `rule`:
/// `wire` itself without a rule, else the PascalCase name that `rule` turns
/// back into `wire`; nothing when there is none.
std::optional<std::string> serde_variant_rust_name(std::string_view wire, std::optional<RenameRule> rule);

}  // namespace vantrel::syntax
