// Endpoint lowering. A handler whose attribute or signature breaks a rule is
// left out with the syntax layer's message; once both are accepted the
// handler is always emitted, and a parameter, body or error type that cannot
// be represented is dropped with its own diagnostic.
#include "engine/extract/lower_endpoints.h"

#include <algorithm>

#include "syntax/api_attr.h"
#include "syntax/endpoint.h"
#include "syntax/rename.h"
#include "syntax/serde_attrs.h"
#include "syntax/syntax.h"

namespace vantrel::engine::extract {

namespace {

// Path parameters and query fields share this text, so both report the same message under the code
// "invalid-param-type".
constexpr std::string_view kInvalidParamType =
    "path and query parameters must be primitives, Uuid, DateTime<Utc>, NaiveDate, NaiveDateTime, Url, or Decimal";

// An SSE handler is sent as a GET; the stream is told apart by the success channel's transport,
// not by the method. The return after the switch gives the function a value on every path, in case
// the enum holds a value no case names.
model::HttpMethod http_method_of(syntax::ApiMethod method) {
  switch (method) {
    case syntax::ApiMethod::Get:
    case syntax::ApiMethod::Sse:
      return model::HttpMethod::Get;
    case syntax::ApiMethod::Post:
      return model::HttpMethod::Post;
    case syntax::ApiMethod::Put:
      return model::HttpMethod::Put;
    case syntax::ApiMethod::Patch:
      return model::HttpMethod::Patch;
    case syntax::ApiMethod::Delete:
      return model::HttpMethod::Delete;
  }
  return model::HttpMethod::Get;
}

/// Path and query parameters travel as strings: only scalars can.
bool is_param_type(const model::TypeExpr& ty) {
  // A primitive, or any external type except the free-form JSON value, can travel as a string. A
  // named declaration, and anything else that is neither a primitive nor an external type, fails.
  if (std::holds_alternative<model::Primitive>(ty.value)) return true;
  const auto* external = std::get_if<model::ExternalType>(&ty.value);
  return external && *external != model::ExternalType::JsonValue;
}

/// Lowers the handlers of one module.
class EndpointLowerer {
 public:
  // The lowerer holds only references, so the lowering context, module path and file must outlive
  // it. lower_endpoints keeps each lowerer within one module's callback.
  EndpointLowerer(ContractLowering& lowering, const ModulePath& module, const model::DisplayPath& file)
      : lowering_(lowering), module_(module), file_(file) {}

  std::optional<model::Endpoint> lower(const rustsyn::Item& item, const EndpointSyntax& syntax);

 private:
  void lower_path_param(const syntax::EndpointParam& param, const std::string& rust_path,
                        model::RequestShape& request);
  void lower_query(const rustsyn::Type& ty, model::RequestShape& request);
  void lower_query_fields(const ModulePath& module, const std::string& name, const FoundItem& found,
                          model::RequestShape& request);
  std::optional<model::ErrorRef> lower_error(const rustsyn::Type& ty);
  model::SuccessChannel lower_success(const syntax::EndpointSignature& signature);

  ContractLowering& lowering_;
  const ModulePath& module_;
  const model::DisplayPath& file_;
};

// A handler is left out entirely in two cases, each reported with the syntax layer's message: its
// attribute was refused, or its signature was refused. `read.signature` is filled only when the
// attribute parsed, so it is dereferenced only after that check. Past both checks an endpoint is
// always returned, even if every parameter was dropped.
std::optional<model::Endpoint> EndpointLowerer::lower(const rustsyn::Item& item, const EndpointSyntax& read) {
  const auto& attr = read.attr;
  if (!attr.ok()) {
    lowering_.push_syn_error(file_, attr.error());
    return std::nullopt;
  }
  rustsyn::FnItem fn(item.node());
  const auto& signature = *read.signature;
  if (!signature.ok()) {
    lowering_.push_syn_error(file_, signature.error());
    return std::nullopt;
  }
  rustsyn::Ident name = fn.name();
  model::Endpoint endpoint;
  endpoint.rust_name = std::string(name.text);
  endpoint.rust_path = module_;
  endpoint.rust_path.push_back(endpoint.rust_name);
  // Example: handler `list_users` in module {"api","users"} gets rust_path
  // {"api","users","list_users"}, and its id is built from kind "endpoint" and that path. Handlers
  // with the same name in different modules therefore get distinct ids.
  endpoint.id = model::SymbolId::from_parts("endpoint", endpoint.rust_path);
  std::string rust_path = model::joined_rust_path(endpoint.rust_path);

  // Parameters are walked in signature order, so path parameters keep the order they are written
  // in the function.
  for (const syntax::EndpointParam& param : signature->params) {
    switch (param.kind) {
      case syntax::ParamKind::Path:
        lower_path_param(param, rust_path, endpoint.request);
        break;
      case syntax::ParamKind::Query:
        lower_query(param.ty, endpoint.request);
        break;
      case syntax::ParamKind::Body: {
        std::optional<model::TypeExpr> ty = lowering_.lower_type(module_, file_, param.ty);
        // A later body parameter replaces an earlier one. The reset comes first so that a body
        // whose type fails to lower leaves no body, not the previous one.
        endpoint.request.body.reset();
        if (ty) endpoint.request.body = model::RequestBody{model::RequestBody::Json{std::move(*ty)}};
        break;
      }
      case syntax::ParamKind::Binary:
        // A binary upload replaces any JSON body. lower_success also switches the transport to
        // BinaryUpload for the same parameter.
        endpoint.request.body = model::RequestBody{model::RequestBody::Binary{}};
        break;
    }
  }
  // The error type is optional. If it fails to resolve, or is not an ApiError enum, the endpoint
  // is still emitted with no error reference.
  endpoint.success = lower_success(*signature);
  if (signature->error_type) {
    if (std::optional<model::ErrorRef> ref = lower_error(*signature->error_type)) {
      endpoint.errors.push_back(std::move(*ref));
    }
  }

  // The TypeScript module is derived from the route, and the TypeScript name is the camel-cased
  // Rust name, so `list_users` becomes `listUsers`. The route is kept exactly as the attribute
  // wrote it.
  endpoint.ts_module = syntax::default_ts_module(attr->path);
  endpoint.ts_name = syntax::to_camel_case(endpoint.rust_name);
  endpoint.route = attr->path;
  endpoint.method = http_method_of(attr->method);
  endpoint.docs = syntax::doc_string(item.attrs());
  // The three spans are the name, the whole item, and the attribute at attr_index.
  // read_item_syntax recorded that index as the first attribute whose path ends in `api`.
  endpoint.spans = model::DeclSpans{span_of(file_, name), span_of(file_, item),
                                    span_of(file_, item.attrs()[read.attr_index])};
  endpoint.allow_unused = attr->allow_unused;
  return endpoint;
}

void EndpointLowerer::lower_path_param(const syntax::EndpointParam& param, const std::string& rust_path,
                                       model::RequestShape& request) {
  // A type that fails to lower has already reported its own diagnostic, so the parameter is
  // dropped here without another one.
  std::optional<model::TypeExpr> ty = lowering_.lower_type(module_, file_, param.ty);
  if (!ty) return;
  if (!is_param_type(*ty)) {
    lowering_.diagnostics.push_back(
        model::Diagnostic::error("invalid-param-type", std::string(kInvalidParamType), span_of(file_, param.ty)));
    return;
  }
  model::Param out;
  // A parameter's id joins the handler's full path with the parameter name, so the same name on
  // two handlers stays distinct.
  out.id = model::SymbolId::from_parts("param", {rust_path, param.name});
  out.name = param.name;
  out.ty = std::move(*ty);
  // A path segment is always present in a matched route, so path parameters are always required.
  out.required = true;
  out.span = span_of(file_, param.span);
  request.path_params.push_back(std::move(out));
}

void EndpointLowerer::lower_query(const rustsyn::Type& ty, model::RequestShape& request) {
  // Only a plain path without a qualified self can name a query struct. Anything else leaves
  // `entity` default-constructed, which is not an Item, so it ends in the unresolved report.
  std::optional<rustsyn::TypePath> path =
      ty.kind() == rustsyn::TypeKind::Path ? ty.path() : std::optional<rustsyn::TypePath>();
  Entity entity;
  if (path && !path->qself) entity = lowering_.resolve_stripped(module_, *path);
  std::optional<FoundItem> found;
  if (entity.is(Entity::Kind::Item)) found = lowering_.find_item(entity.module, entity.name);
  if (!found) {
    lowering_.unresolved_type(file_, ty, "query structs must derive Api in this workspace");
    return;
  }
  constexpr std::string_view kMessage = "Query<T> requires a named-field struct deriving Api";
  // The two refusals report in different places. An item that is not a struct is reported at the
  // use; a tuple or unit struct is reported at the struct's own name, in its own file.
  if (found->item->kind() != rustsyn::ItemKind::Struct) {
    lowering_.diagnostics.push_back(
        model::Diagnostic::error("invalid-query-type", std::string(kMessage), span_of(file_, ty)));
    return;
  }
  rustsyn::StructItem item(found->item->node());
  if (item.fields().kind != rustsyn::FieldsKind::Named) {
    lowering_.diagnostics.push_back(
        model::Diagnostic::error("invalid-query-type", std::string(kMessage), span_of(*found->file, item.name())));
    return;
  }
  lower_query_fields(entity.module, entity.name, *found, request);
}

// The struct's attributes are parsed again here from its item, and errors are reported in the
// struct's file. A container serde error drops every query parameter; a field error drops only
// that field.
void EndpointLowerer::lower_query_fields(const ModulePath& module, const std::string& name, const FoundItem& found,
                                         model::RequestShape& request) {
  const model::DisplayPath& file = *found.file;
  auto serde = syntax::SerdeAttrs::from_attrs(found.item->attrs());
  if (!serde.ok()) {
    lowering_.push_syn_error(file, serde.error());
    return;
  }
  std::vector<std::string> struct_path = module;
  struct_path.push_back(name);
  std::string owner = model::joined_rust_path(struct_path);
  for (const rustsyn::Field& field : rustsyn::StructItem(found.item->node()).fields().list) {
    if (!field.name) continue;
    auto field_serde = syntax::SerdeAttrs::from_attrs(field.attrs);
    if (!field_serde.ok()) {
      lowering_.push_syn_error(file, field_serde.error());
      continue;
    }
    // The container's `#[serde(default)]` is passed in, so it counts for every field's
    // optionality.
    auto shape = syntax::FieldWireShape::from_type(field.ty, *field_serde, serde->use_default);
    if (!shape.ok()) {
      lowering_.push_syn_error(file, shape.error());
      continue;
    }
    if (shape->omitted) continue;  // `skip`: never read from the query
    // The server reads the query, so its parameters take serde's names for
    // reading.
    std::string wire_name = field_serde->rename_de ? *field_serde->rename_de
                                                   : syntax::serde_field_name(field.name->text, serde->rename_all_de);
    // The field's type is resolved in the struct's module and file, not the handler's, because
    // that is where its names are in scope.
    std::optional<model::TypeExpr> ty = lowering_.lower_type(module, file, shape->ty);
    if (!ty) continue;
    if (!is_param_type(*ty)) {
      lowering_.diagnostics.push_back(
          model::Diagnostic::error("invalid-param-type", std::string(kInvalidParamType), span_of(file, shape->ty)));
      continue;
    }
    model::Param out;
    // The id uses the wire name, not the Rust name, so a rename changes the parameter's identity.
    // Example: `page_size` under a camelCase rename_all gets the id parts {"api::Filter",
    // "pageSize"}.
    out.id = model::SymbolId::from_parts("param", {owner, wire_name});
    out.name = std::move(wire_name);
    out.rename_all = serde->rename_all_de;
    out.ty = std::move(*ty);
    // A parameter is required only when the wire shape says Required; any other optionality makes
    // it optional in the query.
    out.required = shape->optionality == model::Optionality::Required;
    out.span = span_of(file, *field.name);
    request.query_params.push_back(std::move(out));
  }
}

// Resolution follows lower_query: a type that is not a path, a qualified path, or a path that does
// not resolve to a found item all end in the same unresolved-type report.
std::optional<model::ErrorRef> EndpointLowerer::lower_error(const rustsyn::Type& ty) {
  std::optional<rustsyn::TypePath> path =
      ty.kind() == rustsyn::TypeKind::Path ? ty.path() : std::optional<rustsyn::TypePath>();
  Entity entity;
  if (path && !path->qself) entity = lowering_.resolve_stripped(module_, *path);
  std::optional<FoundItem> found;
  if (entity.is(Entity::Kind::Item)) found = lowering_.find_item(entity.module, entity.name);
  if (!found) {
    lowering_.unresolved_type(file_, ty, "endpoint errors must derive ApiError");
    return std::nullopt;
  }
  // Only enums deriving ApiError are lowered into error declarations; a
  // struct deriving it would leave the reference pointing at nothing.
  if (found->api != ApiKind::ApiError || found->item->kind() != rustsyn::ItemKind::Enum) {
    lowering_.diagnostics.push_back(model::Diagnostic::error(
        "invalid-error-type", "`" + entity.name + "` is not an ApiError enum; derive ApiError on it",
        span_of(file_, ty)));
    return std::nullopt;
  }
  // The enum is only queued here; drain_type_queue lowers its declaration later. The reference
  // returned below names it by id before that happens.
  lowering_.queue.push_back(QueuedDecl{entity.module, entity.name});
  std::vector<std::string> parts = entity.module;
  parts.push_back(entity.name);
  // The "error" kind matches decl_id in lower_types.cc, so this reference and the ErrorDecl
  // lowered later share one id.
  return model::ErrorRef{model::SymbolId::from_parts("error", parts), entity.name};
}

model::SuccessChannel EndpointLowerer::lower_success(const syntax::EndpointSignature& signature) {
  model::SuccessChannel channel;
  // The success type is lowered only for channels that carry a body. NoContent and Binary never
  // call this, so their type produces no diagnostic.
  auto lowered_body = [&]() -> std::optional<model::TypeExpr> {
    if (!signature.success_type) return std::nullopt;
    return lowering_.lower_type(module_, file_, *signature.success_type);
  };
  switch (signature.success) {
    case syntax::SuccessKind::NoContent:
      channel = model::SuccessChannel{model::Transport::Unary, 204, model::SuccessBody{model::SuccessBody::Empty{}}};
      break;
    case syntax::SuccessKind::Json:
    case syntax::SuccessKind::Created: {
      // Json answers 200 and Created answers 201. In both cases the body stays Empty if the type
      // is absent or fails to lower.
      uint16_t status = signature.success == syntax::SuccessKind::Json ? 200 : 201;
      channel = model::SuccessChannel{model::Transport::Unary, status, model::SuccessBody{model::SuccessBody::Empty{}}};
      if (std::optional<model::TypeExpr> ty = lowered_body()) {
        channel.body.value = model::SuccessBody::Json{std::move(*ty)};
      }
      break;
    }
    case syntax::SuccessKind::Sse:
      channel = model::SuccessChannel{model::Transport::Sse, 200, model::SuccessBody{model::SuccessBody::Empty{}}};
      if (std::optional<model::TypeExpr> ty = lowered_body()) {
        channel.body.value = model::SuccessBody::Stream{std::move(*ty)};
      }
      break;
    case syntax::SuccessKind::Binary:
      channel = model::SuccessChannel{model::Transport::BinaryDownload, 200,
                                      model::SuccessBody{model::SuccessBody::Binary{}}};
      break;
  }
  // A binary parameter overrides whatever transport the success kind chose. Example: a Json
  // handler with a Binary parameter keeps status 200 and its JSON body but travels as
  // BinaryUpload.
  bool binary_upload = std::any_of(signature.params.begin(), signature.params.end(), [](const auto& param) {
    return param.kind == syntax::ParamKind::Binary;
  });
  if (binary_upload) channel.transport = model::Transport::BinaryUpload;
  return channel;
}

}  // namespace

// Modules with no handler are skipped before lower_handlers, so they get no memo record. Items and
// their syntax summaries are parallel, so contents.syntax[i] describes contents.items[i].
std::vector<model::Endpoint> lower_endpoints(ContractLowering& lowering) {
  std::vector<model::Endpoint> endpoints;
  for (const auto& [module, data] : lowering.modules().modules()) {
    const ModuleContents& contents = *data.contents;
    auto is_handler = [](const std::shared_ptr<const ItemSyntax>& read) { return read && read->endpoint; };
    if (std::none_of(contents.syntax.begin(), contents.syntax.end(), is_handler)) continue;
    lowering.lower_handlers(data, endpoints, [&] {
      EndpointLowerer lowerer(lowering, module, data.file);
      for (size_t i = 0; i < contents.items.size(); ++i) {
        if (!is_handler(contents.syntax[i])) continue;
        // A refused handler adds nothing to `endpoints`; its diagnostic is already on `lowering`.
        if (std::optional<model::Endpoint> endpoint = lowerer.lower(contents.items[i], *contents.syntax[i]->endpoint)) {
          endpoints.push_back(std::move(*endpoint));
        }
      }
    });
  }
  return endpoints;
}

}  // namespace vantrel::engine::extract
