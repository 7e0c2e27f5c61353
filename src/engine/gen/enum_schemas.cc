// Enums, lowered by the representation serde gives them:
//
// - internally tagged (`tag = "t"`): one object per variant, the tag beside
//   the variant's fields (a newtype variant's struct fields go beside it too);
// - externally tagged (no attribute): a unit variant is its name as a
//   string, any other variant an object whose one key is its name;
// - adjacently tagged (`tag` and `content`): the tag, and the payload under
//   the content key;
// - untagged: the payload alone, tried in declaration order as serde tries
//   the variants (a unit variant is null).
//
// An enum of unit variants only, externally tagged, is a union of string
// literals. Each variant's payload of named fields gets an interface named
// after the enum and the variant, as the variants of internally tagged enums
// always have.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/gen/schemas.h"

namespace vantrel::engine::gen {
namespace {

using model::EnumRepr;
using model::VariantKind;

/// `{ readonly k1: t1; readonly k2: t2 }` of (key, type text) pairs.
std::string object_type(const std::vector<std::pair<std::string, std::string>>& members) {
  std::vector<std::string> parts;
  for (const auto& [key, type] : members) parts.push_back("readonly " + object_key(key) + ": " + type);
  return "{ " + joined(parts, "; ") + " }";
}

/// A union of the member schemas, or the one member alone.
Expr union_of(TsLowering& lowering, std::vector<Expr> members) {
  if (members.size() == 1) return std::move(members.front());
  return Expr::call(lowering.schema_member("Union"), exprs(Expr::array(std::move(members))));
}

/// `Schema.Literal(from).transform(to)`: decodes `from` as `to` and encodes
/// `to` as `from`.
Expr literal_as(TsLowering& lowering, const std::string& from, const std::string& to) {
  Expr literal = Expr::call(lowering.schema_member("Literal"), exprs(Expr::str(from)));
  return Expr::call_expr(Expr::member(std::move(literal), "transform"), exprs(Expr::str(to)));
}

/// The schema of a variant's name where it stands as a value (a tag, or a
/// unit variant's string): its wire name, and where serde reads other names,
/// those too. The name serde reads comes first, so that encoding (which takes
/// the first member that holds the value) sends it; aliases decode to the
/// wire name and are never sent. With `marked`, the wire name's string is
/// marked as the variant.
Expr name_literal(TsLowering& lowering, const model::EnumVariant& variant, bool marked) {
  Expr name = Expr::str(variant.wire_name);
  if (marked) name = Expr::marked(variant.id, MarkKind::EnumVariant, std::move(name));
  Expr primary = Expr::call(lowering.schema_member("Literal"), exprs(std::move(name)));
  if (!variant.de_name && variant.aliases.empty()) return primary;
  std::vector<Expr> members;
  if (variant.de_name) members.push_back(literal_as(lowering, *variant.de_name, variant.wire_name));
  members.push_back(std::move(primary));
  for (const std::string& alias : variant.aliases) {
    if (alias != variant.wire_name && alias != variant.de_name) {
      members.push_back(literal_as(lowering, alias, variant.wire_name));
    }
  }
  return union_of(lowering, std::move(members));
}

/// The struct whose fields an internally tagged newtype variant puts beside
/// the tag, with its fields as this use of it sees them (a generic struct's
/// parameters bound to the use's arguments). Extraction refuses any other
/// payload there. A struct without parameters lends its fields as they are.
struct InlinedStruct {
  const model::TypeShape::Struct* shape = nullptr;
  std::optional<std::vector<model::Field>> bound;
  const std::vector<model::Field>& fields() const { return bound ? *bound : shape->fields; }
};

std::optional<InlinedStruct> inlined_struct(const model::Contract& contract, const model::EnumVariant& variant) {
  if (model::kind_of(variant) != VariantKind::Newtype || variant.elements.size() != 1) return std::nullopt;
  const auto* named = std::get_if<model::TypeExpr::Named>(&variant.elements.front().value);
  if (!named) return std::nullopt;
  for (const model::TypeDecl& decl : contract.types) {
    if (decl.id != named->id) continue;
    const auto* shape = std::get_if<model::TypeShape::Struct>(&decl.shape.value);
    if (!shape) return std::nullopt;
    InlinedStruct inlined{shape, std::nullopt};
    if (decl.type_params.empty()) return inlined;
    inlined.bound = shape->fields;
    for (model::Field& field : *inlined.bound) field.ty = model::substituted(field.ty, decl.type_params, named->args);
    return inlined;
  }
  return std::nullopt;
}

/// What one variant contributes: the text of its member of the enum's type
/// and its member of the enum's schema.
struct VariantParts {
  std::string type;
  Expr schema;
};

}  // namespace

void TsLowering::enum_items(const model::TypeDecl& decl, const model::TypeShape::Enum& shape,
                            std::vector<Item>& items) {
  const EnumRepr& repr = shape.repr;
  EndpointImports scratch;
  std::vector<VariantParts> parts;
  // A variant's interface of a generic enum takes all of the enum's type
  // parameters, whichever it uses, so that every member of the union is
  // named the same way.
  const std::string type_args = decl.type_params.empty() ? "" : "<" + joined(decl.type_params, ", ") + ">";

  // Interfaces for variants of named fields; declared before the union
  // that names them.
  auto payload_interface = [&](const model::EnumVariant& variant) {
    std::string name = decl.ts_name + variant.rust_name;
    items.push_back(Item{
        Item::Interface{name, interface_fields(*this, variant.fields), variant.docs, std::nullopt, decl.type_params}});
    return name + type_args;
  };
  // A variant's payload as (type text, schema), for the representations
  // that put it somewhere of its own.
  auto payload = [&](const model::EnumVariant& variant) -> VariantParts {
    switch (model::kind_of(variant)) {
      case VariantKind::Unit:
        return {"null", Expr::raw(schema_member("Null"))};
      case VariantKind::Newtype:
        return {ts_type(variant.elements.front(), scratch), schema_expr(variant.elements.front())};
      case VariantKind::Tuple:
        return {tuple_type(variant.elements, scratch, false), tuple_schema(variant.elements, false)};
      case VariantKind::Struct:
        return {payload_interface(variant), fields_struct(variant.fields)};
    }
    return {"never", Expr::raw(schema_member("Never"))};
  };

  bool literals_only = repr.kind == EnumRepr::Kind::External && !shape.variants.empty() &&
                       std::all_of(shape.variants.begin(), shape.variants.end(), [](const model::EnumVariant& v) {
                         return model::kind_of(v) == VariantKind::Unit;
                       });
  if (literals_only) {
    std::vector<std::string> names;
    std::vector<Expr> literals;
    bool plain = true;
    for (const model::EnumVariant& variant : shape.variants) {
      names.push_back(string_literal(variant.wire_name));
      plain = plain && !variant.de_name && variant.aliases.empty();
    }
    items.push_back(Item{Item::TypeAlias{decl.ts_name, joined(names, " | "), decl.docs, mark(decl.id, MarkKind::Type),
                                         decl.type_params}});
    Expr schema = Expr::raw("");
    if (plain) {
      for (const model::EnumVariant& variant : shape.variants) {
        literals.push_back(Expr::marked(variant.id, MarkKind::EnumVariant, Expr::str(variant.wire_name)));
      }
      schema = Expr::call(schema_member("Literals"), exprs(Expr::array(std::move(literals))));
    } else {
      for (const model::EnumVariant& variant : shape.variants) literals.push_back(name_literal(*this, variant, true));
      schema = Expr::call(schema_member("Union"), exprs(Expr::array(std::move(literals))));
    }
    items.push_back(schema_item(decl, std::move(schema)));
    return;
  }

  for (const model::EnumVariant& variant : shape.variants) {
    const std::string key = object_key(variant.wire_name);
    switch (repr.kind) {
      case EnumRepr::Kind::Internal: {
        // The tag sits among the variant's own fields, or among those of the
        // struct a newtype variant holds.
        const std::optional<InlinedStruct> inlined = inlined_struct(contract_, variant);
        const std::vector<model::Field>& fields = inlined ? inlined->fields() : variant.fields;
        std::vector<InterfaceField> members;
        members.push_back(InterfaceField{object_key(repr.tag), string_literal(variant.wire_name), std::nullopt,
                                         mark(variant.id, MarkKind::EnumVariant), false});
        for (auto& field : interface_fields(*this, fields)) members.push_back(std::move(field));
        std::string name = decl.ts_name + variant.rust_name;
        items.push_back(Item{Item::Interface{name, std::move(members), variant.docs, std::nullopt, decl.type_params}});
        std::vector<ObjectEntry> entries;
        entries.push_back(
            ObjectEntry{object_key(repr.tag), mark(variant.id, MarkKind::EnumVariant), name_literal(*this, variant, false)});
        for (auto& entry : object_entries(*this, fields)) entries.push_back(std::move(entry));
        Expr member = Expr::call(schema_member("Struct"), exprs(Expr::object(std::move(entries))));
        if (inlined && inlined->shape->deny_unknown_fields) member = refusing_unknown_keys(std::move(member));
        parts.push_back({name + type_args, send_renamed(std::move(member), field_renames(fields))});
        break;
      }
      case EnumRepr::Kind::External: {
        if (model::kind_of(variant) == VariantKind::Unit) {
          parts.push_back({string_literal(variant.wire_name), name_literal(*this, variant, true)});
          break;
        }
        VariantParts inner = payload(variant);
        std::vector<ObjectEntry> entries;
        entries.push_back(ObjectEntry{key, mark(variant.id, MarkKind::EnumVariant), std::move(inner.schema)});
        // serde reads exactly one key here: an object naming two variants is
        // refused, not read as the first.
        Expr member =
            refusing_unknown_keys(Expr::call(schema_member("Struct"), exprs(Expr::object(std::move(entries)))));
        std::vector<std::pair<std::string, std::string>> renames;
        if (variant.de_name) renames.emplace_back(variant.wire_name, *variant.de_name);
        parts.push_back({object_type({{variant.wire_name, inner.type}}), send_renamed(std::move(member), renames)});
        break;
      }
      case EnumRepr::Kind::Adjacent: {
        std::vector<std::pair<std::string, std::string>> type_members{{repr.tag, string_literal(variant.wire_name)}};
        std::vector<ObjectEntry> entries;
        entries.push_back(
            ObjectEntry{object_key(repr.tag), mark(variant.id, MarkKind::EnumVariant), name_literal(*this, variant, false)});
        // serde writes a unit variant as the tag alone, and reads a null
        // content or none.
        if (model::kind_of(variant) == VariantKind::Unit) {
          entries.push_back(ObjectEntry{object_key(repr.content), std::nullopt,
                                        Expr::call(schema_member("optionalKey"),
                                                   exprs(Expr::raw(schema_member("Null"))))});
        } else {
          VariantParts inner = payload(variant);
          type_members.emplace_back(repr.content, inner.type);
          entries.push_back(ObjectEntry{object_key(repr.content), std::nullopt, std::move(inner.schema)});
        }
        parts.push_back({object_type(type_members),
                         Expr::call(schema_member("Struct"), exprs(Expr::object(std::move(entries))))});
        break;
      }
      case EnumRepr::Kind::Untagged: {
        VariantParts inner = payload(variant);
        if (model::kind_of(variant) != VariantKind::Struct) {
          inner.schema = Expr::marked(variant.id, MarkKind::EnumVariant, std::move(inner.schema));
        }
        parts.push_back(std::move(inner));
        break;
      }
    }
  }

  std::vector<std::string> types;
  std::vector<Expr> members;
  for (VariantParts& part : parts) {
    types.push_back(std::move(part.type));
    members.push_back(std::move(part.schema));
  }
  // An enum without variants has no values; "never" keeps the file valid.
  std::string alias = types.empty() ? "never" : joined(types, " | ");
  items.push_back(
      Item{Item::TypeAlias{decl.ts_name, std::move(alias), decl.docs, mark(decl.id, MarkKind::Type), decl.type_params}});
  items.push_back(schema_item(decl, Expr::call(schema_member("Union"), exprs(Expr::array(std::move(members))))));
}

bool uses_rename_on_send(const model::Contract& contract) {
  auto renamed = [](const std::vector<model::Field>& fields) {
    return std::any_of(fields.begin(), fields.end(), [](const model::Field& f) { return f.de_name.has_value(); });
  };
  for (const model::TypeDecl& decl : contract.types) {
    if (const auto* s = std::get_if<model::TypeShape::Struct>(&decl.shape.value)) {
      if (renamed(s->fields)) return true;
    } else if (const auto* e = std::get_if<model::TypeShape::Enum>(&decl.shape.value)) {
      for (const model::EnumVariant& variant : e->variants) {
        if (renamed(variant.fields)) return true;
        if (e->repr.kind == EnumRepr::Kind::Internal) {
          if (auto inlined = inlined_struct(contract, variant); inlined && renamed(inlined->fields())) return true;
        }
        if (e->repr.kind == EnumRepr::Kind::External && variant.de_name && model::kind_of(variant) != VariantKind::Unit) {
          return true;
        }
      }
    }
  }
  return false;
}

}  // namespace vantrel::engine::gen
