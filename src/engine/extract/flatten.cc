#include "engine/extract/flatten.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace vantrel::engine::extract {
namespace {

using model::Diagnostic;
using model::Field;
using model::SymbolId;
using model::TypeExpr;

/// A field list with what flattening put in it.
struct Merged {
  std::vector<Field> fields;
  std::optional<TypeExpr> rest;
};

class Flattener {
 public:
  Flattener(const LoweredTypes& types, const std::set<SymbolId>& flattened, std::vector<Diagnostic>& diagnostics)
      : types_(types), flattened_(flattened), diagnostics_(diagnostics) {}

  /// The merged fields of a struct that is not reached through a flattened
  /// field (nothing when it flattens itself: reported at that field).
  std::optional<Merged> resolve_struct(const model::TypeDecl& decl, const model::TypeShape::Struct& shape) {
    return resolve(decl, shape, nullptr);
  }

  bool holds_flattened(const std::vector<Field>& fields) const {
    return std::any_of(fields.begin(), fields.end(), [&](const Field& f) { return flattened_.count(f.id) != 0; });
  }

  /// `fields` of `owner` with each flattened field replaced. `rest_allowed`
  /// is false for variants, whose representation has no place for a map of
  /// the remaining keys.
  Merged merge(const std::vector<Field>& fields, const std::string& owner, bool deny_unknown_fields,
               bool rest_allowed) {
    Merged out;
    for (const Field& field : fields) {
      if (flattened_.count(field.id) == 0) {
        add(out, field, owner);
        continue;
      }
      if (deny_unknown_fields) {
        refuse(field, "`" + owner + "` cannot use serde deny_unknown_fields with a flattened field; serde does not "
                      "support the two together");
        continue;
      }
      expand(out, field, owner, rest_allowed);
    }
    return out;
  }

 private:
  void refuse(const Field& field, std::string message) {
    diagnostics_.push_back(Diagnostic::error("invalid-api-item", std::move(message), field.spans.full));
  }

  /// Appends `field`, unless a key it is written or read under is taken.
  void add(Merged& out, Field field, const std::string& owner) {
    auto read_name = [](const Field& f) { return f.de_name ? *f.de_name : f.wire_name; };
    for (const Field& taken : out.fields) {
      if (taken.wire_name == field.wire_name || read_name(taken) == read_name(field)) {
        refuse(field, "key `" + field.wire_name + "` comes twice in `" + owner +
                          "` through serde flatten; serde would write it twice and read only one");
        return;
      }
    }
    out.fields.push_back(std::move(field));
  }

  void expand(Merged& out, const Field& field, const std::string& owner, bool rest_allowed) {
    const TypeExpr& ty = field.ty;
    if (const auto* map = std::get_if<TypeExpr::Map>(&ty.value)) {
      const auto* key = std::get_if<model::Primitive>(&map->key->value);
      const auto* value = std::get_if<model::ExternalType>(&map->value->value);
      if (key == nullptr || *key != model::Primitive::String || value == nullptr ||
          *value != model::ExternalType::JsonValue) {
        return refuse(field, "a flattened map must be keyed by String and hold serde_json::Value: only then can a "
                             "client tell the remaining keys from the named fields");
      }
      if (!rest_allowed) {
        return refuse(field, "a flattened map is supported in structs only, not in enum variants");
      }
      if (out.rest) return refuse(field, "`" + owner + "` flattens a second map; serde gives each every remaining key");
      out.rest = *map->value;
      return;
    }
    const auto* named = std::get_if<TypeExpr::Named>(&ty.value);
    auto decl = named ? types_.find(named->id) : types_.end();
    const auto* shape =
        decl != types_.end() ? std::get_if<model::TypeShape::Struct>(&decl->second->shape.value) : nullptr;
    if (shape == nullptr) {
      return refuse(field, "serde flatten is supported for Api structs with named fields and for maps of "
                           "serde_json::Value; `" + field.rust_name + "` holds neither");
    }
    if (shape->deny_unknown_fields) {
      return refuse(field, "`" + decl->second->rust_name +
                               "` cannot be flattened: it uses serde deny_unknown_fields, which serde does not support "
                               "with flatten");
    }
    std::optional<Merged> inner = resolve(*decl->second, *shape, &field);
    if (!inner) return;
    for (Field& f : inner->fields) {
      f.ty = model::substituted(f.ty, decl->second->type_params, named->args);
      add(out, std::move(f), owner);
    }
    if (inner->rest) {
      if (out.rest) return refuse(field, "`" + owner + "` flattens a second map; serde gives each every remaining key");
      out.rest = model::substituted(*inner->rest, decl->second->type_params, named->args);
    }
  }

  /// The merged fields of a struct, worked out once per struct (and so
  /// reported once) whether it is flattened somewhere, holds flattened
  /// fields, or both. `use` is the flattened field that reached it, if any.
  std::optional<Merged> resolve(const model::TypeDecl& decl, const model::TypeShape::Struct& shape,
                                const Field* use) {
    if (auto done = resolved_.find(decl.id); done != resolved_.end()) return done->second;
    if (!visiting_.insert(decl.id).second) {
      if (use) refuse(*use, "`" + decl.rust_name + "` flattens itself; serde would recurse without end");
      return std::nullopt;
    }
    Merged merged = merge(shape.fields, decl.rust_name, shape.deny_unknown_fields, true);
    if (shape.rest) merged.rest = shape.rest;
    visiting_.erase(decl.id);
    resolved_.emplace(decl.id, merged);
    return merged;
  }

  const LoweredTypes& types_;
  const std::set<SymbolId>& flattened_;
  std::vector<Diagnostic>& diagnostics_;
  std::map<SymbolId, Merged> resolved_;
  std::set<SymbolId> visiting_;
};

}  // namespace

void merge_flattened(LoweredTypes& types, LoweredErrors& errors,
                     const std::set<SymbolId>& flattened, std::vector<Diagnostic>& diagnostics) {
  if (flattened.empty()) return;
  // Every merge reads the declarations as lowering left them; the results
  // are put in place afterwards.
  Flattener flattener(types, flattened, diagnostics);
  std::vector<std::pair<std::vector<Field>*, Merged>> results;
  std::vector<std::pair<model::TypeShape::Struct*, std::optional<TypeExpr>>> rests;
  // Only a record that holds a flattened field is edited (and so copied
  // when shared); the flattener reads the copy as it read the original.
  auto holds_flattened = [&](const auto& variants) {
    return std::any_of(variants.begin(), variants.end(),
                       [&](const auto& variant) { return flattener.holds_flattened(variant.fields); });
  };
  for (auto& [id, shared] : types) {
    if (const auto* s = std::get_if<model::TypeShape::Struct>(&shared->shape.value)) {
      if (!flattener.holds_flattened(s->fields)) continue;
      std::optional<Merged> merged = flattener.resolve_struct(*shared, *s);
      if (!merged) merged.emplace();
      auto& edited = std::get<model::TypeShape::Struct>(shared.edit().shape.value);
      rests.emplace_back(&edited, merged->rest);
      results.emplace_back(&edited.fields, std::move(*merged));
    } else if (const auto* e = std::get_if<model::TypeShape::Enum>(&shared->shape.value)) {
      if (!holds_flattened(e->variants)) continue;
      model::TypeDecl& decl = shared.edit();
      for (model::EnumVariant& variant : std::get<model::TypeShape::Enum>(decl.shape.value).variants) {
        if (!flattener.holds_flattened(variant.fields)) continue;
        results.emplace_back(&variant.fields,
                             flattener.merge(variant.fields, decl.rust_name + "::" + variant.rust_name, false, false));
      }
    }
  }
  for (auto& [id, shared] : errors) {
    if (!holds_flattened(shared->variants)) continue;
    model::ErrorDecl& error = shared.edit();
    for (model::ErrorVariant& variant : error.variants) {
      if (!flattener.holds_flattened(variant.fields)) continue;
      results.emplace_back(&variant.fields,
                           flattener.merge(variant.fields, error.rust_name + "::" + variant.rust_name, false, false));
    }
  }
  for (auto& [fields, merged] : results) *fields = std::move(merged.fields);
  for (auto& [shape, rest] : rests) {
    if (rest) shape->rest = std::move(rest);
  }
}

}  // namespace vantrel::engine::extract
