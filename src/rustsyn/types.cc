// Type views over tree-sitter-rust's type nodes. The grammar nests paths to
// the left (`a::b::C` is scoped(scoped(a, b), C)) and puts generic arguments
// on a generic_type wrapper; flattening walks that spine in a loop.
#include "rustsyn/types.h"

#include <algorithm>

namespace vantrel::rustsyn {

namespace {

// These are the kinds Type::path can walk. They include the expression-side `scoped_identifier`,
// `identifier` and turbofish forms that can appear inside a type's spine.
bool is_path_node(std::string_view kind) {
  return kind == "type_identifier" || kind == "primitive_type" || kind == "scoped_type_identifier" ||
         kind == "generic_type" || kind == "scoped_identifier" || kind == "identifier" ||
         kind == "generic_type_with_turbofish";
}

// Because `negative_literal` is listed, a generic argument such as `-1` is classified as Const.
bool is_literal_node(std::string_view kind) {
  return kind == "string_literal" || kind == "raw_string_literal" || kind == "char_literal" ||
         kind == "integer_literal" || kind == "float_literal" || kind == "boolean_literal" ||
         kind == "negative_literal";
}

}  // namespace

// This is a linear scan of a fixed list. Besides the usual type forms, `macro_invocation` and
// `metavariable` also count as types.
bool is_type_node(const Node& node) {
  static constexpr std::string_view kTypeKinds[] = {
      "abstract_type", "reference_type", "metavariable", "pointer_type", "generic_type",
      "scoped_type_identifier", "tuple_type", "unit_type", "array_type", "function_type",
      "type_identifier", "macro_invocation", "never_type", "dynamic_type", "bounded_type",
      "removed_trait_bound", "primitive_type"};
  std::string_view kind = node.kind();
  return std::find(std::begin(kTypeKinds), std::end(kTypeKinds), kind) != std::end(kTypeKinds);
}

TypeKind Type::kind() const {
  std::string_view k = node_.kind();
  // The grammar parses `_` as a type_identifier; here it is told apart as Infer.
  if (k == "type_identifier") return node_.text() == "_" ? TypeKind::Infer : TypeKind::Path;
  if (k == "primitive_type" || k == "scoped_type_identifier" || k == "generic_type") return TypeKind::Path;
  if (k == "reference_type") return TypeKind::Reference;
  if (k == "pointer_type") return TypeKind::Pointer;
  // Whether a `length` field is present decides the kind: `[u8; 4]` is Array, `[u8]` is Slice.
  if (k == "array_type") return node_.field("length") ? TypeKind::Array : TypeKind::Slice;
  if (k == "tuple_type") {
    // `(T)` is a parenthesised type; `(T,)` a one-element tuple.
    return node_.named_children().size() == 1 && !node_.has_token(",") ? TypeKind::Paren : TypeKind::Tuple;
  }
  if (k == "unit_type") return TypeKind::Unit;
  // A function_type with a `trait` field, such as `Fn(u8) -> u8`, is Other; only the `fn(...)`
  // form is FnPointer.
  if (k == "function_type") return node_.field("trait") ? TypeKind::Other : TypeKind::FnPointer;
  if (k == "dynamic_type") return TypeKind::TraitObject;
  if (k == "abstract_type") return TypeKind::ImplTrait;
  // For a sum such as `impl A + B`, the first named child decides the kind: abstract_type gives
  // ImplTrait, and anything else gives TraitObject.
  if (k == "bounded_type") {
    Node first = node_.first_named_child();
    return first.is("abstract_type") ? TypeKind::ImplTrait : TypeKind::TraitObject;
  }
  if (k == "never_type") return TypeKind::Never;
  if (k == "macro_invocation") return TypeKind::Macro;
  return TypeKind::Other;
}

// The walk goes from the top of the spine down, collecting segments in reverse. For `a::b::C<T>`,
// that is generic(scoped(scoped(a,b),C),<T>): C is pushed with <T>, then b, then a. The list
// [C,b,a] is then reversed to [a,b,C], with arguments only on C.
std::optional<TypePath> Type::path() const {
  if (!is_path_node(node_.kind())) return std::nullopt;
  TypePath path;
  std::vector<PathSegment> reversed;
  Node pending_args;
  Node current = node_;
  while (current) {
    std::string_view k = current.kind();
    // pending_args holds the arguments until the next segment name is pushed, and is then cleared,
    // so they attach to that one segment only.
    if (k == "generic_type" || k == "generic_type_with_turbofish") {
      pending_args = current.field("type_arguments");
      current = current.field("type");
      continue;
    }
    if (k == "scoped_type_identifier" || k == "scoped_identifier") {
      Node name = current.field("name");
      reversed.push_back(PathSegment{make_ident(name.text(), name.range()), pending_args});
      pending_args = Node();
      Node prefix = current.field("path");
      // A scoped node with no `path` prefix ends the walk. It has a leading colon only if a `::`
      // token is among its children.
      if (!prefix) {
        path.leading_colon = current.has_token("::");
        break;
      }
      current = prefix;
      continue;
    }
    // In `<T as Trait>::X`, the bracketed qualified self ends the walk. The segments then hold
    // only the names that follow it.
    if (k == "bracketed_type") {
      Node inner = current.first_named_child();
      if (inner.is("qualified_type")) {
        Node alias = inner.field("alias");
        path.qself = QSelf{Type(inner.field("type")), alias ? std::optional<Type>(Type(alias)) : std::nullopt};
      } else {
        path.qself = QSelf{Type(inner), std::nullopt};
      }
      break;
    }
    // Any other kind ends the walk as one segment whose name is the node's whole text.
    reversed.push_back(PathSegment{make_ident(current.text(), current.range()), pending_args});
    break;
  }
  path.segments.assign(std::make_move_iterator(reversed.rbegin()), std::make_move_iterator(reversed.rend()));
  return path;
}

std::optional<std::string_view> Type::last_ident() const {
  std::string_view k = node_.kind();
  // The last segment sits at the top of the spine: no need to flatten.
  Node current = node_;
  // Only a generic_type wrapper is unwrapped. Other kinds, including turbofish and bracketed
  // forms, give nothing.
  if (k == "generic_type") current = current.field("type");
  std::string_view ck = current.kind();
  if (ck == "scoped_type_identifier" || ck == "scoped_identifier") return current.field("name").text();
  if (ck == "type_identifier" || ck == "primitive_type" || ck == "identifier") return current.text();
  return std::nullopt;
}

// The result depends on kind(), so `(T)` yields T, while `(T,)` is a Tuple and yields nothing.
std::optional<Type> Type::elem() const {
  switch (kind()) {
    case TypeKind::Reference:
    case TypeKind::Pointer:
      return Type(node_.field("type"));
    case TypeKind::Slice:
    case TypeKind::Array:
      return Type(node_.field("element"));
    case TypeKind::Paren:
      return Type(node_.first_named_child());
    default:
      return std::nullopt;
  }
}

bool Type::is_mut() const {
  // True for `&mut T` and `*mut T`; false for `&T`, `*const T` and every other kind.
  if (!node_.is("reference_type") && !node_.is("pointer_type")) return false;
  for (const Node& child : node_.named_children()) {
    if (child.is("mutable_specifier")) return true;
  }
  return false;
}

// Only references carry a lifetime here: `&'a T` gives `'a`, and `&T` gives a null node.
Node Type::lifetime() const {
  if (!node_.is("reference_type")) return {};
  for (const Node& child : node_.named_children()) {
    if (child.is("lifetime")) return child;
  }
  return {};
}

Node Type::array_len() const { return node_.is("array_type") ? node_.field("length") : Node(); }

// A parenthesised `(T)` is Paren, not Tuple, so it gives no elements.
std::vector<Type> Type::elems() const {
  std::vector<Type> out;
  if (kind() != TypeKind::Tuple) return out;
  for (Node& child : node_.named_children()) out.emplace_back(std::move(child));
  return out;
}

// In a bounded_type such as `dyn A + B + 'a`, a dyn or impl child is unwrapped to its trait, and
// other children, such as `B` and `'a`, are added as they are. A wrapper without a `trait` field
// falls back to its first named child.
std::vector<Node> Type::bounds() const {
  std::vector<Node> out;
  TypeKind k = kind();
  if (k != TypeKind::TraitObject && k != TypeKind::ImplTrait) return out;
  auto add_inner = [&out](const Node& wrapper) {
    Node inner = wrapper.field("trait");
    out.push_back(inner ? inner : wrapper.first_named_child());
  };
  if (node_.is("bounded_type")) {
    for (const Node& child : node_.named_children()) {
      if (child.is("dynamic_type") || child.is("abstract_type")) {
        add_inner(child);
      } else {
        out.push_back(child);
      }
    }
  } else {
    add_inner(node_);
  }
  return out;
}

// A binding such as `Item = u8` gives the type on its right. Lifetime, Const and Constraint
// arguments give nothing.
std::optional<Type> GenericArg::type() const {
  if (kind == Kind::Type) return Type(node);
  if (kind == Kind::Binding) return Type(node.field("type"));
  return std::nullopt;
}

std::optional<Ident> GenericArg::binding_name() const {
  if (kind != Kind::Binding) return std::nullopt;
  Node name = node.field("name");
  return make_ident(name.text(), name.range());
}

// The checks run in order: lifetime, then block or literal (Const), then type_binding, then
// trait_bounds, then a type kind, and anything else becomes Constraint. A segment with no
// arguments has a null `args`, which yields no children, so the result is empty.
std::vector<GenericArg> PathSegment::generic_args() const {
  std::vector<GenericArg> out;
  for (Node& child : args.named_children()) {
    std::string_view k = child.kind();
    GenericArg arg;
    if (k == "lifetime") {
      arg.kind = GenericArg::Kind::Lifetime;
    } else if (k == "block" || is_literal_node(k)) {
      arg.kind = GenericArg::Kind::Const;
    } else if (k == "type_binding") {
      arg.kind = GenericArg::Kind::Binding;
    } else if (k == "trait_bounds") {
      arg.kind = GenericArg::Kind::Constraint;
    } else if (is_type_node(child)) {
      arg.kind = GenericArg::Kind::Type;
    } else {
      arg.kind = GenericArg::Kind::Constraint;
    }
    arg.node = std::move(child);
    out.push_back(std::move(arg));
  }
  return out;
}

// Only plain type arguments are kept; bindings such as `Item = u8` are left out, even though
// GenericArg::type would return their type.
std::vector<Type> PathSegment::type_args() const {
  std::vector<Type> out;
  for (const GenericArg& arg : generic_args()) {
    if (arg.kind == GenericArg::Kind::Type) out.emplace_back(arg.node);
  }
  return out;
}

}  // namespace vantrel::rustsyn
