// The type parameters of a generic API type. A generic struct or enum is
// declared once and its uses bind the parameters (`Page<User>`); lifetimes
// say nothing about the JSON and are passed over, while a const parameter
// has no counterpart in a schema.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "rustsyn/items.h"
#include "rustsyn/types.h"
#include "syntax/syn_error.h"

namespace vantrel::syntax {

struct TypeParam {
  std::string name;
  std::optional<rustsyn::Type> default_type;  ///< `T = String`
};

/// The type parameters of `generics`, in order. Fails with "{label} cannot
/// have const parameters; ..." on a const parameter, and on anything else
/// that is not a type parameter (a macro metavariable).
base::Result<std::vector<TypeParam>, SynError> type_params(const rustsyn::Generics& generics, std::string_view label);

}  // namespace vantrel::syntax
