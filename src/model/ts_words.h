// Words that generated TypeScript cannot use as the name of a declaration.
// Generated files are ES modules, so strict mode's reserved words count too.
// Extraction refuses API names that would need one of them; client lowering
// keeps a handler so named working by declaring it under another name and
// exporting it under its own (export names may be any identifier name).
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace vantrel::model {

/// Whether no module may bind `name`: a reserved word of JavaScript in
/// strict mode, or `arguments` and `eval`, which strict mode forbids as
/// binding names.
inline bool is_reserved_ts_word(std::string_view name) {
  static constexpr std::array<std::string_view, 48> kReserved = {
      "arguments", "await",   "break",      "case",      "catch",    "class",     "const",  "continue",
      "debugger",  "default", "delete",     "do",        "else",     "enum",      "eval",   "export",
      "extends",   "false",   "finally",    "for",       "function", "if",        "implements", "import",
      "in",        "instanceof", "interface", "let",     "new",      "null",      "package", "private",
      "protected", "public",  "return",     "static",    "super",    "switch",    "this",   "throw",
      "true",      "try",     "typeof",     "var",       "void",     "while",     "with",   "yield"};
  return std::find(kReserved.begin(), kReserved.end(), name) != kReserved.end();
}

/// Whether `name` is one of TypeScript's own type names, which no interface,
/// class or type alias may take.
inline bool is_ts_type_keyword(std::string_view name) {
  static constexpr std::array<std::string_view, 10> kTypeNames = {
      "any", "bigint", "boolean", "never", "number", "object", "string", "symbol", "undefined", "unknown"};
  return std::find(kTypeNames.begin(), kTypeNames.end(), name) != kTypeNames.end();
}

}  // namespace vantrel::model
