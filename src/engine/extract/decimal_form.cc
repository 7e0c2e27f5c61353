#include "engine/extract/decimal_form.h"

#include <algorithm>
#include <variant>

namespace vantrel::engine::extract {

namespace {

bool enables(const std::vector<Package>& packages, std::string_view feature) {
  return std::any_of(packages.begin(), packages.end(), [&](const Package& package) {
    return std::binary_search(package.decimal_features.begin(), package.decimal_features.end(), feature);
  });
}

void rewrite(model::TypeExpr& ty) {
  if (auto* external = std::get_if<model::ExternalType>(&ty.value)) {
    if (*external == model::ExternalType::Decimal) *external = model::ExternalType::DecimalNumber;
    return;
  }
  if (auto* named = std::get_if<model::TypeExpr::Named>(&ty.value)) {
    for (model::TypeExpr& arg : named->args) rewrite(arg);
  } else if (auto* option = std::get_if<model::TypeExpr::Option>(&ty.value)) {
    rewrite(*option->inner);
  } else if (auto* list = std::get_if<model::TypeExpr::List>(&ty.value)) {
    rewrite(*list->inner);
  } else if (auto* map = std::get_if<model::TypeExpr::Map>(&ty.value)) {
    // A key is a string on the wire whatever the value's form.
    rewrite(*map->value);
  } else if (auto* tuple = std::get_if<model::TypeExpr::Tuple>(&ty.value)) {
    for (model::TypeExpr& element : tuple->elements) rewrite(element);
  }
}

void rewrite_fields(std::vector<model::Field>& fields) {
  for (model::Field& field : fields) rewrite(field.ty);
}

void rewrite_shape(model::TypeShape& shape) {
  if (auto* s = std::get_if<model::TypeShape::Struct>(&shape.value)) {
    rewrite_fields(s->fields);
    if (s->rest) rewrite(*s->rest);
  } else if (auto* e = std::get_if<model::TypeShape::Enum>(&shape.value)) {
    for (model::EnumVariant& variant : e->variants) {
      rewrite_fields(variant.fields);
      for (model::TypeExpr& element : variant.elements) rewrite(element);
    }
  } else if (auto* n = std::get_if<model::TypeShape::Newtype>(&shape.value)) {
    rewrite(n->inner);
  } else if (auto* t = std::get_if<model::TypeShape::Tuple>(&shape.value)) {
    for (model::TypeExpr& element : t->elements) rewrite(element);
  }
}

void rewrite_endpoint(model::Endpoint& endpoint) {
  for (model::Param& param : endpoint.request.path_params) rewrite(param.ty);
  for (model::Param& param : endpoint.request.query_params) rewrite(param.ty);
  if (endpoint.request.body) {
    if (auto* json = std::get_if<model::RequestBody::Json>(&endpoint.request.body->value)) rewrite(json->ty);
  }
  if (auto* json = std::get_if<model::SuccessBody::Json>(&endpoint.success.body.value)) rewrite(json->ty);
  if (auto* stream = std::get_if<model::SuccessBody::Stream>(&endpoint.success.body.value)) rewrite(stream->item);
}

}  // namespace

DecimalForm decimal_form(const std::vector<Package>& packages) {
  // Only `serde-float` replaces the string; `serde-arbitrary-precision`
  // alone changes what serde reads, not what it writes.
  if (!enables(packages, "serde-float")) return DecimalForm::Text;
  return enables(packages, "serde-arbitrary-precision") ? DecimalForm::ExactNumber : DecimalForm::Number;
}

void apply_decimal_form(DecimalForm form, LoweredTypes& types, LoweredErrors& errors,
                        std::vector<model::Endpoint>& endpoints, std::vector<model::Diagnostic>& diagnostics) {
  if (form == DecimalForm::Text) return;
  for (auto& [id, decl] : types) rewrite_shape(decl.edit().shape);
  for (auto& [id, error] : errors)
    for (model::ErrorVariant& variant : error.edit().variants) rewrite_fields(variant.fields);
  for (model::Endpoint& endpoint : endpoints) rewrite_endpoint(endpoint);
  if (form == DecimalForm::ExactNumber) {
    diagnostics.push_back(model::Diagnostic::warning(
        "imprecise-decimal",
        "rust_decimal's `serde-float` and `serde-arbitrary-precision` write every digit of a `Decimal` as a JSON "
        "number; the client reads it as a JavaScript number, which holds about 15 significant digits"));
  }
}

}  // namespace vantrel::engine::extract
