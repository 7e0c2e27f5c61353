// Which runtime names a package must alias: those it declares itself.
#include "engine/gen/runtime_names.h"

#include <array>
#include <set>
#include <variant>

#include "engine/gen/client.h"

namespace vantrel::engine::gen {

namespace {

/// Every name that a generated file holding API names imports from
/// "@vantrel/effect-runtime" or "@vantrel/effect-runtime/compat". client.ts
/// imports `Context`, `Layer` and `FetchClientConfig` too, but declares no
/// name of the API, so those never need an alias.
constexpr std::array<std::string_view, 13> kRuntimeNames = {
    "ApiClientError",   "BinaryRequestBody",        "Effect",
    "Schema",           "Stream",                   "bigInteger",
    "decodeWithSchema", "encodeWithSchema",         "makeBinaryDownloadClient",
    "makeBinaryUploadClient", "makeSseClient",      "makeUnaryHttpClient",
    "renameOnSend"};

/// The names that the package's own files declare at their top level.
std::set<std::string, std::less<>> declared_names(const model::Contract& contract) {
  std::set<std::string, std::less<>> names;
  for (const model::TypeDecl& type : contract.types) {
    names.insert(type.ts_name);
    // A type parameter is a name inside its generic schema function, where
    // it would hide a runtime name of the same spelling.
    names.insert(type.type_params.begin(), type.type_params.end());
    if (const auto* e = std::get_if<model::TypeShape::Enum>(&type.shape.value)) {
      for (const model::EnumVariant& variant : e->variants) names.insert(type.ts_name + variant.rust_name);
    }
  }
  for (const model::ErrorDecl& error : contract.errors) {
    names.insert(error.ts_name);
    names.insert("decode" + error.ts_name);
    for (const model::ErrorVariant& variant : error.variants) names.insert(variant.tag);
  }
  for (const model::Endpoint& endpoint : contract.endpoints) {
    names.insert(endpoint.ts_name);
    names.insert(args_name(endpoint.ts_name));
    names.insert(route_name(endpoint.ts_name));
  }
  return names;
}

}  // namespace

RuntimeNames RuntimeNames::for_contract(const model::Contract& contract) {
  RuntimeNames result;
  std::set<std::string, std::less<>> declared = declared_names(contract);
  for (std::string_view name : kRuntimeNames) {
    if (declared.count(name) == 0) continue;
    std::string alias = std::string(name) + "$";
    while (declared.count(alias) != 0) alias += "$";
    result.aliases_.emplace(std::string(name), std::move(alias));
  }
  return result;
}

std::string RuntimeNames::local(std::string_view name) const {
  auto found = aliases_.find(name);
  return found == aliases_.end() ? std::string(name) : found->second;
}

std::string RuntimeNames::specifier(std::string_view name) const {
  auto found = aliases_.find(name);
  return found == aliases_.end() ? std::string(name) : std::string(name) + " as " + found->second;
}

}  // namespace vantrel::engine::gen
