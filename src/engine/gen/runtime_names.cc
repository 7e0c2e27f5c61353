// Which runtime names a package must alias: those it declares itself.
#include "engine/gen/runtime_names.h"

#include <algorithm>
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

/// Whether `name` is a runtime name followed by nothing but `$` signs: a
/// runtime name itself or one of its possible aliases.
bool may_clash(std::string_view name) {
  const size_t base = name.find_last_not_of('$');
  if (base == std::string_view::npos) return false;
  name = name.substr(0, base + 1);
  return std::find(kRuntimeNames.begin(), kRuntimeNames.end(), name) != kRuntimeNames.end();
}

/// The names that the package's own files declare at their top level, of
/// those that may clash with a runtime name or its alias: a workspace
/// declares tens of thousands of names, and a set of all of them was a few
/// percent of each rebuild.
std::set<std::string, std::less<>> declared_names(const model::Contract& contract) {
  std::set<std::string, std::less<>> names;
  auto add = [&](std::string_view name) {
    if (may_clash(name)) names.emplace(name);
  };
  for (const model::TypeDecl& type : contract.types) {
    add(type.ts_name);
    // A type parameter is a name inside its generic schema function, where
    // it would hide a runtime name of the same spelling.
    for (const std::string& param : type.type_params) add(param);
    if (const auto* e = std::get_if<model::TypeShape::Enum>(&type.shape.value)) {
      for (const model::EnumVariant& variant : e->variants) add(type.ts_name + variant.rust_name);
    }
  }
  for (const model::ErrorDecl& error : contract.errors) {
    add(error.ts_name);
    add("decode" + error.ts_name);
    for (const model::ErrorVariant& variant : error.variants) add(variant.tag);
  }
  for (const model::Endpoint& endpoint : contract.endpoints) {
    add(endpoint.ts_name);
    add(args_name(endpoint.ts_name));
    add(route_name(endpoint.ts_name));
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
