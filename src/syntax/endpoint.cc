// Handler signature rules, applied in a fixed order so that a handler with
// several problems always reports the same first one.
#include "syntax/endpoint.h"

#include <array>

#include "syntax/syntax.h"

namespace vantrel::syntax {
namespace {

using Status = base::Result<base::Unit, SynError>;
using rustsyn::Type;
using rustsyn::TypeKind;

// Fixed rule messages, held as views; error() below copies one into an owned string for each
// SynError.
constexpr std::string_view kNotAsync = "#[api] endpoints must be async functions";
constexpr std::string_view kSelf = "#[api] endpoints cannot take self receivers";
constexpr std::string_view kPattern =
    "#[api] endpoint parameters must use simple identifiers with Path<T>, Query<T>, Body<T>, or "
    "Binary<bytes::Bytes> extractors";
constexpr std::string_view kExtractor =
    "#[api] endpoint parameters must use Path<T>, Query<T>, Body<T>, or Binary<bytes::Bytes> extractors";
constexpr std::string_view kTwoQueries =
    "#[api] endpoints can declare at most one Query<T> extractor; the query string deserializes into a single "
    "struct whose fields become the query parameters";
constexpr std::string_view kTwoBodies = "#[api] endpoints can only declare one request body extractor";
constexpr std::string_view kBytes = "#[api] Binary<T> endpoints currently support bytes::Bytes or axum::body::Bytes only";
constexpr std::string_view kReturns =
    "#[api] endpoint returns must be Json<T>, Created<T>, NoContent, Sse<T, S>, Binary<bytes::Bytes>, or Result "
    "of those";
constexpr std::string_view kSseMethodNeedsSse = "#[api(sse, ...)] endpoints must return Sse<T, S> or Result<Sse<T, S>, E>";
constexpr std::string_view kSseNeedsSseMethod = "#[api] endpoints returning Sse<T> must use the sse method";
constexpr std::string_view kBinaryBothWays =
    "#[api] binary upload endpoints cannot also return Binary<bytes::Bytes>; model the response as Json<T>, "
    "Created<T>, or NoContent";

// Copies the message so the SynError owns its text, and the range says where to point.
SynError error(std::string_view message, Range range) { return SynError{std::string(message), range}; }

/// The last segment of a path type (not a qualified `<T as X>::Y` path's
/// self type), with its path.
struct LastSegment {
  // Held by value so that segment has storage to point into; segment refers to this copy, not to
  // the Type it came from.
  rustsyn::TypePath path;
  const rustsyn::PathSegment* segment = nullptr;
};

// Only Path-kind types with at least one segment give a result; the segment pointer is taken after
// the path is moved into out, so it points into out's own copy.
std::optional<LastSegment> last_segment(const Type& ty) {
  if (ty.kind() != TypeKind::Path) return std::nullopt;
  std::optional<rustsyn::TypePath> path = ty.path();
  if (!path || path->segments.empty()) return std::nullopt;
  LastSegment out{std::move(*path)};
  out.segment = out.path.last();
  return out;
}

/// The `index`-th angle-bracketed argument of the last segment when it is a
/// type.
std::optional<Type> type_arg(const LastSegment& last, size_t index) {
  // Bare or parenthesised segments have no angle arguments. An index past the end, or an argument
  // that is not a type, also gives nothing. Example: for Result<Json<User>, ApiError>, index 0 is
  // Json<User>, index 1 is ApiError and index 2 is nothing.
  if (!last.segment->has_angle_args()) return std::nullopt;
  std::vector<rustsyn::GenericArg> args = last.segment->generic_args();
  if (index >= args.size() || args[index].kind != rustsyn::GenericArg::Kind::Type) return std::nullopt;
  return args[index].type();
}

// Wraps a reason from error_type_reason into the full message: reason R gives "...must be typed
// ApiError enums; R. Derive ApiError...".
std::string error_type_message(std::string_view reason) {
  return "#[api] endpoint errors must be typed ApiError enums; " + std::string(reason) +
         ". Derive ApiError for a domain enum or map the error into one before returning it.";
}

/// The reason an error type is refused, or nothing when it passes.
std::optional<std::string_view> error_type_reason(const Type& ty) {
  // The last segment's name is checked first and the type's kind after it; the first match wins.
  // Example: anyhow::Error hits the anyhow scan, std::io::Error hits the std-then-io pair, and a
  // plain Error with neither passes.
  TypeKind kind = ty.kind();
  if (std::optional<LastSegment> last = last_segment(ty)) {
    const auto& segments = last->path.segments;
    std::string_view name = last->segment->ident.text;
    if (name == "String") return "`String` errors are not finite or catchable in generated Effect clients";
    if (name == "Error") {
      // A segment named anyhow anywhere in the path refuses it, not only as the first segment.
      for (const auto& s : segments) {
        if (s.ident.text == "anyhow") return "`anyhow::Error` is opaque and cannot be represented as a generated error channel";
      }
      // Looks for adjacent std then io or tokio then io segments: std::io::Error and
      // tokio::io::Error are refused, but io::Error alone passes.
      for (size_t i = 0; segments.size() >= 2 && i + 1 < segments.size(); ++i) {
        std::string_view a = segments[i].ident.text;
        if ((a == "std" || a == "tokio") && segments[i + 1].ident.text == "io") {
          return "`std::io::Error` is transport/runtime detail, not a public API error contract";
        }
      }
    }
    // Box is refused only when one of its type arguments is a trait object or impl Trait;
    // Box<MyError> passes.
    if (name == "Box" && last->segment->has_angle_args()) {
      for (const Type& arg : last->segment->type_args()) {
        TypeKind k = arg.kind();
        if (k == TypeKind::TraitObject || k == TypeKind::ImplTrait) {
          return "`Box<dyn Error>` is opaque and cannot be represented as a generated error channel";
        }
      }
    }
  }
  // These kind checks also reach non-path types: impl Trait and `_` are refused, and kinds not
  // listed here return nothing and pass.
  if (kind == TypeKind::ImplTrait || kind == TypeKind::Infer) {
    return "opaque endpoint error types cannot be represented as generated error channels";
  }
  if (kind == TypeKind::TraitObject) return "`dyn Error` is opaque and cannot be represented as a generated error channel";
  return std::nullopt;
}

/// The extractor kind named by a last segment, if any.
std::optional<ParamKind> extractor_kind(std::string_view name) {
  // Only the last segment's name is matched, so axum::extract::Path counts the same as Path.
  if (name == "Path") return ParamKind::Path;
  if (name == "Query") return ParamKind::Query;
  if (name == "Body") return ParamKind::Body;
  if (name == "Binary") return ParamKind::Binary;
  return std::nullopt;
}

/// Types that read the request body on their own: a handler taking one
/// would send or expect a body the contract does not show.
constexpr std::array<std::string_view, 7> kBodyReaders = {"Json",    "Form",    "Multipart", "String",
                                                          "Bytes",   "Request", "RawForm"};

/// Types no crate can make an extractor (a foreign trait cannot be
/// implemented for a primitive): most likely a forgotten `Path<T>`.
constexpr std::array<std::string_view, 17> kPrimitives = {"bool", "char", "str",   "i8",   "i16",  "i32",
                                                          "i64",  "i128", "isize", "u8",   "u16",  "u32",
                                                          "u64",  "u128", "usize", "f32",  "f64"};

bool is_one_of(std::string_view name, const auto& names) {
  for (std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

/// Any other extractor of the request's head (`State<T>`, `HeaderMap`,
/// `Extension<T>`, a user's `FromRequestParts` type) is the server's business
/// and stays out of the contract; nothing is returned for it. Types that read
/// the body themselves, primitives and types that are not paths are refused.
base::Result<std::optional<std::pair<ParamKind, Type>>, SynError> classify_type(const Type& ty) {
  using Out = std::optional<std::pair<ParamKind, Type>>;
  // The order decides the message. A non-path type is refused first, then a body reader with its
  // own message, then a primitive. Any other unknown name returns an empty optional, so the caller
  // skips it. Example: State<AppState> gives nothing, u32 gives kExtractor and Json<T> gives the
  // body-reader message.
  std::optional<LastSegment> last = last_segment(ty);
  if (!last) return base::err(error(kExtractor, ty.range()));
  std::string_view name = last->segment->ident.text;
  std::optional<ParamKind> kind = extractor_kind(name);
  if (!kind) {
    if (is_one_of(name, kBodyReaders)) {
      return base::err(SynError{"#[api] endpoints take the request body only as Body<T> or Binary<bytes::Bytes>; `" +
                                    std::string(name) + "` reads it outside the contract",
                                ty.range()});
    }
    if (is_one_of(name, kPrimitives)) return base::err(error(kExtractor, ty.range()));
    return Out{};
  }
  // A known extractor needs a type as its first angle argument, so a bare Path, or Path with only
  // a lifetime, is refused.
  std::optional<Type> inner = type_arg(*last, 0);
  if (!inner) return base::err(error(kExtractor, ty.range()));
  return Out{std::pair{*kind, *inner}};
}

/// Classifies the handler's arguments (rule 3): the contract's extractors,
/// in argument order; the others are left out.
base::Result<std::vector<EndpointParam>, SynError> classify_args(const rustsyn::FnItem& fn_item) {
  // The receiver is checked before any argument, so a self receiver is reported ahead of every
  // argument problem.
  if (std::optional<rustsyn::Receiver> receiver = fn_item.receiver()) {
    return base::err(error(kSelf, receiver->node.range()));
  }
  std::vector<EndpointParam> params;
  bool has_query = false;
  bool has_body = false;
  // Arguments are checked in order and the first failure returns; extractors keep their argument
  // order in params.
  for (const rustsyn::FnArg& arg : fn_item.args()) {
    auto classified = classify_type(arg.ty);
    if (!classified.ok()) return base::err(std::move(classified.error()));
    // An argument outside the contract is skipped here, so its pattern and duplicates are never
    // checked.
    if (!*classified) continue;
    auto [kind, inner] = **classified;
    std::optional<rustsyn::IdentPattern> binding = arg.ident_pattern();
    // Only contract extractors need a plain identifier binding; the name becomes the parameter's
    // name.
    if (!binding) return base::err(error(kPattern, arg.range()));
    if (kind == ParamKind::Query) {
      if (has_query) return base::err(error(kTwoQueries, arg.range()));
      has_query = true;
    }
    // Body and Binary share one flag, so a Body with a Binary counts as two request bodies.
    if (kind == ParamKind::Body || kind == ParamKind::Binary) {
      if (has_body) return base::err(error(kTwoBodies, arg.range()));
      has_body = true;
    }
    // Only Binary's inner type is checked here, against the three accepted Bytes paths; Body's T
    // is taken as it is.
    if (kind == ParamKind::Binary) {
      if (Status bytes = validate_binary_bytes_type(inner); !bytes.ok()) return base::err(std::move(bytes.error()));
    }
    // Records the binding's name and range, the inner T, and the extractor kind.
    params.push_back(EndpointParam{std::string(binding->name.text), binding->name.range, inner, kind});
  }
  return params;
}

/// Whether route parameter `param` binds the argument `name`: a catch-all
/// "*rest" binds `rest`, the name axum captures it under.
bool binds(std::string_view param, std::string_view name) {
  // Only one leading '*' is dropped: "*rest" and "rest" both bind rest, and "id" binds only id.
  if (param.starts_with('*')) param.remove_prefix(1);
  return param == name;
}

/// Matches route parameters with `Path` arguments by name (rule 4).
Status match_route_params(const ApiAttr& attr, const rustsyn::FnItem& fn_item,
                          const std::vector<EndpointParam>& params) {
  // Three checks, each stopping at its first failure. With no Path arguments, the first route
  // parameter is reported. Then each route parameter needs exactly one binding argument, and then
  // each Path argument needs a route parameter. Example: a route parameter id with Path arguments
  // id and user_id passes the second check but fails the third on user_id's own span.
  std::vector<std::string> route = route_params(attr.path);
  std::vector<const EndpointParam*> path_args;
  for (const EndpointParam& p : params) {
    if (p.kind == ParamKind::Path) path_args.push_back(&p);
  }
  auto unmatched = [&](const std::string& name) {
    return base::err(SynError{"route parameter `" + name + "` requires a matching Path<T> argument", attr.path_span});
  };
  // This early return also covers the common case of no route parameters and no Path arguments.
  if (path_args.empty()) {
    if (!route.empty()) return unmatched(route.front());
    return base::Unit{};
  }
  for (const std::string& name : route) {
    size_t count = 0;
    for (const EndpointParam* p : path_args) count += binds(name, p->name) ? 1 : 0;
    if (count == 0) return unmatched(name);
    // Two arguments binding one name are reported on the whole signature rather than on the
    // route's span.
    if (count > 1) {
      return base::err(SynError{"route parameter `" + name + "` can only have one matching Path<T> argument",
                                fn_item.signature_range()});
    }
  }
  for (const EndpointParam* p : path_args) {
    bool known = false;
    for (const std::string& name : route) known = known || binds(name, p->name);
    if (!known) {
      return base::err(SynError{"Path<T> argument `" + p->name + "` does not match any route parameter", p->span});
    }
  }
  return base::Unit{};
}

}  // namespace

// Any parameter at all refuses the item, and label starts the message, e.g. "#[api] endpoints
// cannot be generic; ...".
base::Result<base::Unit, SynError> reject_generics(const rustsyn::Generics& generics, std::string_view label) {
  if (generics.is_empty()) return base::Unit{};
  return base::err(SynError{std::string(label) + " cannot be generic; use concrete API types", generics.range()});
}

std::optional<std::string_view> type_path_last_ident(const Type& ty) {
  std::optional<LastSegment> last = last_segment(ty);
  if (!last) return std::nullopt;
  return last->segment->ident.text;
}

// Unit and NoContent give NoContent with no payload type. Binary<T> checks T and keeps no type.
// Json, Created and Sse keep their first type argument, so Sse<T, S> keeps T. Anything else, Json
// without a type argument included, gets kReturns.
base::Result<std::pair<SuccessKind, std::optional<Type>>, SynError> success_response(const Type& ty) {
  using Out = std::pair<SuccessKind, std::optional<Type>>;
  if (ty.kind() == TypeKind::Unit) return Out{SuccessKind::NoContent, std::nullopt};
  if (std::optional<LastSegment> last = last_segment(ty)) {
    std::string_view name = last->segment->ident.text;
    if (name == "NoContent") return Out{SuccessKind::NoContent, std::nullopt};
    std::optional<Type> arg = type_arg(*last, 0);
    if (arg && name == "Binary") {
      if (Status bytes = validate_binary_bytes_type(*arg); !bytes.ok()) return base::err(std::move(bytes.error()));
      return Out{SuccessKind::Binary, std::nullopt};
    }
    if (arg && name == "Json") return Out{SuccessKind::Json, arg};
    if (arg && name == "Created") return Out{SuccessKind::Created, arg};
    if (arg && name == "Sse") return Out{SuccessKind::Sse, arg};
  }
  return base::err(error(kReturns, ty.range()));
}

// Compares the whole list of segment names, so Bytes, bytes::Bytes and axum::body::Bytes pass,
// while another crate's Bytes and a qualified self-type path fail.
base::Result<base::Unit, SynError> validate_binary_bytes_type(const Type& ty) {
  std::optional<LastSegment> last = last_segment(ty);
  if (last && !last->path.qself) {
    std::vector<std::string_view> names;
    for (const auto& s : last->path.segments) names.push_back(s.ident.text);
    using V = std::vector<std::string_view>;
    if (names == V{"Bytes"} || names == V{"bytes", "Bytes"} || names == V{"axum", "body", "Bytes"}) {
      return base::Unit{};
    }
  }
  return base::err(error(kBytes, ty.range()));
}

base::Result<base::Unit, SynError> validate_endpoint_error_type(const Type& ty) {
  if (std::optional<std::string_view> reason = error_type_reason(ty)) {
    return base::err(SynError{error_type_message(*reason), ty.range()});
  }
  return base::Unit{};
}

// Rules run in a fixed order and the first failure returns: async, generics, arguments, route
// parameters, the error and success types, bodies on body-less methods, then the sse and binary
// pairings.
base::Result<EndpointSignature, SynError> analyze_endpoint(const ApiAttr& attr, const rustsyn::FnItem& fn_item) {
  // A handler on the sse method may be a plain fn; every other method needs async.
  if (!fn_item.is_async() && attr.method != ApiMethod::Sse) return base::err(error(kNotAsync, fn_item.fn_token()));
  if (Status generics = reject_generics(fn_item.generics(), "#[api] endpoints"); !generics.ok()) {
    return base::err(std::move(generics.error()));
  }

  EndpointSignature sig;
  auto params = classify_args(fn_item);
  if (!params.ok()) return base::err(std::move(params.error()));
  sig.params = std::move(*params);
  if (Status matched = match_route_params(attr, fn_item, sig.params); !matched.ok()) {
    return base::err(std::move(matched.error()));
  }

  std::optional<Type> ret = fn_item.return_type();
  if (ret) {
    Type success_ty = *ret;
    std::optional<LastSegment> last = last_segment(*ret);
    // Only a Result with two type arguments is unwrapped. A one-argument Result goes whole to
    // success_response and fails there, because no success kind is named Result.
    if (last && last->segment->ident.text == "Result") {
      std::optional<Type> ok = type_arg(*last, 0);
      std::optional<Type> err = type_arg(*last, 1);
      if (ok && err) {
        // The error type is checked before the success type, so a bad error type is reported even
        // when the success type is also wrong.
        if (Status checked = validate_endpoint_error_type(*err); !checked.ok()) {
          return base::err(std::move(checked.error()));
        }
        sig.error_type = err;
        success_ty = *ok;
      }
    }
    auto success = success_response(success_ty);
    if (!success.ok()) return base::err(std::move(success.error()));
    sig.success = success->first;
    sig.success_type = success->second;
  }

  // Scans the collected extractors once; skipped non-contract arguments are not in params, so they
  // never count as bodies.
  bool has_body = false;
  bool has_binary_arg = false;
  for (const EndpointParam& p : sig.params) {
    has_body = has_body || p.kind == ParamKind::Body || p.kind == ParamKind::Binary;
    has_binary_arg = has_binary_arg || p.kind == ParamKind::Binary;
  }
  // Body and Binary arguments are refused on GET, DELETE and sse methods, with the error on the
  // whole signature.
  if (has_body && (attr.method == ApiMethod::Get || attr.method == ApiMethod::Delete || attr.method == ApiMethod::Sse)) {
    std::string word = attr.method == ApiMethod::Delete ? "DELETE" : "GET";
    return base::err(SynError{"#[api] " + word +
                                  " endpoints cannot declare request body extractors; use Query<T> or change the "
                                  "endpoint method to post, put, or patch",
                              fn_item.signature_range()});
  }
  // Rules 7 and 8 point at the return type; without one the success is
  // NoContent, so only the sse-method rule can apply, on the signature.
  Range ret_range = ret ? ret->range() : fn_item.signature_range();
  if (sig.success != SuccessKind::Sse && attr.method == ApiMethod::Sse) return base::err(error(kSseMethodNeedsSse, ret_range));
  if (sig.success == SuccessKind::Sse && attr.method != ApiMethod::Sse) return base::err(error(kSseNeedsSseMethod, ret_range));
  // Checked last: a Binary response with a Binary upload is refused only after both sse pairings
  // have passed.
  if (sig.success == SuccessKind::Binary && has_binary_arg) return base::err(error(kBinaryBothWays, ret_range));
  return sig;
}

}  // namespace vantrel::syntax
