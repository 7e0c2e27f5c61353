// The child rule, parent kind by parent kind. A parent not listed passes its
// own mode on to every child.
#include "engine/usage/child_rule.h"

namespace vantrel::engine::usage {

std::optional<NameMode> child_mode(const ChildPlace& place) {
  NameMode mode = place.mode;
  bool skip = false;
  switch (place.parent) {
    case NodeKind::NamedDeclaration:
      skip = place.field == FieldKind::Name;
      break;
    case NodeKind::ArrowFunction:
      skip = place.field == FieldKind::Parameter;
      break;
    case NodeKind::VariableDeclarator:
      if (place.field == FieldKind::Name) mode = NameMode::Declare;
      break;
    case NodeKind::Parameter:
      if (place.field == FieldKind::Pattern || place.field == FieldKind::Name) mode = NameMode::Declare;
      break;
    case NodeKind::CatchClause:
      if (place.field == FieldKind::Parameter) mode = NameMode::Declare;
      break;
    case NodeKind::ForIn:
      if (place.parent_declares_left && place.field == FieldKind::Left) mode = NameMode::Declare;
      break;
    case NodeKind::DefaultPattern:
      // `{ a = fallback }`: the default value is an expression.
      if (place.field == FieldKind::Right) mode = NameMode::Refer;
      break;
    case NodeKind::PairPattern:
      // A destructured property's key names a property, not a variable.
      skip = place.field == FieldKind::Key && place.child != NodeKind::ComputedPropertyName;
      break;
    case NodeKind::ExportSpecifier:
      skip = place.field == FieldKind::Alias;
      break;
    case NodeKind::MemberExpression:
    case NodeKind::NestedIdentifier:
      skip = place.field == FieldKind::Property;
      break;
    case NodeKind::NestedTypeIdentifier:
      skip = place.field == FieldKind::Name;
      break;
    default:
      break;
  }
  if (skip) return std::nullopt;
  if (place.child == NodeKind::ComputedPropertyName) return NameMode::Refer;
  return mode;
}

}  // namespace vantrel::engine::usage
