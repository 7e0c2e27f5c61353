// What the generated TypeScript cannot keep. The checks look at the names the
// generator derives from the contract, by the generator's own rules: a type's
// name and, for an enum, the name of each variant's interface (the type's name
// and the variant's); an error's name, its decoder "decode" + name and its
// variants' classes (the tags); and per endpoint module the client functions,
// their arguments interfaces and route constants beside every name the module
// imports.
#include "engine/extract/ts_names.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "engine/extract/extract.h"
#include "model/ts_words.h"

namespace vantrel::engine::extract {

namespace {

using model::Diagnostic;

bool is_one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view candidate : names) {
    if (candidate == name) return true;
  }
  return false;
}

/// Why an API declaration named `name` cannot keep that name in generated
/// TypeScript, or nothing when it can. `words_checked`: reserved words and
/// TypeScript's type names were already refused elsewhere (error tags).
std::optional<std::string> unkeepable(std::string_view name, bool words_checked) {
  std::string quoted = "`";
  quoted += name;
  quoted += '`';
  if (!words_checked && model::is_reserved_ts_word(name)) return quoted + " is a reserved word in JavaScript";
  if (!words_checked && model::is_ts_type_keyword(name)) return quoted + " is one of TypeScript's own type names";
  if (is_one_of(name, {"ApiConfig", "layer"})) return "the generated client declares " + quoted + " itself";
  // Type texts and decoders name these globals; a declaration would hide them.
  if (is_one_of(name, {"Readonly", "ReadonlyArray", "Record", "Uint8Array", "undefined"})) {
    return "generated code refers to the global " + quoted;
  }
  // Client functions and decoders name schemas and errors inside functions
  // with these parameters, which would hide a declaration of the same name.
  if (is_one_of(name, {"args", "config", "input", "status"})) {
    return "generated code has a parameter named " + quoted + " where API names are used";
  }
  return std::nullopt;
}

void refuse(std::vector<Diagnostic>& diagnostics, const std::string& what, const std::string& name,
            const std::string& reason, const std::string& rename, const model::Span& span) {
  diagnostics.push_back(Diagnostic::error(
      "invalid-api-item", what + " `" + name + "` cannot keep its name in the generated TypeScript: " + reason +
                              "; rename " + rename,
      span));
}

/// Refuses declaration names that no generated file can hold.
void check_declaration_names(const model::Contract& contract, std::vector<Diagnostic>& diagnostics) {
  for (const model::TypeDecl& type : contract.types) {
    if (auto reason = unkeepable(type.ts_name, false)) {
      refuse(diagnostics, "API type", type.ts_name, *reason, "the type", type.spans.name);
    }
  }
  for (const model::ErrorDecl& error : contract.errors) {
    if (auto reason = unkeepable(error.ts_name, false)) {
      refuse(diagnostics, "API error", error.ts_name, *reason, "the enum", error.spans.name);
    }
    for (const model::ErrorVariant& variant : error.variants) {
      if (auto reason = unkeepable(variant.tag, true)) {
        refuse(diagnostics, "ApiError variant tag", variant.tag, *reason, "the variant or its serde rename",
               variant.spans.name);
      }
    }
  }
  for (const model::Endpoint& endpoint : contract.endpoints) {
    // The package's index exports the client's `ApiConfig` and `layer` beside
    // one namespace per endpoint module.
    if (is_one_of(endpoint.ts_module, {"ApiConfig", "layer"})) {
      diagnostics.push_back(Diagnostic::error(
          "invalid-api-item",
          "endpoint `" + endpoint.rust_name + "` belongs to the client module `" + endpoint.ts_module +
              "` (the first segment of its route), which the generated client declares itself; change the route",
          endpoint.spans.name));
    }
  }
}

/// Reports the names that the package's index exports from both schemas.ts
/// and errors.ts, or twice from one of them, beyond what the collision checks
/// of the declarations themselves cover: enum variant interfaces and error
/// decoders.
void check_exported_names(const model::Contract& contract, std::vector<Diagnostic>& diagnostics) {
  // Two declarations of one name are the collision checks' to report; their
  // names count once here. Hashed: only membership and counts are asked, for
  // every declaration of the contract.
  std::unordered_set<std::string_view> types, errors;
  std::unordered_map<std::string, int> uses;
  uses.reserve(contract.types.size() + 3 * contract.errors.size());
  for (const model::TypeDecl& type : contract.types) {
    if (!types.insert(type.ts_name).second) continue;
    ++uses[type.ts_name];
    if (const auto* e = std::get_if<model::TypeShape::Enum>(&type.shape.value)) {
      for (const model::EnumVariant& variant : e->variants) ++uses[type.ts_name + variant.rust_name];
    }
  }
  for (const model::ErrorDecl& error : contract.errors) {
    if (!errors.insert(error.ts_name).second) continue;
    ++uses[error.ts_name];
    ++uses["decode" + error.ts_name];
    for (const model::ErrorVariant& variant : error.variants) ++uses[variant.tag];
  }
  std::unordered_set<std::string> reported;
  for (const model::TypeDecl& type : contract.types) {
    const auto* e = std::get_if<model::TypeShape::Enum>(&type.shape.value);
    if (e == nullptr) continue;
    for (const model::EnumVariant& variant : e->variants) {
      const std::string name = type.ts_name + variant.rust_name;
      if (uses[name] < 2 || !reported.insert(name).second) continue;
      diagnostics.push_back(Diagnostic::error(
          "name-collision",
          "variant `" + variant.rust_name + "` of `" + type.ts_name + "` generates the interface `" + name +
              "`, which another generated declaration also names; rename the variant or the other declaration",
          variant.spans.name));
    }
  }
  for (const model::ErrorDecl& error : contract.errors) {
    const std::string name = "decode" + error.ts_name;
    if (uses[name] < 2 || !reported.insert(name).second) continue;
    diagnostics.push_back(Diagnostic::error(
        "name-collision",
        "API error `" + error.ts_name + "` generates the decoder `" + name +
            "`, which another generated declaration also names; rename the error or the other declaration",
        error.spans.name));
  }
}

/// The generated names of one endpoint: its client function, its arguments
/// interface (the function's name with an ASCII lower-case first letter
/// raised, then "Args") and its route constant (the name, then "Route").
std::array<std::string, 3> endpoint_names(const std::string& ts_name) {
  std::string args = ts_name;
  if (!args.empty() && args.front() >= 'a' && args.front() <= 'z') {
    args.front() = static_cast<char>(args.front() - 'a' + 'A');
  }
  return {ts_name, args + "Args", ts_name + "Route"};
}

/// Reports client functions, arguments interfaces and route constants that
/// take a name their module file already declares or imports.
void check_module_names(const model::Contract& contract, std::vector<Diagnostic>& diagnostics) {
  // Sets and counts are hashed: they only answer membership, and every
  // endpoint of the contract goes through them. The order of the reports
  // follows the modules and their endpoints.
  std::unordered_map<std::string_view, std::string_view> names;  // id to TypeScript name
  for (const model::TypeDecl& type : contract.types) names.emplace(type.id.str(), type.ts_name);
  std::map<std::string, std::vector<const model::Endpoint*>> modules;
  for (const model::Endpoint& endpoint : contract.endpoints) modules[endpoint.ts_module].push_back(&endpoint);
  std::vector<const model::SymbolId*> ids;
  for (const auto& [module, endpoints] : modules) {
    std::unordered_set<std::string> imported = {"ApiConfig"};
    for (const model::Endpoint* endpoint : endpoints) {
      ids.clear();
      collect_endpoint(*endpoint, ids);
      for (const model::SymbolId* id : ids) {
        if (auto found = names.find(id->str()); found != names.end()) imported.emplace(found->second);
      }
      for (const model::ErrorRef& error : endpoint->errors) {
        imported.insert(error.name);
        imported.insert("decode" + error.name);
      }
    }
    // Two endpoints with one client function name are the collision check's
    // to report; their names count once here.
    std::unordered_set<std::string_view> functions;
    std::unordered_map<std::string, int> declared;
    for (const model::Endpoint* endpoint : endpoints) {
      if (!functions.insert(endpoint->ts_name).second) continue;
      for (const std::string& name : endpoint_names(endpoint->ts_name)) ++declared[name];
    }
    std::set<std::string> reported;
    for (const model::Endpoint* endpoint : endpoints) {
      for (const std::string& name : endpoint_names(endpoint->ts_name)) {
        bool twice = declared[name] > 1;
        if (!twice && imported.count(name) == 0) continue;
        if (!reported.insert(name).second) continue;
        diagnostics.push_back(Diagnostic::error(
            "name-collision",
            "endpoint `" + endpoint->rust_name + "` generates `" + name + "` in the client module `" + module +
                "`, which that module also " + (twice ? "declares" : "imports") +
                "; rename the handler or the other item",
            endpoint->spans.name));
      }
    }
  }
}

}  // namespace

void check_ts_names(const model::Contract& contract, std::vector<Diagnostic>& diagnostics) {
  check_declaration_names(contract, diagnostics);
  check_exported_names(contract, diagnostics);
  check_module_names(contract, diagnostics);
}

}  // namespace vantrel::engine::extract
