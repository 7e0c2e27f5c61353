// Enum checks over the finished contract. Overlap is judged conservatively:
// a warning names only variants that certainly accept the same JSON, so an
// untagged enum that is fine never warns.
#include "engine/extract/enum_payloads.h"

#include <algorithm>
#include <string>

namespace vantrel::engine::extract {
namespace {

const model::TypeDecl* find_decl(const model::Contract& contract, const model::SymbolId& id) {
  for (const model::TypeDecl& decl : contract.types) {
    if (decl.id == id) return &decl;
  }
  return nullptr;
}

bool holds_struct(const model::Contract& contract, const model::EnumVariant& variant) {
  const auto* named = std::get_if<model::TypeExpr::Named>(&variant.elements.front().value);
  const model::TypeDecl* decl = named ? find_decl(contract, named->id) : nullptr;
  return decl && std::holds_alternative<model::TypeShape::Struct>(decl->shape.value);
}

/// Whether every JSON value `later` reads is also read by `earlier`, as far
/// as the contract shows: the same payload, or (for named fields) every field
/// `earlier` requires present in `later` with the same type, since unknown
/// keys are ignored.
bool shadows(const model::EnumVariant& earlier, const model::EnumVariant& later) {
  model::VariantKind kind = model::kind_of(earlier);
  if (kind != model::kind_of(later)) return false;
  switch (kind) {
    case model::VariantKind::Unit:
      return true;
    case model::VariantKind::Newtype:
    case model::VariantKind::Tuple:
      return earlier.elements == later.elements;
    case model::VariantKind::Struct:
      return std::all_of(earlier.fields.begin(), earlier.fields.end(), [&](const model::Field& required) {
        if (required.optionality != model::Optionality::Required) return true;
        return std::any_of(later.fields.begin(), later.fields.end(), [&](const model::Field& f) {
          return f.wire_name == required.wire_name && f.ty == required.ty &&
                 f.optionality == model::Optionality::Required;
        });
      });
  }
  return false;
}

}  // namespace

void check_enum_payloads(const model::Contract& contract, std::vector<model::Diagnostic>& diagnostics) {
  for (const model::TypeDecl& decl : contract.types) {
    const auto* shape = std::get_if<model::TypeShape::Enum>(&decl.shape.value);
    if (!shape) continue;
    const auto& variants = shape->variants;
    for (size_t i = 0; i < variants.size(); ++i) {
      const model::EnumVariant& variant = variants[i];
      if (shape->repr.kind == model::EnumRepr::Kind::Internal && model::kind_of(variant) == model::VariantKind::Newtype &&
          !holds_struct(contract, variant)) {
        diagnostics.push_back(model::Diagnostic::error(
            "invalid-api-item",
            "variant `" + variant.rust_name + "` of `" + decl.rust_name +
                "` is tagged by serde tag but holds no Api struct; serde can write only a struct's fields beside the "
                "tag",
            variant.spans.full));
      }
      if (shape->repr.kind != model::EnumRepr::Kind::Untagged) continue;
      for (size_t j = 0; j < i; ++j) {
        if (!shadows(variants[j], variant)) continue;
        diagnostics.push_back(model::Diagnostic::warning(
            "untagged-overlap",
            "variant `" + variant.rust_name + "` of untagged `" + decl.rust_name + "` is never read: `" +
                variants[j].rust_name + "`, declared before it, accepts the same JSON, and serde and the client both "
                "take the first variant that reads",
            variant.spans.name));
        break;
      }
    }
  }
}

}  // namespace vantrel::engine::extract
