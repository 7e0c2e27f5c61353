/*
 * Lists the type parameters of a Rust generic list, in order, for a schema to bind: lifetimes are
 * skipped and the first const or other parameter fails with an error on that node.
 */
#include "syntax/generics.h"

namespace vantrel::syntax {

base::Result<std::vector<TypeParam>, SynError> type_params(const rustsyn::Generics& generics, std::string_view label) {
  std::vector<TypeParam> params;
  for (const rustsyn::Node& node : generics.param_nodes()) {
    // Lifetimes are skipped, so `<'a, T>` yields only T.
    if (node.is("lifetime_parameter") || node.is("lifetime")) continue;
    if (node.is("const_parameter")) {
      return base::err(SynError{std::string(label) + " cannot have const parameters; a schema has no place for them",
                                node.range()});
    }
    if (!node.is("type_parameter")) {
      return base::err(SynError{std::string(label) + " cannot have this generic parameter", node.range()});
    }
    // The name is copied as text, and a `T = String` default is kept as a Type.
    TypeParam param{std::string(node.field("name").text()), std::nullopt};
    if (rustsyn::Node ty = node.field("default_type")) param.default_type = rustsyn::Type(ty);
    params.push_back(std::move(param));
  }
  return params;
}

}  // namespace vantrel::syntax
