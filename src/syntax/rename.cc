// Word splitting and case conversion. Everything works on bytes: the only
// characters that steer splitting are ASCII, and the bytes of non-ASCII
// characters are carried through unchanged, so UTF-8 stays intact.
#include "syntax/rename.h"

#include <array>
#include <utility>

namespace vantrel::syntax {
namespace {

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lowered(std::string text) {
  for (char& c : text) c = ascii_lower(c);
  return text;
}

std::string ascii_uppered(std::string text) {
  for (char& c : text) c = ascii_upper(c);
  return text;
}

std::string join(const std::vector<std::string>& words, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += separator;
    out += words[i];
  }
  return out;
}

}  // namespace

base::Result<RenameRule, SynError> parse_rename_rule(std::string_view text, Range at) {
  for (RenameRule rule : model::kRenameRules) {
    if (rename_rule_name(rule) == text) return rule;
  }
  return base::err(SynError{"unsupported serde rename_all rule `" + std::string(text) + "`", at});
}

void push_word(std::vector<std::string>& words, std::string_view word) {
  if (word.empty()) return;
  std::string out(word);
  out[0] = ascii_upper(out[0]);
  for (size_t i = 1; i < out.size(); ++i) out[i] = ascii_lower(out[i]);
  words.push_back(std::move(out));
}

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::string current;
  for (char c : text) {
    if (c == '-' || c == '_') {
      push_word(words, current);
      current.clear();
    } else if (c >= 'A' && c <= 'Z') {
      push_word(words, current);
      current.assign(1, c);
    } else {
      current += c;
    }
  }
  push_word(words, current);
  return words;
}

std::string to_camel_case(std::string_view text) {
  std::vector<std::string> words = split_words(text);
  if (words.empty()) return {};
  words[0] = ascii_lowered(std::move(words[0]));
  return join(words, "");
}

std::string to_snake_case(std::string_view text) { return ascii_lowered(join(split_words(text), "_")); }

std::string apply_rename_rule(std::string_view text, std::optional<RenameRule> rule) {
  if (!rule) return std::string(text);
  switch (*rule) {
    case RenameRule::CamelCase:
      return to_camel_case(text);
    case RenameRule::PascalCase:
      return join(split_words(text), "");
    case RenameRule::SnakeCase:
      return to_snake_case(text);
    case RenameRule::KebabCase:
      return ascii_lowered(join(split_words(text), "-"));
    case RenameRule::ScreamingSnakeCase:
      return ascii_uppered(join(split_words(text), "_"));
    case RenameRule::LowerCase:
      return ascii_lowered(join(split_words(text), ""));
    case RenameRule::UpperCase:
      return ascii_uppered(join(split_words(text), ""));
    case RenameRule::ScreamingKebabCase:
      return ascii_uppered(join(split_words(text), "-"));
  }
  return std::string(text);
}

namespace {

std::string replaced(std::string text, char from, char to) {
  for (char& c : text) {
    if (c == from) c = to;
  }
  return text;
}

std::string lower_first(std::string text) {
  if (!text.empty()) text[0] = ascii_lower(text[0]);
  return text;
}

std::string serde_pascal_field(std::string_view field) {
  std::string out;
  bool capitalize = true;
  for (char c : field) {
    if (c == '_') {
      capitalize = true;
    } else if (capitalize) {
      out += ascii_upper(c);
      capitalize = false;
    } else {
      out += c;
    }
  }
  return out;
}

/// serde tests `char::is_uppercase`, which is Unicode's notion; a non-ASCII
/// capital in a variant name is rare enough that only ASCII capitals (and the
/// Latin-1, Greek and Cyrillic capitals a UTF-8 decoder would find) count
/// here. Non-ASCII characters are never lower-cased, as in serde.
bool is_upper_at(std::string_view text, size_t i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  if (i + 1 >= text.size()) return false;
  unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
  if ((c & 0xE0u) != 0xC0u) return false;
  if (code >= 0xC0 && code <= 0xDE && code != 0xD7) return true;  // À..Þ without ×
  if (code >= 0x391 && code <= 0x3AB && code != 0x3A2) return true;  // Greek Α..Ϋ
  if (code >= 0x400 && code <= 0x42F) return true;                    // Cyrillic Ѐ..Я
  return false;
}

std::string serde_snake_variant(std::string_view variant) {
  std::string out;
  for (size_t i = 0; i < variant.size(); ++i) {
    bool continuation = (static_cast<unsigned char>(variant[i]) & 0xC0u) == 0x80u;
    if (i > 0 && !continuation && is_upper_at(variant, i)) out += '_';
    out += ascii_lower(variant[i]);
  }
  return out;
}

}  // namespace

std::string serde_field_name(std::string_view field, std::optional<RenameRule> rule) {
  if (!rule) return std::string(field);
  switch (*rule) {
    case RenameRule::SnakeCase:
    case RenameRule::LowerCase:
      return std::string(field);
    case RenameRule::ScreamingSnakeCase:
    case RenameRule::UpperCase:
      return ascii_uppered(std::string(field));
    case RenameRule::ScreamingKebabCase:
      return replaced(ascii_uppered(std::string(field)), '_', '-');
    case RenameRule::KebabCase:
      return replaced(std::string(field), '_', '-');
    case RenameRule::PascalCase:
      return serde_pascal_field(field);
    case RenameRule::CamelCase:
      return lower_first(serde_pascal_field(field));
  }
  return std::string(field);
}

std::string serde_variant_name(std::string_view variant, std::optional<RenameRule> rule) {
  if (!rule) return std::string(variant);
  switch (*rule) {
    case RenameRule::PascalCase:
      return std::string(variant);
    case RenameRule::CamelCase:
      return lower_first(std::string(variant));
    case RenameRule::SnakeCase:
      return serde_snake_variant(variant);
    case RenameRule::KebabCase:
      return replaced(serde_snake_variant(variant), '_', '-');
    case RenameRule::ScreamingSnakeCase:
      return ascii_uppered(serde_snake_variant(variant));
    case RenameRule::LowerCase:
      return ascii_lowered(std::string(variant));
    case RenameRule::UpperCase:
      return ascii_uppered(std::string(variant));
    case RenameRule::ScreamingKebabCase:
      return replaced(ascii_uppered(serde_snake_variant(variant)), '_', '-');
  }
  return std::string(variant);
}

std::optional<std::string> serde_field_rust_name(std::string_view wire, std::optional<RenameRule> rule) {
  if (!rule) return std::string(wire);
  // serde converts a snake_case name character by character; the word split
  // undoes the capitals of camelCase and PascalCase, lower-casing undoes
  // UPPERCASE and SCREAMING_SNAKE_CASE, and "-" back to "_" the kebab forms.
  std::string lowered = ascii_lowered(std::string(wire));
  std::string unkebabed = lowered;
  for (char& c : unkebabed)
    if (c == '-') c = '_';
  for (const std::string& candidate : {to_snake_case(wire), unkebabed, lowered})
    if (serde_field_name(candidate, rule) == wire) return candidate;
  return std::nullopt;
}

std::optional<std::string> serde_variant_rust_name(std::string_view wire, std::optional<RenameRule> rule) {
  if (!rule) return std::string(wire);
  // Lower-cased first, the word split undoes the rules that separate words
  // ("_", "-") and those that keep no word boundary (lowercase, UPPERCASE);
  // as written, it undoes the capitals of camelCase and PascalCase.
  for (const std::string& text : {ascii_lowered(std::string(wire)), std::string(wire)}) {
    std::string candidate = join(split_words(text), "");
    if (serde_variant_name(candidate, rule) == wire) return candidate;
  }
  return std::nullopt;
}

}  // namespace vantrel::syntax
