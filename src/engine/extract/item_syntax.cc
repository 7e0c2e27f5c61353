// Reads every piece of an item's syntax that lowering consults, in one pass
// over the item.
#include "engine/extract/item_syntax.h"

#include <utility>

#include "syntax/syntax.h"

namespace vantrel::engine::extract {

namespace {

/// The serde attributes of a field that has none. Every such field of every
/// file shares this one record, which is never changed.
const SharedSerdeAttrs& plain_serde() {
  static const SharedSerdeAttrs kPlain =
      std::make_shared<const SharedSerdeAttrs::element_type>(syntax::SerdeAttrs{});
  return kPlain;
}

}  // namespace

FieldsSyntax read_fields_syntax(const rustsyn::Fields& fields, bool container_default) {
  FieldsSyntax out;
  out.reserve(fields.list.size());
  for (const rustsyn::Field& field : fields.list) {
    if (!field.name) {
      out.emplace_back();
      continue;
    }
    auto serde = syntax::SerdeAttrs::from_attrs(field.attrs);
    if (serde.ok() && *serde == syntax::SerdeAttrs{}) {
      out.emplace_back(FieldSyntax{plain_serde(), std::nullopt, syntax::doc_string(field.attrs)});
    } else {
      out.emplace_back(FieldSyntax{std::make_shared<const SharedSerdeAttrs::element_type>(std::move(serde)),
                                   std::nullopt, syntax::doc_string(field.attrs)});
    }
    FieldSyntax& read = *out.back();
    if (read.serde->ok()) read.shape = syntax::FieldWireShape::from_type(field.ty, **read.serde, container_default);
  }
  return out;
}

namespace {

/// Frees the attributes of the named fields in `fields`: lowering reads them
/// only as `read_fields_syntax` gave them, and the summary lives as long as
/// its file is parsed. A tuple field keeps its own, which lowering checks for
/// serde attributes it refuses.
void drop_named_field_attrs(rustsyn::Fields& fields) {
  for (rustsyn::Field& field : fields.list) {
    if (field.name) field.attrs = {};
  }
}

}  // namespace

DeclSyntax read_decl_syntax(const rustsyn::Item& item, bool api_error) {
  bool is_struct = item.kind() == rustsyn::ItemKind::Struct;
  rustsyn::StructItem as_struct(item.node());
  rustsyn::EnumItem as_enum(item.node());
  DeclSyntax decl{is_struct ? as_struct.name() : as_enum.name(),
                  is_struct ? as_struct.generics() : as_enum.generics(),
                  syntax::SerdeAttrs::from_attrs(item.attrs()),
                  syntax::doc_string(item.attrs()),
                  {},
                  {},
                  {}};
  if (is_struct) {
    decl.fields = as_struct.fields();
    // A struct's `#[serde(default)]` makes every field defaulted.
    decl.field_syntax = read_fields_syntax(decl.fields, decl.serde.ok() && decl.serde->use_default);
    drop_named_field_attrs(decl.fields);
    return decl;
  }
  for (rustsyn::Variant& variant : as_enum.variants()) {
    auto serde = syntax::SerdeAttrs::from_attrs(variant.attrs);
    FieldsSyntax fields = read_fields_syntax(variant.fields);
    drop_named_field_attrs(variant.fields);
    std::optional<std::string> docs = syntax::doc_string(variant.attrs);
    std::optional<base::Result<syntax::StatusAttr, rustsyn::SynError>> status;
    if (api_error) status = syntax::StatusAttr::from_variant(variant);
    decl.variants.push_back(
        VariantSyntax{std::move(variant), std::move(serde), std::move(fields), std::move(docs), std::move(status)});
  }
  return decl;
}

namespace {

/// The position of the handler attribute: the first whose path ends in `api`.
std::optional<size_t> api_attribute_index(const rustsyn::Item& item) {
  const std::vector<rustsyn::Attribute>& attrs = item.attrs();
  for (size_t i = 0; i < attrs.size(); ++i) {
    if (!attrs[i].is_doc_comment() && attrs[i].path().last() == "api") return i;
  }
  return std::nullopt;
}

bool has_attribute(const rustsyn::Item& item, std::string_view name) {
  for (const rustsyn::Attribute& attr : item.attrs()) {
    if (!attr.is_doc_comment() && attr.path().last() == name) return true;
  }
  return false;
}

}  // namespace

bool reads_body(const rustsyn::Item& item) {
  return item.kind() == rustsyn::ItemKind::Fn && has_attribute(item, "api_router");
}

std::shared_ptr<const ItemSyntax> read_item_syntax(const rustsyn::Item& item, bool api_derive, bool api_error) {
  ItemSyntax read;
  if (api_derive) read.decl = std::make_unique<const DeclSyntax>(read_decl_syntax(item, api_error));
  if (item.kind() == rustsyn::ItemKind::Fn) {
    if (std::optional<size_t> index = api_attribute_index(item)) {
      EndpointSyntax endpoint{*index, syntax::ApiAttr::from_attribute(item.attrs()[*index]), std::nullopt};
      if (endpoint.attr.ok()) {
        endpoint.signature = syntax::analyze_endpoint(*endpoint.attr, rustsyn::FnItem(item.node()));
      }
      read.endpoint = std::make_unique<const EndpointSyntax>(std::move(endpoint));
    }
    if (reads_body(item)) {
      RouterSyntax router;
      if (rustsyn::Node body = rustsyn::FnItem(item.node()).body()) {
        rustsyn::walk_method_calls(body, [&](const rustsyn::MethodCall& call) { router.calls.push_back(call); });
      }
      read.router = std::make_unique<const RouterSyntax>(std::move(router));
    }
  }
  if (!read.decl && !read.endpoint && !read.router) return nullptr;
  return std::make_shared<const ItemSyntax>(std::move(read));
}

}  // namespace vantrel::engine::extract
