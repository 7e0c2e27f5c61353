#include "engine/extract/deny_unknown_fields.h"

#include <vector>

#include "rustsyn/items.h"
#include "syntax/serde_attrs.h"

namespace vantrel::engine::extract {
namespace {

/// The answer for the struct whose name starts at `name_start` among `items`,
/// looking into the inline module that holds the offset. The first struct or
/// module that spans the offset decides.
bool struct_denies(const std::vector<rustsyn::Item>& items, uint32_t name_start) {
  for (const rustsyn::Item& item : items) {
    if (item.range().start > name_start || item.range().end <= name_start) continue;
    if (item.kind() == rustsyn::ItemKind::Struct) {
      auto ident = item.ident();
      if (!ident || ident->range.start != name_start) return false;
      auto attrs = syntax::SerdeAttrs::from_attrs(item.attrs());
      return attrs && attrs->deny_unknown_fields;
    }
    if (item.kind() == rustsyn::ItemKind::Mod) {
      rustsyn::Node body = item.node().field("body");
      if (!body) return false;
      return struct_denies(rustsyn::items_of(body), name_start);
    }
  }
  return false;
}

}  // namespace

bool DenyUnknownFieldsReader::operator()(const model::TypeDecl& decl) {
  auto tree = tree_of(decl.spans.name.file);
  if (!tree) return false;
  return struct_denies(rustsyn::items_of(tree->root()), decl.spans.name.start);
}

std::shared_ptr<const rustsyn::SourceFile> DenyUnknownFieldsReader::tree_of(const std::string& file) {
  auto [it, inserted] = trees_.try_emplace(file);
  if (!inserted) return it->second;
  model::SharedText text = files_.read(root_ / file);
  if (!text) return nullptr;
  const PreparedFile* prepared = parsed_ != nullptr ? parsed_->find(root_ / file, *text) : nullptr;
  it->second = prepared != nullptr ? prepared->tree : rustsyn::SourceFile::parse(*text);
  return it->second;
}

}  // namespace vantrel::engine::extract
