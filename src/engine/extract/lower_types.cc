// Type lowering. `lower_type` never lowers a declaration itself: naming one
// only queues it, so recursion follows the nesting of one written type (and
// of the aliases it expands), which `kMaxTypeDepth` bounds. Declarations get a
// provisional entry before their body is lowered, so recursive types and a
// queue holding the same pair many times cost nothing extra.
#include "engine/extract/lower_types.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "model/ts_words.h"
#include "rustsyn/tokens.h"
#include "syntax/api_attr.h"
#include "syntax/endpoint.h"
#include "syntax/generics.h"
#include "syntax/serde_attrs.h"
#include "syntax/syntax.h"

namespace vantrel::engine::extract {

namespace {

using model::TypeExpr;

/// Whether `name` can stand as a class name in generated TypeScript: an
/// identifier (non-ASCII characters are let through as identifier letters)
/// that is neither a reserved word nor one of TypeScript's own type names.
bool is_class_name(std::string_view name) {
  // The check is by character. Example: "Not_Found" passes; "not-found" fails at the '-', and
  // "2xx" fails at its first character. A name that passes this check can still be refused below
  // as a reserved word or a TypeScript type name.
  auto identifier_start = [](unsigned char c) { return std::isalpha(c) || c == '_' || c == '$' || c >= 0x80; };
  if (name.empty() || !identifier_start(static_cast<unsigned char>(name.front()))) return false;
  for (unsigned char c : name) {
    if (!identifier_start(c) && !std::isdigit(c)) return false;
  }
  return !model::is_reserved_ts_word(name) && !model::is_ts_type_keyword(name);
}

// Copies the module path and appends the item name. Example: {"api","models"} and "User" give
// {"api","models","User"}.
std::vector<std::string> rust_path_of(const ModulePath& module, const std::string& name) {
  std::vector<std::string> path = module;
  path.push_back(name);
  return path;
}

// The kind string ("type" or "error") is part of the id, so a type and an error at the same Rust
// path never share an id.
model::SymbolId decl_id(std::string_view kind, const ModulePath& module, const std::string& name) {
  return model::SymbolId::from_parts(kind, rust_path_of(module, name));
}

/// An integer wider than a JavaScript number holds exactly.
/// Whether serde_json can write `expr` as a map key: it writes strings,
/// integers, bools and uuids as JSON strings and reads them back from there.
/// A named key is checked once the contract is whole (map_keys.h).
bool is_map_key(const TypeExpr& expr) {
  // Named keys are accepted here and checked later. Among primitives only f32 and f64 are refused,
  // and among external types only Uuid passes. Every other form of TypeExpr falls through to the
  // final false.
  if (std::holds_alternative<TypeExpr::Named>(expr.value)) return true;
  if (const auto* e = std::get_if<model::ExternalType>(&expr.value)) return *e == model::ExternalType::Uuid;
  const auto* p = std::get_if<model::Primitive>(&expr.value);
  return p && *p != model::Primitive::F32 && *p != model::Primitive::F64;
}

/// Removes the parentheses around a type, however many.
rustsyn::Type strip_parens(rustsyn::Type ty) {
  // Loops instead of recursing, so `((T))` costs no depth. A paren with no usable inner type stops
  // the loop and is returned as it is; lower_type then refuses it as a type that is not a path.
  while (ty.kind() == rustsyn::TypeKind::Paren) {
    std::optional<rustsyn::Type> inner = ty.elem();
    if (!inner || inner->node().is_null()) break;
    ty = *inner;
  }
  return ty;
}

/// Keeps the depth counter balanced on every return path.
class DepthGuard {
 public:
  // Because the decrement is in the destructor, every early return from lower_type restores
  // depth_.
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

using Bindings = std::vector<std::pair<std::string, TypeExpr>>;

/// Puts other type parameter bindings in scope for as long as it lives: a
/// generic declaration's body or an alias's target sees its own parameters
/// only, never those of the place it was reached from.
class ScopedBindings {
 public:
  // The previous bindings are moved out on construction and moved back on destruction. Nested
  // scopes, such as an alias expanded inside a generic body, therefore unwind in order.
  ScopedBindings(Bindings& slot, Bindings replacement) : slot_(slot), saved_(std::exchange(slot, std::move(replacement))) {}
  ~ScopedBindings() { slot_ = std::move(saved_); }
  ScopedBindings(const ScopedBindings&) = delete;
  ScopedBindings& operator=(const ScopedBindings&) = delete;

 private:
  Bindings& slot_;
  Bindings saved_;
};

// Searches from the back, so a later binding of a name shadows an earlier one.
const TypeExpr* find_binding(const Bindings& bindings, std::string_view name) {
  for (auto it = bindings.rbegin(); it != bindings.rend(); ++it) {
    if (it->first == name) return &it->second;
  }
  return nullptr;
}

// The third span, which endpoints use for their attribute, stays empty for declarations.
model::DeclSpans decl_spans(const model::DisplayPath& file, const rustsyn::Ident& name, const rustsyn::Item& item) {
  return model::DeclSpans{span_of(file, name), span_of(file, item), std::nullopt};
}

}  // namespace

// Keeps only each segment's identifier and drops its generic arguments, so `a::Vec<u8>` gives
// {"a","Vec"}.
std::vector<std::string> path_segments(const rustsyn::TypePath& path) {
  std::vector<std::string> out;
  out.reserve(path.segments.size());
  for (const rustsyn::PathSegment& segment : path.segments) out.emplace_back(segment.ident.text);
  return out;
}

// Every syntax-layer error is reported under the one code "invalid-api-item", at the error's own
// range.
void ContractLowering::push_syn_error(const model::DisplayPath& file, const rustsyn::SynError& error) {
  diagnostics.push_back(model::Diagnostic::error("invalid-api-item", error.message, span_of(file, error.range)));
}

void ContractLowering::unresolved_type(const model::DisplayPath& file, const rustsyn::Type& ty, std::string_view hint) {
  // The message quotes the written type's text, followed by the caller's hint about what to use
  // instead.
  std::string text = rustsyn::squeezed_text(ty.node());
  diagnostics.push_back(model::Diagnostic::error(
      "unresolved-type", "cannot resolve `" + text + "` in an API position; " + std::string(hint), span_of(file, ty)));
}

// Resolves from the given module's scope, starting at the first segment, with all generic
// arguments ignored.
Entity ContractLowering::resolve_stripped(const ModulePath& module, const rustsyn::TypePath& path) const {
  return resolver.resolve_path_inner(module, path_segments(path), 0);
}

std::optional<FoundItem> ContractLowering::find_item(const ModulePath& module, std::string_view name) const {
  // Not a lookup through the module's scope: what lowering reads here is
  // the one item, recorded as such.
  const ModuleData* data = modules().find(module);
  // Each lookup is logged while a recording is active, even when the module is missing, in which
  // case it is logged as a null module. finish_reads treats a null module as unrecordable, so that
  // lowering is not memoised.
  if (resolver.reads != nullptr) item_reads_.emplace_back(data, name);
  if (!data) return std::nullopt;
  auto it = data->contents->named.find(name);
  if (it == data->contents->named.end()) return std::nullopt;
  const ItemSyntax* syntax = data->contents->syntax[it->second].get();
  // The declaration syntax is null for an item that has no summary or whose summary has no
  // declaration part, such as an alias.
  return FoundItem{&data->contents->items[it->second], &data->file, data->contents->api_kinds[it->second],
                   syntax && syntax->decl ? &*syntax->decl : nullptr};
}

std::optional<TypeExpr> ContractLowering::lower_type(const ModulePath& module, const model::DisplayPath& file,
                                                     const rustsyn::Type& written) {
  // The limit is checked before the guard increments, so at most kMaxTypeDepth calls are ever
  // live. The deepest call reports and returns without recursing further.
  if (depth_ >= kMaxTypeDepth) {
    // Deliberately not printing the type: at this depth its text is as large
    // as the input that caused the problem.
    diagnostics.push_back(model::Diagnostic::error(
        "unresolved-type",
        "cannot resolve a type nested deeper than " + std::to_string(kMaxTypeDepth) +
            " levels in an API position; use a supported API type",
        span_of(file, written)));
    return std::nullopt;
  }
  DepthGuard guard(depth_);
  rustsyn::Type ty = strip_parens(written);
  // `()` lowers to an empty tuple. A tuple lowers element by element and fails as a whole if any
  // element fails; each failing element has already reported itself.
  if (ty.kind() == rustsyn::TypeKind::Unit) return TypeExpr::tuple({});
  if (ty.kind() == rustsyn::TypeKind::Tuple) {
    std::vector<TypeExpr> elements;
    for (const rustsyn::Type& element : ty.elems()) {
      std::optional<TypeExpr> lowered = lower_type(module, file, element);
      if (!lowered) return std::nullopt;
      elements.push_back(std::move(*lowered));
    }
    return TypeExpr::tuple(std::move(elements));
  }
  std::optional<rustsyn::TypePath> path =
      ty.kind() == rustsyn::TypeKind::Path ? ty.path() : std::optional<rustsyn::TypePath>();
  if (!path || path->qself || path->segments.empty()) {
    unresolved_type(file, ty, "use a supported API type");
    return std::nullopt;
  }
  // A type parameter in scope takes precedence over any item of the same name. Only the first
  // segment is looked up, so `T::Assoc` reaches lower_bound_param and is refused there.
  if (const TypeExpr* bound = find_binding(bindings_, path->segments.front().ident.text)) {
    return lower_bound_param(file, ty, *path, *bound);
  }
  const rustsyn::PathSegment& last = path->segments.back();
  // Any path whose last segment has angle arguments goes to lower_generic. That includes user
  // generics such as `Page<User>`, which lower_generic passes on to lower_resolved.
  if (last.has_angle_args()) return lower_generic(module, file, ty, *path);
  // A bare single-segment primitive name is taken as the primitive without looking it up in the
  // module. A longer path goes through resolution.
  if (path->segments.size() == 1) {
    if (std::optional<model::Primitive> p = model::primitive_from_rust_name(last.ident.text)) {
      // Wide integers still lower; they only draw a warning. When the integer is a map key,
      // lower_generic withdraws the warning again.
      if (model::is_wide_int(*p)) {
        diagnostics.push_back(model::Diagnostic::warning(
            "imprecise-int",
            "`" + std::string(last.ident.text) +
                "` maps to TypeScript `number`: a value beyond 2^53 fails to decode in the client; consider "
                "i32/u32, a string-typed newtype, or `wide-integers = \"bigint\"` for the package in vantrel.toml",
            span_of(file, ty)));
      }
      return TypeExpr::primitive(*p);
    }
  }
  // Everything else is resolved through the module's scope. The result can be an external type, a
  // declaration, an alias, or String written as a full path.
  return lower_resolved(module, file, ty, *path);
}

std::optional<TypeExpr> ContractLowering::lower_bound_param(const model::DisplayPath& file, const rustsyn::Type& ty,
                                                            const rustsyn::TypePath& path, const TypeExpr& bound) {
  // Only a bare parameter name returns its bound type. `T::Item` or `T<X>` is refused, because the
  // binding says nothing about associated types or arguments.
  if (path.segments.size() == 1 && !path.segments.front().has_angle_args()) return bound;
  unresolved_type(file, ty,
                  "an associated type of a type parameter is known only where the generic type is used; use the "
                  "parameter itself or a concrete type");
  return std::nullopt;
}

std::optional<TypeExpr> ContractLowering::lower_generic(const ModulePath& module, const model::DisplayPath& file,
                                                        const rustsyn::Type& ty, const rustsyn::TypePath& path) {
  std::string_view name = path.segments.back().ident.text;
  std::vector<rustsyn::Type> args = path.segments.back().type_args();
  // serde writes every sequence and set as a JSON array; a set's reader
  // takes duplicates without complaint (the set keeps one), so an array
  // describes it exactly.
  static constexpr std::array<std::string_view, 6> kSequences = {"Vec",     "VecDeque", "LinkedList",
                                                                  "HashSet", "BTreeSet", "IndexSet"};
  bool sequence = std::find(kSequences.begin(), kSequences.end(), name) != kSequences.end();
  // The one-argument wrappers: the six sequences become lists, Option becomes an option, and Box
  // stands for its content. Example: `Box<Vec<u32>>` lowers to a list of u32. With any other
  // number of arguments these names fall through to lower_resolved.
  if (args.size() == 1 && (sequence || name == "Box" || name == "Option")) {
    std::optional<TypeExpr> inner = lower_type(module, file, args[0]);
    if (!inner) return std::nullopt;
    if (sequence) return TypeExpr::list(std::move(*inner));
    if (name == "Option") return TypeExpr::option(std::move(*inner));
    return inner;
  }
  if (args.size() == 2 && (name == "HashMap" || name == "BTreeMap")) {
    // The diagnostic count is taken before the key is lowered, so only warnings the key itself
    // added can be withdrawn below.
    const size_t before = diagnostics.size();
    std::optional<TypeExpr> key = lower_type(module, file, args[0]);
    if (!key) return std::nullopt;
    if (!is_map_key(*key)) {
      diagnostics.push_back(model::Diagnostic::error(
          "invalid-map-key",
          "API map keys must be String, an integer, bool, Uuid, a newtype over one of them or an enum of unit "
          "variants (serde_json writes them as strings)",
          span_of(file, args[0])));
      return std::nullopt;
    }
    // A key travels as a string, so a wide integer loses nothing there.
    std::erase_if(diagnostics, [&, i = size_t{0}](const model::Diagnostic& d) mutable {
      return i++ >= before && d.code == "imprecise-int";
    });
    std::optional<TypeExpr> value = lower_type(module, file, args[1]);
    if (!value) return std::nullopt;
    return TypeExpr::map(std::move(*key), std::move(*value));
  }
  if (args.size() == 1 && name == "DateTime") {
    // The name alone is not enough: `DateTime` must resolve to the external DateTimeUtc type. A
    // workspace struct named DateTime is therefore refused here.
    Entity entity = resolve_stripped(module, path);
    if (!entity.is(Entity::Kind::External) || entity.external != model::ExternalType::DateTimeUtc) {
      unresolved_type(file, ty, "use chrono::DateTime<Utc>");
      return std::nullopt;
    }
    rustsyn::Type arg = strip_parens(args[0]);
    // Only the zone argument's last identifier is checked, so both `chrono::Utc` and `Utc` pass,
    // while any other zone type is refused.
    std::optional<std::string_view> zone =
        arg.kind() == rustsyn::TypeKind::Path ? arg.last_ident() : std::optional<std::string_view>();
    if (!zone || *zone != "Utc") {
      diagnostics.push_back(model::Diagnostic::error("invalid-datetime", "only chrono::DateTime<Utc> is supported",
                                                     span_of(file, ty)));
      return std::nullopt;
    }
    return TypeExpr::external(model::ExternalType::DateTimeUtc);
  }
  // serde writes a PhantomData as a unit struct: null.
  if (name == "PhantomData") return TypeExpr::tuple({});
  // Any other generic path is resolved as a declaration, and bind_type_args lowers its arguments.
  return lower_resolved(module, file, ty, path);
}

// Returns one type per parameter of the generic item: the written arguments lowered at the use,
// then the missing trailing ones filled from defaults. A nullopt result means an error was already
// reported, and the use fails with it.
std::optional<std::vector<TypeExpr>> ContractLowering::bind_type_args(
    const ModulePath& module, const FoundItem& found, const rustsyn::Generics& generics, const ModulePath& use_module,
    const model::DisplayPath& file, const rustsyn::Type& ty, const rustsyn::TypePath& path) {
  // A declaration whose parameters break a rule is reported where it is
  // declared; its uses go on without arguments.
  auto params = syntax::type_params(generics, "Api types");
  // A parameter list that breaks a rule yields no arguments at all. Example: for `struct Page<T, U
  // = String>`, required is 1, so `Page<A>` and `Page<A, B>` pass, while `Page` and `Page<A, B,
  // C>` are refused with "has 2 type parameters".
  if (!params.ok()) return std::vector<TypeExpr>{};
  const rustsyn::PathSegment& last = path.segments.back();
  std::vector<rustsyn::Type> written = last.has_angle_args() ? last.type_args() : std::vector<rustsyn::Type>{};
  size_t required = 0;
  while (required < params->size() && !(*params)[required].default_type) ++required;
  if (written.size() > params->size() || written.size() < required) {
    const size_t count = params->size();
    unresolved_type(file, ty,
                    "`" + std::string(last.ident.text) + "` has " + std::to_string(count) + " type parameter" +
                        (count == 1 ? "" : "s"));
    return std::nullopt;
  }
  std::vector<TypeExpr> args;
  for (const rustsyn::Type& arg : written) {
    // Written arguments are lowered in the module and file of the use, with the caller's bindings
    // still in scope.
    std::optional<TypeExpr> lowered = lower_type(use_module, file, arg);
    if (!lowered) return std::nullopt;
    args.push_back(std::move(*lowered));
  }
  // A default means what it means beside the declaration, where it may name
  // the parameters before it.
  while (args.size() < params->size()) {
    Bindings earlier;
    for (size_t i = 0; i < args.size(); ++i) earlier.emplace_back((*params)[i].name, args[i]);
    ScopedBindings scope(bindings_, std::move(earlier));
    std::optional<TypeExpr> lowered = lower_type(module, *found.file, *(*params)[args.size()].default_type);
    if (!lowered) return std::nullopt;
    args.push_back(std::move(*lowered));
  }
  return args;
}

std::optional<TypeExpr> ContractLowering::lower_resolved(const ModulePath& module, const model::DisplayPath& file,
                                                         const rustsyn::Type& ty, const rustsyn::TypePath& path) {
  // An external type is returned first. A full `std::string::String` or `alloc::string::String`
  // that the resolver does not place as an external type still lowers to a string.
  std::vector<std::string> segments = path_segments(path);
  Entity entity = resolver.resolve_path_inner(module, segments, 0);
  if (entity.is(Entity::Kind::External)) return TypeExpr::external(entity.external);
  if (!entity.is(Entity::Kind::Item)) {
    static const std::vector<std::string> kStd = {"std", "string", "String"};
    static const std::vector<std::string> kAlloc = {"alloc", "string", "String"};
    if (segments == kStd || segments == kAlloc) return TypeExpr::primitive(model::Primitive::String);
    unresolved_type(file, ty, "derive Api on it (in this workspace) or use a supported type");
    return std::nullopt;
  }
  // The resolver says this is an item, but find_item looks only in the module's table of named
  // items, so an item missing from that table is reported as "item not found".
  std::optional<FoundItem> found = find_item(entity.module, entity.name);
  if (!found) {
    unresolved_type(file, ty, "item not found");
    return std::nullopt;
  }
  if (found->item->kind() == rustsyn::ItemKind::TypeAlias) {
    return expand_alias(entity.module, entity.name, *found, module, file, ty, path);
  }
  std::optional<ApiKind> kind = found->api;
  // An item that is not an alias and derives neither Api nor ApiError cannot appear in an API
  // position.
  if (!kind) {
    diagnostics.push_back(model::Diagnostic::error(
        "missing-api-derive", "`" + entity.name + "` is used in an API position but does not derive Api or ApiError",
        span_of(file, ty)));
    return std::nullopt;
  }
  std::vector<TypeExpr> args;
  // Type arguments are bound only for Api types; an ApiError use gets none here.
  if (*kind == ApiKind::Api && found->syntax) {
    auto bound = bind_type_args(entity.module, *found, found->syntax->generics, module, file, ty, path);
    if (!bound) return std::nullopt;
    args = std::move(*bound);
  }
  model::SymbolId id = decl_id(*kind == ApiKind::Api ? "type" : "error", entity.module, entity.name);
  // The declaration is queued instead of lowered, so this recursion stays within the written type.
  // Repeated queue entries cost nothing, because lower_once skips ids already present.
  queue.push_back(QueuedDecl{entity.module, entity.name});
  return TypeExpr::named(std::move(id), entity.name, std::move(args));
}

std::optional<TypeExpr> ContractLowering::expand_alias(const ModulePath& module, const std::string& name,
                                                       const FoundItem& found, const ModulePath& use_module,
                                                       const model::DisplayPath& file,
                                                       const rustsyn::Type& ty, const rustsyn::TypePath& path) {
  // alias_stack holds the aliases being expanded right now. Meeting one of them again, as in `type
  // A = Vec<B>; type B = A;`, is reported instead of recursing until the depth limit.
  bool cycle = std::any_of(alias_stack.begin(), alias_stack.end(),
                           [&](const QueuedDecl& entry) { return entry.module == module && entry.name == name; });
  if (cycle) {
    diagnostics.push_back(model::Diagnostic::error("alias-cycle", "type alias cycle while resolving `" + name + "`",
                                                   span_of(file, ty)));
    return std::nullopt;
  }
  std::optional<rustsyn::Type> target = rustsyn::TypeAliasItem(found.item->node()).ty();
  if (!target) {
    unresolved_type(file, ty, "use a supported API type");
    return std::nullopt;
  }
  // Unlike a declaration, an alias whose parameters break a rule is reported at each use, in the
  // alias's own file.
  const rustsyn::Generics generics = rustsyn::TypeAliasItem(found.item->node()).generics();
  auto params = syntax::type_params(generics, "API type aliases");
  if (!params.ok()) {
    push_syn_error(*found.file, params.error());
    return std::nullopt;
  }
  std::optional<std::vector<TypeExpr>> args = bind_type_args(module, found, generics, use_module, file, ty, path);
  if (!args) return std::nullopt;
  Bindings own;
  // bind_type_args fills defaults until there is one argument per parameter, so every index here
  // is valid.
  for (size_t i = 0; i < params->size(); ++i) own.emplace_back((*params)[i].name, std::move((*args)[i]));
  // The target sees only the alias's own parameters as bound at this use; the bindings of the
  // place of use are hidden.
  ScopedBindings scope(bindings_, std::move(own));
  alias_stack.push_back(QueuedDecl{module, name});
  // The target is lowered in the alias's module and file, because that is where its names are
  // written.
  std::optional<TypeExpr> result = lower_type(module, *found.file, *target);
  alias_stack.pop_back();
  return result;
}

// Folds the results of another lowering into this one. Its diagnostics, queue entries and
// recordings are appended after this side's, in their own order.
void ContractLowering::absorb(ContractLowering other) {
  types.merge(other.types);
  errors.merge(other.errors);
  flattened_fields.merge(other.flattened_fields);
  diagnostics.insert(diagnostics.end(), std::make_move_iterator(other.diagnostics.begin()),
                     std::make_move_iterator(other.diagnostics.end()));
  queue.insert(queue.end(), std::make_move_iterator(other.queue.begin()),
               std::make_move_iterator(other.queue.end()));
  recorded.insert(recorded.end(), std::make_move_iterator(other.recorded.begin()),
                  std::make_move_iterator(other.recorded.end()));
  recorded_handlers.insert(recorded_handlers.end(), std::make_move_iterator(other.recorded_handlers.begin()),
                           std::make_move_iterator(other.recorded_handlers.end()));
}

// Declarations are lowered first in, first out, in the order they were named. Lowering one can
// push more onto the back, and the loop keeps draining until the queue is empty.
void ContractLowering::drain_type_queue() {
  while (!queue.empty()) {
    QueuedDecl next = std::move(queue.front());
    queue.pop_front();
    lower_named_decl(next.module, next.name);
  }
}

// An item that cannot be found is skipped without a diagnostic. An ApiError struct is never
// lowered as an error, which matches lower_error's refusal of it.
void ContractLowering::lower_named_decl(const ModulePath& module, const std::string& name) {
  std::optional<FoundItem> found = find_item(module, name);
  if (!found) return;
  std::optional<ApiKind> kind = found->api;
  if (kind == ApiKind::Api) lower_api_decl(module, name, *found);
  if (kind == ApiKind::ApiError && found->item->kind() == rustsyn::ItemKind::Enum) {
    lower_error_decl(module, name, *found);
  }
}

// Restores a declaration from the memo without lowering it: its record, its diagnostics and the
// declarations it queued all come back as if it were lowered now. This is refused when there is no
// memo, when the entry is no longer valid, or when it was recorded as the other kind (type versus
// error).
bool ContractLowering::replay(const model::SymbolId& id, bool error) {
  if (memo == nullptr) return false;
  const LoweringMemo::Kept* kept = memo->valid_entry(id);
  if (kept == nullptr || kept->entry->error != error) return false;
  if (error) {
    errors.emplace(id, memo->error_record(*kept));
  } else {
    types.emplace(id, memo->type_record(*kept));
  }
  replay_effects(*kept->entry);
  recorded.emplace_back(id, kept->entry);
  return true;
}

void ContractLowering::replay_effects(const LoweringMemo::Entry& entry) {
  diagnostics.insert(diagnostics.end(), entry.diagnostics.begin(), entry.diagnostics.end());
  // Queued declarations are stored as positions in entry.items and turned back into module paths
  // through the memo.
  for (uint32_t at : entry.queued) {
    const auto& [module, name] = entry.items[at];
    queue.push_back(QueuedDecl{memo->module_path(module), name});
  }
}

// With no memo nothing is recorded and a default Recording is returned. Otherwise the read logs
// are cleared, the resolver is pointed at them, and the current sizes of diagnostics, queue and
// flattened ids are noted, so finish_reads takes only what this lowering adds.
ContractLowering::Recording ContractLowering::start_recording() {
  if (memo == nullptr) return {};
  reads_.clear();
  item_reads_.clear();
  resolver.reads = &reads_;
  return Recording{diagnostics.size(), queue.size(), flattened_fields.size()};
}

// Turns the logged reads into memo module numbers. A null module, or any module the memo cannot
// number, makes the whole record fail, and that declaration is simply lowered again next time.
bool ContractLowering::finish_reads(const Recording& recording, LoweringMemo::Entry& entry) {
  resolver.reads = nullptr;
  // A lookup of a module the map lacks would find one added later: such a
  // lowering is simply done again each time.
  for (const ModuleData* data : reads_) {
    std::optional<uint32_t> read = data ? memo->module_id(data) : std::nullopt;
    if (!read) return false;
    entry.scopes.push_back(*read);
  }
  for (auto& [data, item] : item_reads_) {
    std::optional<uint32_t> read = data ? memo->module_id(data) : std::nullopt;
    if (!read) return false;
    entry.items.emplace_back(*read, std::move(item));
  }
  std::vector<std::pair<uint32_t, std::string>> queued;
  queued.reserve(queue.size() - recording.queue);
  // Only the queue entries added since start_recording belong to this lowering.
  for (size_t i = recording.queue; i < queue.size(); ++i) {
    std::optional<uint32_t> module = memo->module_id(queue[i].module);
    if (!module) return false;
    queued.emplace_back(*module, queue[i].name);
  }
  entry.items.insert(entry.items.end(), queued.begin(), queued.end());
  std::sort(entry.scopes.begin(), entry.scopes.end());
  entry.scopes.erase(std::unique(entry.scopes.begin(), entry.scopes.end()), entry.scopes.end());
  // Sorting and then removing duplicates leaves each pair once, so lower_bound finds a queued pair
  // at its single position. Example: {(2,"B"),(1,"A"),(2,"B")} becomes {(1,"A"),(2,"B")}, and a
  // queued (2,"B") is stored as 1.
  std::sort(entry.items.begin(), entry.items.end());
  entry.items.erase(std::unique(entry.items.begin(), entry.items.end()), entry.items.end());
  // The memo keeps an entry for every declaration and every module's
  // handlers while the server runs: the room that growing left is dropped,
  // and a queued declaration is a position among the items, not a copy.
  entry.scopes.shrink_to_fit();
  entry.items.shrink_to_fit();
  entry.queued.reserve(queued.size());
  for (const auto& decl : queued) {
    auto at = std::lower_bound(entry.items.begin(), entry.items.end(), decl);
    entry.queued.push_back(static_cast<uint32_t>(at - entry.items.begin()));
  }
  // The diagnostics added since the recording started become the entry's, and replay appends them
  // unchanged.
  entry.diagnostics.assign(diagnostics.begin() + static_cast<std::ptrdiff_t>(recording.diagnostics),
                           diagnostics.end());
  return true;
}

void ContractLowering::finish_recording(model::SymbolId id, bool error, const Recording& recording,
                                        const ModulePath& module, const std::string& name) {
  if (memo == nullptr) return;
  resolver.reads = nullptr;
  // A record holding a flattened field is rewritten once every declaration
  // is lowered, so the contract does not show it as lowering left it.
  if (flattened_fields.size() != recording.flattened) return;
  LoweringMemo::Entry entry;
  entry.error = error;
  // The declaration's own item was found before recording started.
  std::optional<uint32_t> own = memo->module_id(module);
  if (!own) return;
  entry.items.emplace_back(*own, name);
  if (!finish_reads(recording, entry)) return;
  recorded.emplace_back(std::move(id), std::make_shared<const LoweringMemo::Entry>(std::move(entry)));
}

void ContractLowering::lower_handlers(const ModuleData& data, std::vector<model::Endpoint>& out,
                                      const std::function<void()>& lower) {
  // When the memo holds a valid record of this module's handlers, their endpoints, diagnostics and
  // queued declarations are restored, and `lower` is never called.
  if (memo != nullptr) {
    if (const LoweringMemo::KeptHandlers* kept = memo->valid_handlers(&data)) {
      for (size_t i = 0; i < kept->indexes.size(); ++i) out.push_back(memo->endpoint_record(*kept, i));
      replay_effects(kept->handlers->lowering);
      recorded_handlers.emplace_back(*memo->module_id(&data), kept->handlers);
      return;
    }
  }
  // The endpoints appended from `first` onward are the ones this callback produced.
  const size_t first = out.size();
  const Recording recording = start_recording();
  lower();
  if (memo == nullptr) return;
  std::optional<uint32_t> own = memo->module_id(&data);
  LoweringMemo::Handlers handlers;
  if (!finish_reads(recording, handlers.lowering) || !own) return;
  handlers.endpoints.reserve(out.size() - first);
  // Each endpoint is remembered by the start of its full span and its route.
  for (size_t i = first; i < out.size(); ++i) handlers.endpoints.push_back({out[i].spans.full.start, out[i].route});
  recorded_handlers.emplace_back(*own, std::make_shared<const LoweringMemo::Handlers>(std::move(handlers)));
}

template <class Body>
void ContractLowering::lower_once(model::SymbolId id, bool error, const ModulePath& module, const std::string& name,
                                  Body body) {
  // A declaration already present, even as a provisional entry, is never lowered again. This is
  // what ends recursive types and makes repeated queue entries free.
  if ((error ? errors.count(id) : types.count(id)) != 0 || replay(id, error)) return;
  const Recording recording = start_recording();
  body(id);
  finish_recording(std::move(id), error, recording, module, name);
}

void ContractLowering::lower_api_decl(const ModulePath& module, const std::string& name, const FoundItem& found) {
  lower_once(decl_id("type", module, name), false, module, name,
             [&](const model::SymbolId& id) { lower_api_body(id, module, name, found); });
}

void ContractLowering::lower_error_decl(const ModulePath& module, const std::string& name, const FoundItem& found) {
  lower_once(decl_id("error", module, name), true, module, name,
             [&](const model::SymbolId& id) { lower_error_body(id, module, name, found); });
}

void ContractLowering::lower_api_body(const model::SymbolId& id, const ModulePath& module, const std::string& name,
                                      const FoundItem& found) {
  const rustsyn::Item& item = *found.item;
  const model::DisplayPath& file = *found.file;
  const DeclSyntax& decl = *found.syntax;
  const rustsyn::Ident& ident = decl.ident;

  // The provisional record goes in before anything can fail. A self-reference met while lowering
  // the fields finds it, and any failure below leaves an empty struct in place of no declaration
  // at all.
  model::TypeDecl provisional;
  provisional.id = id;
  provisional.rust_path = rust_path_of(module, name);
  provisional.rust_name = name;
  provisional.ts_name = name;
  provisional.shape = model::TypeShape{model::TypeShape::Struct{}};
  provisional.docs = decl.docs;
  provisional.spans = decl_spans(file, ident, item);
  types.emplace(id, std::move(provisional));

  auto params = syntax::type_params(decl.generics, "Api types");
  // On bad generics or bad serde attributes, the provisional empty struct remains as the
  // declaration.
  if (!params.ok()) return push_syn_error(file, params.error());
  Bindings own;
  for (const syntax::TypeParam& param : *params) {
    // Inside its own body each parameter stands for itself, so a field of type `T` lowers to a
    // parameter reference, not to a concrete type.
    own.emplace_back(param.name, TypeExpr::param(param.name));
    types[id].edit().type_params.push_back(param.name);
  }
  ScopedBindings scope(bindings_, std::move(own));
  const auto& serde = decl.serde;
  if (!serde.ok()) return push_syn_error(file, serde.error());

  std::string path_string = model::joined_rust_path(rust_path_of(module, name));
  model::TypeShape shape;
  if (item.kind() == rustsyn::ItemKind::Struct) {
    const rustsyn::Fields& fields = decl.fields;
    if (fields.kind == rustsyn::FieldsKind::Named) {
      if (auto ok = syntax::validate_struct_container(*serde, "Api", ident.range); !ok.ok()) {
        return push_syn_error(file, ok.error());
      }
      // A deny_unknown_fields struct with any skip_deserializing field keeps its provisional
      // shape. Every such field is reported before it returns.
      if (serde->deny_unknown_fields && refuses_its_own_keys(file, fields, decl.field_syntax)) return;
      if (!serde->transparent) {
        shape.value = model::TypeShape::Struct{
            lower_fields(module, file, fields, decl.field_syntax, {serde->rename_all, serde->rename_all_de},
                         path_string, name),
            serde->deny_unknown_fields};
      } else {
        // A transparent struct with named fields must have exactly one field. It becomes a
        // newtype, so it is written as that field's type.
        if (fields.list.size() != 1) {
          diagnostics.push_back(model::Diagnostic::error(
              "invalid-api-item", "serde transparent Api structs must contain exactly one field", span_of(file, ident)));
          return;
        }
        const rustsyn::Field& field = fields.list.front();
        // field_syntax runs parallel to the field list and has an entry for every named field, so
        // the first entry is present here.
        const auto& field_serde = *decl.field_syntax.front()->serde;
        if (!field_serde.ok()) return push_syn_error(file, field_serde.error());
        if (auto ok = syntax::validate_transparent_field(*field_serde, "Api", field.full_range); !ok.ok()) {
          return push_syn_error(file, ok.error());
        }
        std::optional<TypeExpr> inner = lower_type(module, file, field.ty);
        if (!inner) return;
        shape.value = model::TypeShape::Newtype{std::move(*inner)};
      }
    } else {
      // A tuple struct of one field is a newtype, which serde writes as that
      // field; any other arity is an array; a unit struct is null.
      if (auto ok = syntax::validate_newtype_container(*serde, "Api", ident.range); !ok.ok()) {
        return push_syn_error(file, ok.error());
      }
      if (serde->transparent && fields.list.size() != 1) {
        diagnostics.push_back(model::Diagnostic::error(
            "invalid-api-item", "serde transparent Api structs must contain exactly one field", span_of(file, ident)));
        return;
      }
      std::optional<std::vector<TypeExpr>> elements = lower_tuple_fields(module, file, fields);
      if (!elements) return;
      // A unit struct becomes an empty-tuple newtype, written as null. A one-field tuple struct
      // becomes a newtype, and `struct P(u8, u8)` a two-element tuple. The unit case is tested
      // first because its element list is empty.
      if (fields.kind == rustsyn::FieldsKind::Unit) {
        shape.value = model::TypeShape::Newtype{TypeExpr::tuple({})};
      } else if (elements->size() == 1) {
        shape.value = model::TypeShape::Newtype{std::move(elements->front())};
      } else {
        shape.value = model::TypeShape::Tuple{std::move(*elements)};
      }
    }
  } else {
    std::optional<model::TypeShape> lowered = lower_api_enum(module, file, decl, *serde, path_string);
    if (!lowered) return;
    shape = std::move(*lowered);
  }
  // The shape is written only at the end, so every earlier return leaves the provisional struct
  // shape in place.
  types[id].edit().shape = std::move(shape);
}

std::optional<model::TypeShape> ContractLowering::lower_api_enum(const ModulePath& module,
                                                                const model::DisplayPath& file,
                                                                const DeclSyntax& decl,
                                                                const syntax::SerdeAttrs& serde,
                                                                const std::string& path_string) {
  if (auto ok = syntax::validate_api_enum_container(serde, decl.ident.range); !ok.ok()) {
    push_syn_error(file, ok.error());
    return std::nullopt;
  }
  model::TypeShape::Enum shape;
  // The representation follows serde: untagged wins over everything; tag and content together give
  // adjacent tagging; tag alone gives internal tagging; neither gives external tagging.
  if (serde.untagged) {
    shape.repr = model::EnumRepr::untagged();
  } else if (serde.tag && serde.content) {
    shape.repr = model::EnumRepr::adjacent(*serde.tag, *serde.content);
  } else if (serde.tag) {
    shape.repr = model::EnumRepr::internal(*serde.tag);
  } else {
    shape.repr = model::EnumRepr::external();
  }
  for (const VariantSyntax& variant : decl.variants) {
    std::optional<model::EnumVariant> lowered =
        lower_enum_variant(module, file, variant, {serde.rename_all, serde.rename_all_de},
                           {serde.rename_all_fields, serde.rename_all_fields_de}, path_string, "Api");
    // A variant that fails to lower is dropped, and the rest of the enum is kept.
    if (!lowered) continue;
    model::VariantKind kind = model::kind_of(*lowered);
    if (shape.repr.kind == model::EnumRepr::Kind::Internal && kind == model::VariantKind::Tuple) {
      // serde_derive itself refuses to compile this combination.
      diagnostics.push_back(model::Diagnostic::error(
          "invalid-api-item",
          "Api enums tagged with serde tag cannot have tuple variants: serde has no place for the tag in an array",
          span_of(file, variant.variant)));
      continue;
    }
    shape.variants.push_back(std::move(*lowered));
  }
  return model::TypeShape{std::move(shape)};
}

void ContractLowering::lower_error_body(const model::SymbolId& id, const ModulePath& module, const std::string& name,
                                        const FoundItem& found) {
  const rustsyn::Item& item = *found.item;
  const model::DisplayPath& file = *found.file;
  const DeclSyntax& decl = *found.syntax;
  const rustsyn::Ident& ident = decl.ident;

  model::ErrorDecl provisional;
  provisional.id = id;
  provisional.rust_path = rust_path_of(module, name);
  provisional.rust_name = name;
  provisional.ts_name = name;
  provisional.docs = decl.docs;
  provisional.spans = decl_spans(file, ident, item);
  errors.emplace(id, std::move(provisional));

  // On generics or bad container attributes, the provisional record with no variants stands as the
  // declaration.
  if (auto ok = syntax::reject_generics(decl.generics, "ApiError enums"); !ok.ok()) {
    return push_syn_error(file, ok.error());
  }
  const auto& serde = decl.serde;
  if (!serde.ok()) return push_syn_error(file, serde.error());
  if (auto ok = syntax::validate_enum_container(*serde, "ApiError", ident.range); !ok.ok()) {
    return push_syn_error(file, ok.error());
  }

  std::string path_string = model::joined_rust_path(rust_path_of(module, name));
  std::vector<model::ErrorVariant> variants;
  for (const VariantSyntax& variant : decl.variants) {
    const auto& status = *variant.status;
    if (!status.ok()) {
      push_syn_error(file, status.error());
      continue;
    }
    std::optional<model::EnumVariant> lowered =
        lower_enum_variant(module, file, variant, {serde->rename_all, serde->rename_all_de},
                           {serde->rename_all_fields, serde->rename_all_fields_de}, path_string, "ApiError");
    if (!lowered) continue;
    // Newtype and tuple variants are refused; only unit and struct variants pass.
    if (model::kind_of(*lowered) != model::VariantKind::Unit && model::kind_of(*lowered) != model::VariantKind::Struct) {
      // Each variant becomes an error class whose fields sit beside `_tag`.
      diagnostics.push_back(model::Diagnostic::error(
          "invalid-api-item", "ApiError enum variants must be unit or named-field variants", lowered->spans.full));
      continue;
    }
    if (!is_class_name(lowered->wire_name)) {
      // The tag is also the generated error class's name: a renamed tag such
      // as "not-found" or "delete" would make the whole package invalid.
      diagnostics.push_back(model::Diagnostic::error(
          "invalid-api-item",
          "ApiError variant tag `" + lowered->wire_name +
              "` cannot name a generated TypeScript error class; rename it to an identifier such as `" +
              lowered->rust_name + "`",
          lowered->spans.name));
      continue;
    }
    model::ErrorVariant out;
    // A variant's id uses its Rust name, so renaming the tag leaves the id unchanged.
    out.id = model::SymbolId::from_parts("error_variant", {path_string, lowered->rust_name});
    out.rust_name = std::move(lowered->rust_name);
    out.tag = std::move(lowered->wire_name);
    out.rename_all = lowered->rename_all;
    out.status = status->status;
    out.fields = std::move(lowered->fields);
    out.docs = std::move(lowered->docs);
    out.spans = std::move(lowered->spans);
    variants.push_back(std::move(out));
  }
  errors[id].edit().variants = std::move(variants);
}

std::optional<model::EnumVariant> ContractLowering::lower_enum_variant(const ModulePath& module,
                                                                       const model::DisplayPath& file,
                                                                       const VariantSyntax& read,
                                                                       syntax::RenameRules name_rules,
                                                                       syntax::RenameRules field_rules,
                                                                       const std::string& enum_path,
                                                                       std::string_view label) {
  const rustsyn::Variant& variant = read.variant;
  const auto& serde = read.serde;
  if (!serde.ok()) {
    push_syn_error(file, serde.error());
    return std::nullopt;
  }
  if (auto ok = syntax::validate_enum_variant(*serde, label, variant.full_range()); !ok.ok()) {
    push_syn_error(file, ok.error());
    return std::nullopt;
  }
  std::string rust_name(variant.name.text);
  model::EnumVariant out;
  out.id = model::SymbolId::from_parts("enum_variant", {enum_path, rust_name});
  // The written name and the read name are computed separately, and de_name is set only when they
  // differ. Example: with rename_all(serialize = "snake_case") alone, `NotFound` is written as
  // "not_found" but read as "NotFound", so de_name holds "NotFound".
  out.wire_name = serde->rename ? *serde->rename : syntax::serde_variant_name(rust_name, name_rules.serialize);
  std::string read_name =
      serde->rename_de ? *serde->rename_de : syntax::serde_variant_name(rust_name, name_rules.deserialize);
  if (read_name != out.wire_name) out.de_name = std::move(read_name);
  out.rename_all = name_rules.serialize;
  out.rename_all_de = name_rules.deserialize;
  out.aliases = serde->aliases;
  switch (variant.fields.kind) {
    case rustsyn::FieldsKind::Named: {
      // The variant's own rename_all takes precedence over the enum's rename_all_fields for the
      // variant's fields.
      syntax::RenameRules rules = serde->has_rename_all() ? syntax::RenameRules{serde->rename_all, serde->rename_all_de}
                                                          : field_rules;
      out.fields = lower_fields(module, file, variant.fields, read.fields, rules, enum_path, rust_name);
      // `V {}` is written as an empty object where `V` is written as a name.
      if (variant.fields.list.empty()) out.kind = model::VariantKind::Struct;
      break;
    }
    case rustsyn::FieldsKind::Unit:
      break;
    case rustsyn::FieldsKind::Tuple: {
      std::optional<std::vector<TypeExpr>> elements = lower_tuple_fields(module, file, variant.fields);
      if (!elements) return std::nullopt;
      // One element makes a newtype, written as that value alone; two or more make a tuple,
      // written as an array.
      out.kind = elements->size() == 1 ? model::VariantKind::Newtype : model::VariantKind::Tuple;
      out.elements = std::move(*elements);
      break;
    }
  }
  out.rust_name = std::move(rust_name);
  out.docs = read.docs;
  out.spans = model::DeclSpans{span_of(file, variant.name), span_of(file, variant), std::nullopt};
  return out;
}

std::optional<std::vector<TypeExpr>> ContractLowering::lower_tuple_fields(const ModulePath& module,
                                                                          const model::DisplayPath& file,
                                                                          const rustsyn::Fields& fields) {
  // Every field is checked even after a failure, so each bad field gets its own diagnostic before
  // the list as a whole is refused.
  std::vector<TypeExpr> elements;
  bool failed = false;
  for (const rustsyn::Field& field : fields.list) {
    bool has_serde = std::any_of(field.attrs.begin(), field.attrs.end(), [](const rustsyn::Attribute& attr) {
      return !attr.is_doc_comment() && attr.path_is("serde");
    });
    if (has_serde) {
      // serde's attributes on a tuple field (skip, with, default) change
      // the array's length or an element's form, which no declaration here
      // describes.
      diagnostics.push_back(model::Diagnostic::error(
          "invalid-api-item", "serde attributes on tuple fields are not supported by vantrel; use a struct with named fields",
          span_of(file, field.full_range)));
      failed = true;
      continue;
    }
    std::optional<TypeExpr> lowered = lower_type(module, file, field.ty);
    if (!lowered) {
      failed = true;
      continue;
    }
    elements.push_back(std::move(*lowered));
  }
  if (failed) return std::nullopt;
  return elements;
}

bool ContractLowering::refuses_its_own_keys(const model::DisplayPath& file, const rustsyn::Fields& fields,
                                            const FieldsSyntax& read_fields) {
  bool refused = false;
  for (size_t i = 0; i < fields.list.size(); ++i) {
    const auto& read = read_fields[i];
    // Tuple fields, which have no entry, and fields whose attributes failed to parse are passed
    // over.
    if (!read || !read->serde->ok() || !(*read->serde)->skip_deserializing) continue;
    // serde writes the key but, never reading it, counts it as unknown.
    diagnostics.push_back(model::Diagnostic::error(
        "invalid-api-item",
        "serde writes this skip_deserializing field but, with deny_unknown_fields, refuses it when reading, so no "
        "client could send back what it receives; drop one of the two attributes",
        span_of(file, fields.list[i])));
    refused = true;
  }
  return refused;
}

std::vector<model::Field> ContractLowering::lower_fields(const ModulePath& module, const model::DisplayPath& file,
                                                         const rustsyn::Fields& fields, const FieldsSyntax& read_fields,
                                                         syntax::RenameRules rules, const std::string& owner_path,
                                                         const std::string& owner) {
  std::vector<model::Field> out;
  out.reserve(fields.list.size());
  for (size_t i = 0; i < fields.list.size(); ++i) {
    const rustsyn::Field& field = fields.list[i];
    if (!field.name) continue;
    // Only named fields reach this point, and each of them has an entry.
    const FieldSyntax& read = *read_fields[i];
    const auto& serde = *read.serde;
    if (!serde.ok()) {
      push_syn_error(file, serde.error());
      continue;
    }
    if (auto ok = syntax::validate_field(*serde, "Api", field.full_range); !ok.ok()) {
      push_syn_error(file, ok.error());
      continue;
    }
    std::string rust_name(field.name->text);
    // A field's id joins the owner's path, the owner's name and the field's Rust name, so a rename
    // does not change it.
    model::SymbolId id = model::SymbolId::from_parts("field", {owner_path, owner, rust_name});
    // A flattened field keeps its Rust name as its wire name, and its id is added to
    // flattened_fields. That growth also stops finish_recording from memoising the declaration
    // that holds it.
    if (serde->flatten) {
      // Stands as written until every declaration is lowered; then its
      // keys take its place (flatten.h).
      std::optional<TypeExpr> ty = lower_type(module, file, field.ty);
      if (!ty) continue;
      model::Field flattened;
      flattened.id = id;
      flattened.wire_name = rust_name;
      flattened.rust_name = std::move(rust_name);
      flattened.ty = std::move(*ty);
      flattened.docs = read.docs;
      flattened.spans = model::DeclSpans{span_of(file, *field.name), span_of(file, field), std::nullopt};
      flattened_fields.insert(flattened.id);
      out.push_back(std::move(flattened));
      continue;
    }
    const auto& shape = *read.shape;
    if (!shape.ok()) {
      push_syn_error(file, shape.error());
      continue;
    }
    if (shape->omitted) continue;  // `skip`: never on the wire
    std::optional<TypeExpr> ty = lower_type(module, file, shape->ty);
    if (!ty) continue;
    model::Field lowered;
    lowered.id = std::move(id);
    // Names work as for variants. Example: rename_all(deserialize = "camelCase") alone writes
    // `page_size` as "page_size" but reads "pageSize", which goes to de_name.
    lowered.wire_name = serde->rename ? *serde->rename : syntax::serde_field_name(rust_name, rules.serialize);
    std::string read_name =
        serde->rename_de ? *serde->rename_de : syntax::serde_field_name(rust_name, rules.deserialize);
    if (read_name != lowered.wire_name) lowered.de_name = std::move(read_name);
    lowered.rename_all = rules.serialize;
    lowered.rename_all_de = rules.deserialize;
    lowered.rust_name = std::move(rust_name);
    lowered.ty = std::move(*ty);
    // Optionality comes from the wire shape, which was read with the container's default already
    // passed in.
    lowered.optionality = shape->optionality;
    lowered.docs = read.docs;
    lowered.spans = model::DeclSpans{span_of(file, *field.name), span_of(file, field), std::nullopt};
    out.push_back(std::move(lowered));
  }
  return out;
}

}  // namespace vantrel::engine::extract
