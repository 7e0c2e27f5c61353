#include "engine/extract/lowering_memo.h"

namespace vantrel::engine::extract {

std::shared_ptr<const LoweredDecl> LoweringMemo::find(const ModulePath& module, std::string_view name) const {
  auto in_module = decls.find(module);
  if (in_module == decls.end()) return nullptr;
  auto it = in_module->second.find(name);
  return it == in_module->second.end() ? nullptr : it->second;
}

void LoweringMemo::insert(const ModulePath& module, const std::string& name, std::shared_ptr<const LoweredDecl> decl) {
  decls[module][name] = std::move(decl);
}

void LoweringMemo::merge(LoweringMemo&& other) {
  for (auto& [module, names] : other.decls) {
    auto& into = decls[module];
    for (auto& [name, decl] : names) into[name] = std::move(decl);
  }
  other.decls.clear();
}

}  // namespace vantrel::engine::extract
