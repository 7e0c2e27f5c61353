// The names that generated files holding API names import from the runtime
// package and its compat entry (`Schema`, `Effect`, `decodeWithSchema`, ...). A package that
// declares one of them itself (an API type called `Schema`, `Effect` or
// `Stream`, an error called `ApiClientError`) imports the runtime's name
// under an alias, the name followed by "$": no Rust identifier holds a "$",
// so the alias never meets a name of the API. Packages that declare none of
// them use the plain names, and their text is what it always was.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "model/ir.h"

namespace vantrel::engine::gen {

class RuntimeNames {
 public:
  /// Aliases exactly the runtime names that a file of `contract`'s package
  /// would also declare: type, variant interface, error, error class,
  /// decoder, client function, arguments and route names.
  static RuntimeNames for_contract(const model::Contract& contract);

  /// The name under which generated code refers to the runtime's `name`.
  std::string local(std::string_view name) const;
  /// `name` as an import specifier: "name", or "name as alias".
  std::string specifier(std::string_view name) const;

  bool operator==(const RuntimeNames&) const = default;

 private:
  std::map<std::string, std::string, std::less<>> aliases_;
};

}  // namespace vantrel::engine::gen
