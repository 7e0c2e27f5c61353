// The walk's rule for each child of a node: whether the scanner looks at it
// at all, and whether identifiers below it refer to names or declare them.
// It depends on where the child sits (its parent's kind and the field that
// holds it) and on nothing else of the tree, so it is a pure function over
// small enums, independent of which grammar parsed the file.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/usage/ts_grammar.h"

namespace vantrel::engine::usage {

/// Whether identifiers below a node refer to names or declare them. Binding
/// positions (declared names, parameters, destructuring targets of
/// declarations) introduce a name instead of mentioning one, so identifiers
/// there are not recorded.
enum class NameMode : uint8_t { Refer, Declare };

/// Where a child sits: what its parent is and holds it by, and what it is.
struct ChildPlace {
  NodeKind parent = NodeKind::Other;
  /// The parent's mode.
  NameMode mode = NameMode::Refer;
  /// The parent is a `for (... in/of ...)` that declares its left side with
  /// `const`, `let` or `var`; without one, the left side assigns to a name
  /// that already exists.
  bool parent_declares_left = false;
  /// The field of the parent that holds the child.
  FieldKind field = FieldKind::Other;
  NodeKind child = NodeKind::Other;
};

/// The mode the child is walked in, or nothing when the walk skips it: a
/// declaration's own name, an arrow function's single bare parameter, the
/// property name of a member expression or destructured pair, the exported
/// alias of an export specifier. A computed property name (`[expr]`) always
/// refers, even inside a binding pattern.
std::optional<NameMode> child_mode(const ChildPlace& place);

}  // namespace vantrel::engine::usage
