// Ident and SimplePath: identifiers and `a::b::c` paths without generic
// arguments, as attribute paths and `use` prefixes are written. Their text
// views point into the source file's text.
#pragma once

#include <string_view>
#include <vector>

#include "rustsyn/range.h"

namespace vantrel::rustsyn {

/// The name an identifier written as `written` stands for: a raw identifier
/// `r#type` names `type`, everything else names itself.
inline std::string_view ident_name(std::string_view written) {
  return written.starts_with("r#") ? written.substr(2) : written;
}

struct Ident {
  std::string_view text;  ///< the name: a raw identifier without its `r#`
  Range range;            ///< the identifier as written, `r#` included

  bool operator==(std::string_view other) const { return text == other; }
};

/// The identifier written as `written` at `range`.
inline Ident make_ident(std::string_view written, Range range) { return Ident{ident_name(written), range}; }

struct SimplePath {
  bool leading_colon = false;  ///< written `::a::b`
  std::vector<Ident> segments;
  Range range;

  /// Whether the path is exactly the one identifier `name` (no leading `::`).
  bool is_ident(std::string_view name) const {
    return !leading_colon && segments.size() == 1 && segments[0].text == name;
  }
  /// The last segment's text, or empty.
  std::string_view last() const { return segments.empty() ? std::string_view() : segments.back().text; }
};

}  // namespace vantrel::rustsyn
