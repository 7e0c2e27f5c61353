// Grouping tree-sitter's sibling attributes with their items, fields and
// variants, and the typed item views.
#include "rustsyn/items.h"

#include <algorithm>
#include <utility>

namespace vantrel::rustsyn {

namespace {

std::optional<ItemKind> item_kind_of(std::string_view k) {
  // A linear search of a small table. Signatures without a body and associated types map to the
  // same kinds as their full forms. An unknown kind gives nullopt, which items_of turns into Other
  // or a macro call.
  static constexpr std::pair<std::string_view, ItemKind> kKinds[] = {
      {"use_declaration", ItemKind::Use},
      {"mod_item", ItemKind::Mod},
      {"struct_item", ItemKind::Struct},
      {"enum_item", ItemKind::Enum},
      {"function_item", ItemKind::Fn},
      {"function_signature_item", ItemKind::Fn},
      {"type_item", ItemKind::TypeAlias},
      {"associated_type", ItemKind::TypeAlias},
      {"impl_item", ItemKind::Impl},
      {"const_item", ItemKind::Const},
      {"static_item", ItemKind::Static},
      {"trait_item", ItemKind::Trait},
      {"union_item", ItemKind::Union},
      {"macro_invocation", ItemKind::MacroInvocation},
      {"macro_definition", ItemKind::MacroRules},
      {"extern_crate_declaration", ItemKind::ExternCrate},
      {"foreign_mod_item", ItemKind::ForeignMod},
  };
  for (const auto& [name, kind] : kKinds) {
    if (name == k) return kind;
  }
  return std::nullopt;
}

/// Children of an item list that are not items themselves.
bool is_not_item(const Node& child) {
  // Anonymous tokens such as braces and semicolons are never items.
  if (!child.is_named()) return true;
  std::string_view k = child.kind();
  return k == "attribute_item" || k == "inner_attribute_item" || k == "line_comment" || k == "block_comment" ||
         k == "empty_statement" || k == "shebang";
}

Ident ident_of(const Node& node) { return make_ident(node.text(), node.range()); }

Ident name_field(const Node& node) { return ident_of(node.field("name")); }

Generics generics_of(const Node& node) {
  Generics g;
  // `type_parameters` may be absent, which leaves a null node; the where clause is found by
  // scanning, and the last one seen is kept.
  g.params = node.field("type_parameters");
  for (Node& child : node.named_children()) {
    if (child.is("where_clause")) g.where_clause = std::move(child);
  }
  return g;
}

/// Fills `tree` from one use-tree node; group members are queued on `work`
/// instead of recursing.
void fill_use_tree(const Node& node, UseTree& tree, std::vector<std::pair<Node, UseTree*>>& work) {
  tree.node = node;
  // Splits a path into a prefix and, when asked, a final name. For example, `a::b::c` as a plain
  // name gives prefix a, b and name c, while the path of `a::b::*` stays whole as the prefix.
  auto take_path = [&tree](const Node& path_node, bool keep_last_as_name) {
    SimplePath path = simple_path_of(path_node);
    tree.leading_colon = path.leading_colon;
    if (keep_last_as_name && !path.segments.empty()) {
      tree.name = path.segments.back();
      path.segments.pop_back();
    }
    tree.prefix = std::move(path.segments);
  };
  std::string_view k = node.kind();
  // `a::b as c` gives prefix a, name b and alias c.
  if (k == "use_as_clause") {
    tree.kind = UseTree::Kind::Rename;
    take_path(node.field("path"), true);
    tree.alias = ident_of(node.field("alias"));
  } else if (k == "use_wildcard") {
    tree.kind = UseTree::Kind::Glob;
    Node path = node.first_named_child();
    if (path) {
      take_path(path, false);
    } else {
      // A bare `*` or `::*` has no path node, so only the `::` token can set the leading colon.
      tree.leading_colon = node.has_token("::");
    }
  } else if (k == "scoped_use_list" || k == "use_list") {
    tree.kind = UseTree::Kind::Group;
    Node list = node;
    if (k == "scoped_use_list") {
      Node path = node.field("path");
      if (path) {
        take_path(path, false);
      } else {
        tree.leading_colon = node.has_token("::");
      }
      list = node.field("list");
    }
    std::vector<Node> members = list.named_children();
    // The member slots are created before their addresses are queued. The queued pointers stay
    // valid only while tree.items is not resized again, which each child's own fill never does.
    tree.items.resize(members.size());
    for (size_t i = 0; i < members.size(); ++i) work.emplace_back(std::move(members[i]), &tree.items[i]);
  } else {
    tree.kind = UseTree::Kind::Name;
    // Any other node (identifier, scoped_identifier, self, crate and the like) is a single
    // imported name.
    take_path(node, true);
  }
}

}  // namespace

std::vector<Item> items_of(const Node& list) {
  std::vector<Item> items;
  // A null list, such as the body of `mod x;`, gives no items.
  if (list.is_null()) return items;
  // All children are kept, tokens included, so that collect_outer_attributes sees the true
  // siblings of each item.
  std::vector<Node> children = list.children();
  for (size_t i = 0; i < children.size(); ++i) {
    const Node& child = children[i];
    if (is_not_item(child)) continue;
    std::string_view k = child.kind();
    Node node = child;
    ItemKind kind = ItemKind::Other;
    if (auto known = item_kind_of(k)) {
      kind = *known;
    } else if (k == "expression_statement") {
      // A macro call followed by `;` arrives wrapped in an expression_statement; it is unwrapped
      // so the item views see the macro_invocation itself.
      Node inner = child.first_named_child();
      if (inner.is("macro_invocation")) {
        kind = ItemKind::MacroInvocation;
        node = std::move(inner);
      }
    }
    // Attributes are not items of their own: each item takes the run of attribute items and
    // comments just before it.
    items.emplace_back(kind, std::move(node), collect_outer_attributes(children, i));
  }
  return items;
}

std::optional<Ident> Item::ident() const {
  // These kinds have no name of their own. For the rest, the `name` field may still be missing,
  // which also gives nullopt.
  switch (kind_) {
    case ItemKind::Use:
    case ItemKind::Impl:
    case ItemKind::ForeignMod:
    case ItemKind::MacroInvocation:
    case ItemKind::Other:
      return std::nullopt;
    default: {
      Node name = node_.field("name");
      if (!name) return std::nullopt;
      return ident_of(name);
    }
  }
}

// --- use ----------------------------------------------------------------

UseTree UseItem::tree() const {
  UseTree root;
  // Uses an explicit stack instead of recursion, so deeply nested groups cannot exhaust the call
  // stack. Members are filled last-first, but each goes into its own slot, so source order is
  // kept.
  std::vector<std::pair<Node, UseTree*>> work;
  fill_use_tree(node_.field("argument"), root, work);
  while (!work.empty()) {
    auto [node, tree] = std::move(work.back());
    work.pop_back();
    fill_use_tree(node, *tree, work);
  }
  return root;
}

// --- generics and functions -----------------------------------------------

std::vector<Node> Generics::param_nodes() const {
  std::vector<Node> out;
  for (Node& child : params.named_children()) {
    // Attributes on generic parameters are dropped, leaving only the parameters.
    if (!child.is("attribute_item")) out.push_back(std::move(child));
  }
  return out;
}

Range Generics::range() const {
  // When both parts are present, the range spans from the parameter list to the end of the where
  // clause.
  if (params && where_clause) return params.range().cover(where_clause.range());
  return params ? params.range() : where_clause.range();
}

std::optional<IdentPattern> FnArg::ident_pattern() const {
  // For a bare identifier, mutability comes from a `mut` written beside the pattern in the
  // parameter.
  if (pattern.is("identifier")) return IdentPattern{ident_of(pattern), false, mut_binding};
  // `ref mut x` gives by_ref and is_mut with name x. Any other child, such as a nested pattern,
  // gives nullopt, as do tuple and struct patterns.
  if (pattern.is("mut_pattern") || pattern.is("ref_pattern")) {
    IdentPattern result;
    result.by_ref = pattern.is("ref_pattern");
    bool found = false;
    for (const Node& child : pattern.named_children()) {
      if (child.is("mutable_specifier")) {
        result.is_mut = true;
      } else if (child.is("identifier")) {
        result.name = ident_of(child);
        found = true;
      } else {
        return std::nullopt;
      }
    }
    if (found) return result;
  }
  return std::nullopt;
}

bool FnItem::is_async() const {
  for (const Node& child : node_.named_children()) {
    // Only `async` inside the function_modifiers node counts.
    if (child.is("function_modifiers")) return child.has_token("async");
  }
  return false;
}

Range FnItem::fn_token() const { return node_.token("fn").range(); }

Ident FnItem::name() const { return name_field(node_); }

Generics FnItem::generics() const { return generics_of(node_); }

std::optional<Receiver> FnItem::receiver() const {
  for (Node& child : params_node().named_children()) {
    // `self`, `&self` and `&mut self` are self_parameter nodes. The first receiver found is
    // returned.
    if (child.is("self_parameter")) {
      Receiver r;
      r.is_ref = child.has_token("&");
      for (const Node& part : child.named_children()) {
        if (part.is("mutable_specifier")) r.is_mut = true;
      }
      r.node = std::move(child);
      return r;
    }
    // A typed receiver such as `self: Box<Self>` parses as an ordinary parameter whose pattern is
    // `self`; it keeps its type.
    if (child.is("parameter") && child.field("pattern").is("self")) {
      Receiver r;
      for (const Node& part : child.named_children()) {
        if (part.is("mutable_specifier")) r.is_mut = true;
      }
      r.ty = Type(child.field("type"));
      r.node = std::move(child);
      return r;
    }
  }
  return std::nullopt;
}

std::vector<FnArg> FnItem::args() const {
  std::vector<FnArg> out;
  // All children, tokens included, so that attribute collection by index sees the real siblings.
  std::vector<Node> children = params_node().children();
  for (size_t i = 0; i < children.size(); ++i) {
    const Node& child = children[i];
    if (!child.is_named() || child.is_comment() || child.is("attribute_item") || child.is("self_parameter") ||
        child.is("variadic_parameter")) {
      continue;
    }
    if (child.is("parameter")) {
      Node pattern = child.field("pattern");
      // A typed `self` is the receiver, reported by receiver() and not here.
      if (pattern.is("self")) continue;
      FnArg arg{child, pattern, Type(child.field("type")), collect_outer_attributes(children, i), false};
      for (const Node& part : child.named_children()) {
        if (part.is("mutable_specifier")) arg.mut_binding = true;
      }
      out.push_back(std::move(arg));
    } else {
      // An argument written as a bare type (trait method of edition 2015).
      out.push_back(FnArg{child, Node(), Type(child), collect_outer_attributes(children, i), false});
    }
  }
  return out;
}

std::optional<Type> FnItem::return_type() const {
  Node ret = node_.field("return_type");
  if (!ret) return std::nullopt;
  return Type(std::move(ret));
}

Range FnItem::signature_range() const {
  // Starts at the earlier of `fn` and any modifiers, which excludes the visibility. It ends at the
  // furthest of the parameters, return type and where clause, which leaves out the body. For
  // example, `pub async fn f(x: u8) -> u8 {}` spans from `async` to the second `u8`.
  Range fn = fn_token();
  uint32_t start = fn.start;
  uint32_t end = fn.end;
  for (const Node& child : node_.named_children()) {
    if (child.is("function_modifiers")) start = std::min(start, child.range().start);
  }
  for (const Node& part : {params_node(), node_.field("return_type"), generics_of(node_).where_clause}) {
    if (part) end = std::max(end, part.range().end);
  }
  return Range{start, end};
}

// --- structs, enums, unions -------------------------------------------------

Fields fields_of(const Node& list) {
  Fields fields;
  // A null list, as in a unit struct, gives default Fields with no node.
  if (list.is_null()) return fields;
  fields.node = list;
  std::vector<Node> children = list.children();
  if (list.is("field_declaration_list")) {
    fields.kind = FieldsKind::Named;
    // Reserves about half the children as a guess, since each field is usually followed by a
    // comma.
    fields.list.reserve(children.size() / 2);
    for (size_t i = 0; i < children.size(); ++i) {
      const Node& child = children[i];
      if (!child.is("field_declaration")) continue;
      Field field(Type(child.field("type")));
      field.name = ident_of(child.field("name"));
      field.attrs = collect_outer_attributes(children, i);
      field.range = child.range();
      field.full_range = full_range_of(field.attrs, field.range);
      fields.list.push_back(std::move(field));
    }
    return fields;
  }
  // Tuple fields have no node of their own: attributes, an optional
  // visibility and the type follow each other as siblings.
  fields.kind = FieldsKind::Tuple;
  // Remembers where a `pub` was seen, so the next type's field starts at the visibility and its
  // attributes are the ones before it. For example, in `(#[a] pub u8, String)`, u8 anchors at
  // `pub`, takes #[a] and spans `pub u8`.
  std::optional<size_t> visibility;
  for (size_t i = 0; i < children.size(); ++i) {
    const Node& child = children[i];
    if (!child.is_named()) {
      // A comma ends the field, so a visibility left behind cannot carry over to the next one.
      if (child.is(",")) visibility.reset();
      continue;
    }
    if (child.is_comment() || child.is("attribute_item")) continue;
    if (child.is("visibility_modifier")) {
      visibility = i;
      continue;
    }
    size_t anchor = visibility.value_or(i);
    Field field{Type(child)};
    field.attrs = collect_outer_attributes(children, anchor);
    field.range = Range{children[anchor].range().start, child.range().end};
    field.full_range = full_range_of(field.attrs, field.range);
    fields.list.push_back(std::move(field));
    visibility.reset();
  }
  return fields;
}

Ident StructItem::name() const { return name_field(node_); }
Generics StructItem::generics() const { return generics_of(node_); }
Ident UnionItem::name() const { return name_field(node_); }
Generics UnionItem::generics() const { return generics_of(node_); }
Ident EnumItem::name() const { return name_field(node_); }
Generics EnumItem::generics() const { return generics_of(node_); }

std::vector<Variant> EnumItem::variants() const {
  std::vector<Variant> out;
  // Attributes are gathered from the variant's siblings in the enum body.
  std::vector<Node> children = node_.field("body").children();
  for (size_t i = 0; i < children.size(); ++i) {
    const Node& child = children[i];
    if (!child.is("enum_variant")) continue;
    Variant v;
    v.node = child;
    v.attrs = collect_outer_attributes(children, i);
    v.name = name_field(child);
    // A unit variant has no `body`, so its fields are empty. `value` is the `= n` discriminant and
    // stays null when absent.
    v.fields = fields_of(child.field("body"));
    v.discriminant = child.field("value");
    out.push_back(std::move(v));
  }
  return out;
}

// --- the other kinds --------------------------------------------------------

Ident ModItem::name() const { return name_field(node_); }
// `mod x;` has no body and so has no items.
std::vector<Item> ModItem::items() const { return items_of(node_.field("body")); }

Ident TypeAliasItem::name() const { return name_field(node_); }
Generics TypeAliasItem::generics() const { return generics_of(node_); }
std::optional<Type> TypeAliasItem::ty() const {
  Node t = node_.field("type");
  if (!t) return std::nullopt;
  return Type(std::move(t));
}

Generics ImplItem::generics() const { return generics_of(node_); }
std::optional<Type> ImplItem::trait() const {
  Node t = node_.field("trait");
  if (!t) return std::nullopt;
  return Type(std::move(t));
}

Ident TraitItem::name() const { return name_field(node_); }
Generics TraitItem::generics() const { return generics_of(node_); }

Ident ValueItem::name() const { return name_field(node_); }
std::optional<Type> ValueItem::ty() const {
  Node t = node_.field("type");
  if (!t) return std::nullopt;
  return Type(std::move(t));
}

SimplePath MacroItem::path() const { return simple_path_of(node_.field("macro")); }
Node MacroItem::tokens() const {
  // The first token_tree child holds the macro's arguments; without one the result is a null node.
  for (Node& child : node_.named_children()) {
    if (child.is("token_tree")) return std::move(child);
  }
  return {};
}

Ident ExternCrateItem::name() const { return name_field(node_); }
std::optional<Ident> ExternCrateItem::alias() const {
  // `extern crate a as b` gives the alias b; without `as` the result is nullopt.
  Node a = node_.field("alias");
  if (!a) return std::nullopt;
  return ident_of(a);
}

}  // namespace vantrel::rustsyn
