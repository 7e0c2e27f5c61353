/*
 * Reports map key types in the contract that serde_json cannot write as JSON strings.
 * check_map_keys gathers every type expression from struct fields, enum variant fields and
 * elements, other declaration shapes, and endpoint JSON request and response bodies and stream
 * items. It passes each one to check_expr, which recurses through child expressions. check_expr
 * reports each map whose key is a named type that fails is_string_key. is_string_key_at follows
 * newtypes, with their type arguments substituted, until it reaches an accepted key or rejects it.
 * Errors are appended to `diagnostics`, which is never cleared.
 */
#include "engine/extract/map_keys.h"

#include <string>

namespace vantrel::engine::extract {
namespace {

constexpr const char* kMessage =
    "API map keys must be String, an integer, bool, Uuid, a newtype over one of them or an enum of unit variants "
    "(serde_json writes them as strings)";

// Linear scan that returns the first declaration with a matching id, or null when none matches.
const model::TypeDecl* find_type(const model::Contract& contract, const model::SymbolId& id) {
  for (const model::TypeDecl& decl : contract.types)
    if (decl.id == id) return &decl;
  return nullptr;
}

bool is_string_key_at(const model::Contract& contract, const model::TypeExpr& key, int depth) {
  // Uuid is the only external type accepted.
  if (const auto* e = std::get_if<model::ExternalType>(&key.value)) return *e == model::ExternalType::Uuid;
  // Any primitive is accepted except the two float kinds.
  if (const auto* p = std::get_if<model::Primitive>(&key.value))
    return *p != model::Primitive::F32 && *p != model::Primitive::F64;
  const auto* named = std::get_if<model::TypeExpr::Named>(&key.value);
  // Beyond 64 newtype levels the key is rejected, which stops recursion through newtypes that
  // refer back to themselves.
  if (named == nullptr || depth > 64) return false;
  const model::TypeDecl* decl = find_type(contract, named->id);
  if (decl == nullptr) return false;
  if (const auto* newtype = std::get_if<model::TypeShape::Newtype>(&decl->shape.value))
    return is_string_key_at(contract, model::substituted(newtype->inner, decl->type_params, named->args), depth + 1);
  const auto* en = std::get_if<model::TypeShape::Enum>(&decl->shape.value);
  // Only externally tagged enums are accepted, and an enum with no variants is rejected.
  if (en == nullptr || en->repr.kind != model::EnumRepr::Kind::External || en->variants.empty()) return false;
  for (const model::EnumVariant& variant : en->variants)
    if (model::kind_of(variant) != model::VariantKind::Unit) return false;
  return true;
}

/// Reports every map below `ty` with a named key that is no string key.
void check_expr(const model::Contract& contract, const model::TypeExpr& ty, const model::Span& at,
                std::vector<model::Diagnostic>& diagnostics) {
  if (const auto* map = std::get_if<model::TypeExpr::Map>(&ty.value)) {
    // Only named keys are looked up; a key written directly as a primitive or external type is not
    // reported here.
    if (std::holds_alternative<model::TypeExpr::Named>(map->key->value) && !is_string_key(contract, *map->key))
      diagnostics.push_back(model::Diagnostic::error("invalid-map-key", kMessage, at));
  }
  // Maps nested anywhere inside are checked too, and all errors point at the same span `at`.
  model::for_each_child(ty, [&](const model::TypeExpr& child) { check_expr(contract, child, at, diagnostics); });
}

void check_fields(const model::Contract& contract, const std::vector<model::Field>& fields,
                  std::vector<model::Diagnostic>& diagnostics) {
  for (const model::Field& field : fields) check_expr(contract, field.ty, field.spans.name, diagnostics);
}

}  // namespace

bool is_string_key(const model::Contract& contract, const model::TypeExpr& key) {
  return is_string_key_at(contract, key, 0);
}

void check_map_keys(const model::Contract& contract, std::vector<model::Diagnostic>& diagnostics) {
  for (const model::TypeDecl& decl : contract.types) {
    if (const auto* s = std::get_if<model::TypeShape::Struct>(&decl.shape.value)) {
      check_fields(contract, s->fields, diagnostics);
    } else if (const auto* e = std::get_if<model::TypeShape::Enum>(&decl.shape.value)) {
      for (const model::EnumVariant& variant : e->variants) {
        check_fields(contract, variant.fields, diagnostics);
        for (const model::TypeExpr& element : variant.elements)
          check_expr(contract, element, variant.spans.name, diagnostics);
      }
    } else {
      // Every other shape hands over its type expressions, and errors point at the declaration's
      // name.
      model::for_each_shape_type(decl.shape, [&](const model::TypeExpr& ty) {
        check_expr(contract, ty, decl.spans.name, diagnostics);
      });
    }
  }
  for (const model::Endpoint& endpoint : contract.endpoints) {
    // Endpoint errors point at the endpoint's attribute when it has one, else at its name.
    const model::Span& at = endpoint.spans.attr ? *endpoint.spans.attr : endpoint.spans.name;
    if (endpoint.request.body)
      if (const auto* json = std::get_if<model::RequestBody::Json>(&endpoint.request.body->value))
        check_expr(contract, json->ty, at, diagnostics);
    if (const auto* json = std::get_if<model::SuccessBody::Json>(&endpoint.success.body.value))
      check_expr(contract, json->ty, at, diagnostics);
    if (const auto* stream = std::get_if<model::SuccessBody::Stream>(&endpoint.success.body.value))
      check_expr(contract, stream->item, at, diagnostics);
  }
}

}  // namespace vantrel::engine::extract
