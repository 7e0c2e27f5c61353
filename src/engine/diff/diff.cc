// How the diff decides. An old client keeps sending what its contract told it
// to send and keeps decoding responses with its contract's schemas, so each
// comparison asks one of two questions:
//
// - request (the client sends, the new server decodes with serde): does the
//   new server still accept everything the old client may send?
// - response (the new server encodes with serde, the old client decodes with
//   its generated Effect schemas): does the old client still accept
//   everything the new server may send?
//
// A type the client both sends and receives is asked both. What the two ends
// really do decides the answers, not the Rust spelling:
//
// - serde reads a missing `Option<T>` field as None, so an `Option` field
//   without `default` may be omitted in requests; it always writes a field
//   that is not skipped, so a `default` field is always present in responses.
// - the generated schemas ignore properties they do not know, so a new
//   response field is harmless; serde ignores unknown request properties
//   unless the struct says `deny_unknown_fields`.
// - every integer and float is a JSON number to the schemas, and UUIDs, dates
//   and decimals are strings to them, so such changes only matter where the
//   server reads them (a narrower number or string type rejects values the
//   old client may send).
// - any 2xx status is a success to the runtime, so only the success body and
//   transport count; an error variant is found by its status, then its tag.
#include "engine/diff/diff.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace vantrel::engine::diff {
namespace {

using model::Contract;
using model::Endpoint;
using model::ErrorDecl;
using model::ErrorVariant;
using model::ExternalType;
using model::Field;
using model::Optionality;
using model::Primitive;
using model::Span;
using model::SymbolId;
using model::TypeDecl;
using model::TypeExpr;
using model::TypeShape;

/// Declarations of one contract by id. The keys point into the contract, so
/// building the index copies no id.
struct Index {
  explicit Index(const Contract& contract) : contract(contract) {
    types.reserve(contract.types.size());
    for (const TypeDecl& decl : contract.types) types.emplace(decl.id.str(), &decl);
    errors.reserve(contract.errors.size());
    for (const ErrorDecl& decl : contract.errors) errors.emplace(decl.id.str(), &decl);
  }
  const TypeDecl* type(const SymbolId& id) const {
    auto it = types.find(id.str());
    return it == types.end() ? nullptr : it->second;
  }
  const ErrorDecl* error(const SymbolId& id) const {
    auto it = errors.find(id.str());
    return it == errors.end() ? nullptr : it->second;
  }
  const Contract& contract;
  std::unordered_map<std::string_view, const TypeDecl*> types;
  std::unordered_map<std::string_view, const ErrorDecl*> errors;
};

/// The first element of a list with a given name, as a map filled in list
/// order would answer (a repeated name keeps its first element). Lists of
/// fields, variants and parameters are short, so most are searched in place;
/// a long one is sorted once.
template <class T>
class FirstByName {
 public:
  using NameOf = std::string_view (*)(const T&);

  FirstByName(const std::vector<T>& items, NameOf name_of) : items_(items), name_of_(name_of) {
    if (items.size() <= kLinear) return;
    sorted_.reserve(items.size());
    for (const T& item : items) sorted_.emplace_back(name_of(item), &item);
    std::stable_sort(sorted_.begin(), sorted_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }

  const T* find(std::string_view name) const {
    if (items_.size() <= kLinear) {
      for (const T& item : items_) {
        if (name_of_(item) == name) return &item;
      }
      return nullptr;
    }
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), name,
                               [](const auto& entry, std::string_view key) { return entry.first < key; });
    return it != sorted_.end() && it->first == name ? it->second : nullptr;
  }

 private:
  static constexpr size_t kLinear = 16;
  const std::vector<T>& items_;
  NameOf name_of_;
  std::vector<std::pair<std::string_view, const T*>> sorted_;
};

std::string_view wire_name_of(const Field& f) { return f.wire_name; }
/// The name serde reads: what a client sends.
std::string_view read_name_of(const Field& f) { return f.de_name ? *f.de_name : f.wire_name; }
std::string_view read_name_of(const model::EnumVariant& v) { return v.de_name ? *v.de_name : v.wire_name; }
bool accepts_name(const model::EnumVariant& v, std::string_view name, bool reading) {
  if ((reading ? read_name_of(v) : std::string_view(v.wire_name)) == name) return true;
  return std::find(v.aliases.begin(), v.aliases.end(), name) != v.aliases.end();
}
std::string_view name_of(const model::Param& p) { return p.name; }

/// What a JSON property may look like on the wire: absent, null, a value.
enum Presence : unsigned { kAbsent = 1, kNull = 2, kValue = 4 };

/// What an old client may send for a field.
unsigned client_sends(Optionality o) {
  switch (o) {
    case Optionality::Required:
      return kValue;
    case Optionality::Optional:
      return kAbsent | kValue;
    case Optionality::Nullable:
      return kNull | kValue;
    case Optionality::OptionalNullable:
      return kAbsent | kNull | kValue;
  }
  return kValue;
}

/// What serde accepts for a field: a missing `Option` is None.
unsigned server_accepts(Optionality o) {
  switch (o) {
    case Optionality::Required:
      return kValue;
    case Optionality::Optional:
      return kAbsent | kValue;
    case Optionality::Nullable:
    case Optionality::OptionalNullable:
      return kAbsent | kNull | kValue;
  }
  return kValue;
}

/// What serde writes for a field: `default` only matters when reading, and
/// an optional-nullable field may be skipped or null depending on which
/// attribute made it so.
unsigned server_sends(Optionality o) {
  switch (o) {
    case Optionality::Required:
    case Optionality::Optional:
      return kValue;
    case Optionality::Nullable:
      return kNull | kValue;
    case Optionality::OptionalNullable:
      return kAbsent | kNull | kValue;
  }
  return kValue;
}

/// What a generated schema accepts for a field.
unsigned client_accepts(Optionality o) { return client_sends(o); }

bool subset(unsigned part, unsigned whole) { return (part & ~whole) == 0; }

// --- numbers and strings as the server reads them ---------------------------

using model::number_range;
using model::NumberRange;

bool is_number(Primitive p) { return p != Primitive::Bool && p != Primitive::String; }

/// Whether every value serde reads as `from` is also a valid `to`.
bool number_fits(Primitive from, Primitive to) {
  NumberRange a = number_range(from);
  NumberRange b = number_range(to);
  if (b.is_float) return true;
  if (a.is_float) return false;
  if (a.is_signed && !b.is_signed) return false;
  if (!a.is_signed && b.is_signed) return a.bits < b.bits;
  return a.bits <= b.bits;
}

/// The string kinds of the wire: any string, or one serde parses further.
enum class Text { Any, Uuid, DateTime, Decimal, Date, NaiveDateTime, Url };

std::optional<Text> text_kind(const TypeExpr& e) {
  if (auto* p = std::get_if<Primitive>(&e.value)) {
    if (*p == Primitive::String) return Text::Any;
    return std::nullopt;
  }
  if (auto* x = std::get_if<ExternalType>(&e.value)) {
    switch (*x) {
      case ExternalType::Uuid:
        return Text::Uuid;
      case ExternalType::DateTimeUtc:
        return Text::DateTime;
      case ExternalType::Decimal:
        return Text::Decimal;
      case ExternalType::NaiveDate:
        return Text::Date;
      case ExternalType::NaiveDateTime:
        return Text::NaiveDateTime;
      case ExternalType::Url:
        return Text::Url;
      case ExternalType::JsonValue:
      case ExternalType::DecimalNumber:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

bool is_json_value(const TypeExpr& e) {
  auto* x = std::get_if<ExternalType>(&e.value);
  return x != nullptr && *x == ExternalType::JsonValue;
}

/// A type as Rust spells it, for messages.
std::string describe(const TypeExpr& e) {
  struct Visitor {
    std::string operator()(Primitive p) const {
      switch (p) {
        case Primitive::String:
          return "String";
        case Primitive::Bool:
          return "bool";
        default: {
          std::string name(model::primitive_name(p));
          for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          return name;
        }
      }
    }
    std::string operator()(const TypeExpr::Named& n) const {
      if (n.args.empty()) return n.name;
      std::string out = n.name + "<";
      for (size_t i = 0; i < n.args.size(); ++i) out += (i > 0 ? ", " : "") + describe(n.args[i]);
      return out + ">";
    }
    std::string operator()(const TypeExpr::Param& p) const { return p.name; }
    std::string operator()(const TypeExpr::Option& o) const { return fmt::format("Option<{}>", describe(*o.inner)); }
    std::string operator()(const TypeExpr::List& l) const { return fmt::format("Vec<{}>", describe(*l.inner)); }
    std::string operator()(const TypeExpr::Map& m) const {
      return fmt::format("HashMap<{}, {}>", describe(*m.key), describe(*m.value));
    }
    std::string operator()(const TypeExpr::Tuple& t) const {
      std::string out = "(";
      for (size_t i = 0; i < t.elements.size(); ++i) out += (i > 0 ? ", " : "") + describe(t.elements[i]);
      return out + (t.elements.size() == 1 ? ",)" : ")");
    }
    std::string operator()(ExternalType x) const {
      switch (x) {
        case ExternalType::Uuid:
          return "Uuid";
        case ExternalType::DateTimeUtc:
          return "DateTime<Utc>";
        case ExternalType::Decimal:
          return "Decimal";
        case ExternalType::JsonValue:
          return "serde_json::Value";
        case ExternalType::NaiveDate:
          return "NaiveDate";
        case ExternalType::NaiveDateTime:
          return "NaiveDateTime";
        case ExternalType::Url:
          return "Url";
        case ExternalType::DecimalNumber:
          return "Decimal";
      }
      return "?";
    }
  };
  return std::visit(Visitor{}, e.value);
}

/// Whether every map key serde_json writes for `written` is one that it (or
/// the client's key pattern) reads back as `read`.
bool key_fits(const TypeExpr& written, const TypeExpr& read) {
  if (const auto* r = std::get_if<Primitive>(&read.value); r && *r == Primitive::String) return true;
  if (read.value.index() != written.value.index()) return false;
  if (std::holds_alternative<model::ExternalType>(read.value)) return true;  // Uuid and Uuid
  // Keys of named types: their own changes are compared where the types are.
  if (const auto* r = std::get_if<TypeExpr::Named>(&read.value))
    return r->name == std::get<TypeExpr::Named>(written.value).name;
  if (!std::holds_alternative<Primitive>(read.value)) return false;
  const Primitive r = std::get<Primitive>(read.value);
  const Primitive w = std::get<Primitive>(written.value);
  if ((r == Primitive::Bool) != (w == Primitive::Bool) || w == Primitive::String) return false;
  return r == Primitive::Bool || number_range(r).is_signed || !number_range(w).is_signed;
}

std::string upper_method(const Endpoint& e) { return std::string(model::http_method_upper(e.method)); }

std::string endpoint_label(const Endpoint& e) {
  return fmt::format("`{} {}` (`{}`)", upper_method(e), e.route, e.rust_name);
}

Span endpoint_span(const Endpoint& e) { return e.spans.attr ? *e.spans.attr : e.spans.name; }

/// The route as the wire sees it: parameter names do not travel.
std::string wire_route(const Endpoint& e) { return upper_method(e) + " " + model::route_shape(e.route); }

/// What owns the fields or parameters being compared, as messages name it.
/// The text is built only when a message needs it: comparing equal contracts
/// builds none.
struct Owner {
  enum Kind { Type, Variant, Error, EndpointOf };
  Kind kind = Type;
  std::string_view name;    ///< the type's TypeScript name, the variant's or error's tag
  std::string_view parent;  ///< a variant's type
  const Endpoint* endpoint = nullptr;

  std::string text() const {
    switch (kind) {
      case Type:
        return fmt::format("`{}`", name);
      case Variant:
        return fmt::format("variant `{}` of `{}`", name, parent);
      case Error:
        return fmt::format("error `{}`", name);
      case EndpointOf:
        return endpoint_label(*endpoint);
    }
    return {};
  }
};

/// Where a type mismatch found while comparing is reported, and as what: its
/// label reads "{what} `{name}` of {owner}", or "{what} of {owner}" without a
/// name ("type of field `id` of `User`", "request body of ...").
struct Subject {
  const SymbolId& symbol;
  const Span& span;
  std::string_view what;
  std::optional<std::string_view> name;  ///< none for a body
  const Owner& owner;
  std::string_view mismatch;  ///< the code of a mismatch here

  std::string label() const {
    if (!name) return fmt::format("{} of {}", what, owner.text());
    return fmt::format("{} `{}` of {}", what, *name, owner.text());
  }
};

class Differ {
 public:
  Differ(const Index& base, const Index& now, std::string package)
      : base_(base), now_(now), package_(std::move(package)) {}

  std::vector<Change> take() { return std::move(out_); }

  void compare_endpoints() {
    const std::vector<const Endpoint*> olds = served(base_.contract);
    const std::vector<const Endpoint*> news = served(now_.contract);
    std::vector<bool> old_used(olds.size()), new_used(news.size());
    // Same method and route (parameter names aside): the same endpoint to a
    // client, whatever its Rust name.
    std::multimap<std::string, size_t> by_route;
    for (size_t i = 0; i < news.size(); ++i) by_route.emplace(wire_route(*news[i]), i);
    for (size_t i = 0; i < olds.size(); ++i) {
      auto [lo, hi] = by_route.equal_range(wire_route(*olds[i]));
      for (auto it = lo; it != hi; ++it) {
        if (new_used[it->second]) continue;
        old_used[i] = new_used[it->second] = true;
        compare_endpoint(*olds[i], *news[it->second]);
        break;
      }
    }
    // The same handler at another route or method: moved.
    std::map<SymbolId, size_t> by_id;
    for (size_t i = 0; i < news.size(); ++i) {
      if (!new_used[i]) by_id.emplace(news[i]->id, i);
    }
    for (size_t i = 0; i < olds.size(); ++i) {
      if (old_used[i]) continue;
      auto it = by_id.find(olds[i]->id);
      if (it == by_id.end() || new_used[it->second]) continue;
      old_used[i] = new_used[it->second] = true;
      const Endpoint& now = *news[it->second];
      emit_now("endpoint-moved", true, now.id, std::nullopt,
               fmt::format("endpoint `{}` moved from `{} {}` to `{} {}`; old clients still call the old route",
                           now.rust_name, upper_method(*olds[i]), olds[i]->route, upper_method(now), now.route),
               endpoint_span(now));
    }
    // A handler still in the code but on no router is not served: to an old
    // client it is gone, and the new sources show where it stands.
    std::map<SymbolId, const Endpoint*> unserved;
    for (const Endpoint& e : now_.contract.endpoints) unserved.emplace(e.id, &e);
    for (const Endpoint* e : news) unserved.erase(e->id);
    for (size_t i = 0; i < olds.size(); ++i) {
      if (old_used[i]) continue;
      if (auto it = unserved.find(olds[i]->id); it != unserved.end()) {
        emit_now("endpoint-unmounted", true, it->second->id, std::nullopt,
                 fmt::format("endpoint {} is no longer mounted in any #[api_router]; the server answers 404 where "
                             "old clients call it",
                             endpoint_label(*olds[i])),
                 endpoint_span(*it->second));
        continue;
      }
      emit_base("endpoint-removed", true, olds[i]->id, std::nullopt,
                fmt::format("endpoint {} was removed; old clients still call it", endpoint_label(*olds[i])),
                endpoint_span(*olds[i]));
    }
    for (size_t i = 0; i < news.size(); ++i) {
      if (new_used[i]) continue;
      emit_now("endpoint-added", false, news[i]->id, std::nullopt,
               fmt::format("endpoint {} was added", endpoint_label(*news[i])), endpoint_span(*news[i]));
    }
  }

  /// The endpoints a server built from `contract` answers: those mounted in
  /// some router. A contract where no endpoint is mounted comes from
  /// routers vantrel cannot see (or from an older contract.json), so there
  /// every endpoint counts as served.
  static std::vector<const Endpoint*> served(const Contract& contract) {
    std::vector<const Endpoint*> all, mounted;
    for (const Endpoint& e : contract.endpoints) {
      all.push_back(&e);
      if (!e.router_mounts.empty()) mounted.push_back(&e);
    }
    return mounted.empty() ? all : mounted;
  }

 private:
  void emit(std::string_view code, bool breaking, const SymbolId& symbol, std::optional<Direction> direction,
            std::string message, const Span& span, Side side) {
    Change change;
    change.code = code;
    change.breaking = breaking;
    change.package = package_;
    change.symbol = symbol;
    change.direction = direction;
    change.message = std::move(message);
    change.span = span;
    change.side = side;
    out_.push_back(std::move(change));
  }
  void emit_now(std::string_view code, bool breaking, const SymbolId& symbol, std::optional<Direction> direction,
                std::string message, const Span& span) {
    emit(code, breaking, symbol, direction, std::move(message), span, Side::Now);
  }
  void emit_base(std::string_view code, bool breaking, const SymbolId& symbol, std::optional<Direction> direction,
                 std::string message, const Span& span) {
    emit(code, breaking, symbol, direction, std::move(message), span, Side::Base);
  }

  void mismatch(const Subject& at, Direction dir, const TypeExpr& old, const TypeExpr& now) {
    if (inner_.empty()) {
      emit_now(at.mismatch, true, at.symbol, dir,
               fmt::format("{} changed from `{}` to `{}`", at.label(), describe(old), describe(now)), at.span);
      return;
    }
    // Inside a list, map or tuple: name the place, innermost first ("the
    // value of the element"), after the whole types.
    std::string place;
    for (auto step = inner_.rbegin(); step != inner_.rend(); ++step) place += (place.empty() ? "the " : " of the ") + *step;
    emit_now(at.mismatch, true, at.symbol, dir,
             fmt::format("{} changed from `{}` to `{}`: {} changed from `{}` to `{}`", at.label(),
                         describe(*outer_.first), describe(*outer_.second), place, describe(old), describe(now)),
             at.span);
  }

  /// Compares the parts of a list, map or tuple as `step` of the types
  /// being compared, so that a mismatch inside names its place.
  void compare_inner(std::string step, const TypeExpr& old_part, const TypeExpr& new_part, const TypeExpr& old_whole,
                     const TypeExpr& new_whole, Direction dir, const Subject& at) {
    if (inner_.empty()) outer_ = {&old_whole, &new_whole};
    inner_.push_back(std::move(step));
    compare_expr(old_part, new_part, dir, at);
    inner_.pop_back();
  }

  /// A type as the wire sees it, and the declaration it names (null for a
  /// type that names none the index knows), so that each name is looked up
  /// once. Most types are no newtype: those are borrowed, not copied.
  struct Unwrapped {
    const TypeExpr* borrowed;
    std::optional<TypeExpr> owned;  ///< a newtype's inner type as its use binds it
    const TypeDecl* decl;
    const TypeExpr& expr() const { return owned ? *owned : *borrowed; }
  };

  /// Newtypes are their inner value on the wire (up to 64 deep); a generic
  /// newtype's inner type as its use binds it.
  Unwrapped unwrap(const TypeExpr& e, const Index& index) const {
    Unwrapped out{&e, std::nullopt, nullptr};
    for (int depth = 0;; ++depth) {
      const TypeExpr& current = out.expr();
      auto* named = std::get_if<TypeExpr::Named>(&current.value);
      if (named == nullptr) {
        out.decl = nullptr;
        // A `Decimal` written as a number is an f64 on the wire.
        auto* external = std::get_if<ExternalType>(&current.value);
        if (external != nullptr && *external == ExternalType::DecimalNumber) out.owned = TypeExpr::primitive(Primitive::F64);
        return out;
      }
      out.decl = index.type(named->id);
      auto* newtype = out.decl != nullptr ? std::get_if<TypeShape::Newtype>(&out.decl->shape.value) : nullptr;
      if (newtype == nullptr || depth == 64) return out;
      // The new value is made in full from the current one before it
      // replaces it.
      out.owned = model::substituted(newtype->inner, out.decl->type_params, named->args);
    }
  }

  /// Where `name` stands among the type parameters of the declaration being
  /// compared; its name does not travel, its position does.
  static std::optional<size_t> param_position(const TypeDecl* decl, const std::string& name) {
    if (decl == nullptr) return std::nullopt;
    auto at = std::find(decl->type_params.begin(), decl->type_params.end(), name);
    if (at == decl->type_params.end()) return std::nullopt;
    return static_cast<size_t>(at - decl->type_params.begin());
  }

  void compare_expr(const TypeExpr& old_expr, const TypeExpr& new_expr, Direction dir, const Subject& at) {
    if (dir == Direction::Both) {
      compare_expr(old_expr, new_expr, Direction::Request, at);
      compare_expr(old_expr, new_expr, Direction::Response, at);
      return;
    }
    const bool request = dir == Direction::Request;
    const Unwrapped old_wire = unwrap(old_expr, base_);
    const Unwrapped new_wire = unwrap(new_expr, now_);
    const TypeExpr& o = old_wire.expr();
    const TypeExpr& n = new_wire.expr();
    // Any JSON value: the reading side takes everything.
    if (is_json_value(request ? n : o)) return;
    if (is_json_value(request ? o : n)) return mismatch(at, dir, old_expr, new_expr);

    auto* o_opt = std::get_if<TypeExpr::Option>(&o.value);
    auto* n_opt = std::get_if<TypeExpr::Option>(&n.value);
    if (o_opt && n_opt) return compare_expr(*o_opt->inner, *n_opt->inner, dir, at);
    if (n_opt) {
      // The server may now send null; it accepts what it accepted before.
      if (!request) return mismatch(at, dir, old_expr, new_expr);
      return compare_expr(o, *n_opt->inner, dir, at);
    }
    if (o_opt) {
      // The old client may send null; it still decodes every value.
      if (request) return mismatch(at, dir, old_expr, new_expr);
      return compare_expr(*o_opt->inner, n, dir, at);
    }

    auto o_text = text_kind(o);
    auto n_text = text_kind(n);
    if (o_text || n_text) {
      if (!o_text || !n_text) return mismatch(at, dir, old_expr, new_expr);
      // The schemas read every one of them as a string; serde parses some.
      if (request && *n_text != Text::Any && *n_text != *o_text) mismatch(at, dir, old_expr, new_expr);
      return;
    }
    auto* o_prim = std::get_if<Primitive>(&o.value);
    auto* n_prim = std::get_if<Primitive>(&n.value);
    if (o_prim || n_prim) {
      if (!o_prim || !n_prim) return mismatch(at, dir, old_expr, new_expr);
      if (is_number(*o_prim) != is_number(*n_prim)) return mismatch(at, dir, old_expr, new_expr);
      if (!is_number(*o_prim)) return;  // bool and bool
      if (request && !number_fits(*o_prim, *n_prim)) mismatch(at, dir, old_expr, new_expr);
      return;
    }
    auto* o_list = std::get_if<TypeExpr::List>(&o.value);
    auto* n_list = std::get_if<TypeExpr::List>(&n.value);
    if (o_list && n_list) return compare_inner("element", *o_list->inner, *n_list->inner, old_expr, new_expr, dir, at);
    auto* o_map = std::get_if<TypeExpr::Map>(&o.value);
    auto* n_map = std::get_if<TypeExpr::Map>(&n.value);
    if (o_map && n_map) {
      // Keys travel as strings: the reading side's key must take every key
      // the writing side makes.
      const TypeExpr& written = request ? *o_map->key : *n_map->key;
      const TypeExpr& read = request ? *n_map->key : *o_map->key;
      if (!key_fits(written, read)) {
        if (inner_.empty()) outer_ = {&old_expr, &new_expr};
        inner_.push_back("key");
        mismatch(at, dir, *o_map->key, *n_map->key);
        inner_.pop_back();
      }
      return compare_inner("value", *o_map->value, *n_map->value, old_expr, new_expr, dir, at);
    }
    auto* o_tuple = std::get_if<TypeExpr::Tuple>(&o.value);
    auto* n_tuple = std::get_if<TypeExpr::Tuple>(&n.value);
    if (o_tuple && n_tuple) {
      // serde reads and writes tuples by length: another length is another type.
      if (o_tuple->elements.size() != n_tuple->elements.size()) return mismatch(at, dir, old_expr, new_expr);
      for (size_t i = 0; i < o_tuple->elements.size(); ++i) {
        compare_inner(fmt::format("element {}", i), o_tuple->elements[i], n_tuple->elements[i], old_expr, new_expr,
                      dir, at);
      }
      return;
    }
    auto* o_param = std::get_if<TypeExpr::Param>(&o.value);
    auto* n_param = std::get_if<TypeExpr::Param>(&n.value);
    if (o_param || n_param) {
      // Inside a generic declaration: what a parameter holds is compared
      // where the declaration is used.
      if (!o_param || !n_param) return mismatch(at, dir, old_expr, new_expr);
      auto old_position = param_position(generic_.first, o_param->name);
      if (!old_position || old_position != param_position(generic_.second, n_param->name)) {
        mismatch(at, dir, old_expr, new_expr);
      }
      return;
    }
    auto* o_named = std::get_if<TypeExpr::Named>(&o.value);
    auto* n_named = std::get_if<TypeExpr::Named>(&n.value);
    if (o_named && n_named) {
      const TypeDecl* od = old_wire.decl;
      const TypeDecl* nd = new_wire.decl;
      if (od == nullptr || nd == nullptr) {
        // Error enums used as types, or ids the contract lacks: only the name
        // can be compared.
        if (o_named->name != n_named->name) mismatch(at, dir, old_expr, new_expr);
        return;
      }
      if (od->shape.value.index() != nd->shape.value.index()) return mismatch(at, dir, old_expr, new_expr);
      if (o_named->args.size() != n_named->args.size()) return mismatch(at, dir, old_expr, new_expr);
      for (size_t i = 0; i < o_named->args.size(); ++i) {
        compare_inner(fmt::format("type argument {}", i), o_named->args[i], n_named->args[i], old_expr, new_expr, dir,
                      at);
      }
      return compare_decls(*od, *nd, dir);
    }
    mismatch(at, dir, old_expr, new_expr);
  }

  void compare_decls(const TypeDecl& old_decl, const TypeDecl& new_decl, Direction dir) {
    if (!visited_.emplace(&old_decl, &new_decl, dir).second) return;
    // A declaration's own members are places of their own, wherever the
    // declaration was reached from.
    std::vector<std::string> reached_from = std::exchange(inner_, {});
    const auto outer = outer_;
    const auto generic = std::exchange(generic_, {&old_decl, &new_decl});
    compare_decl_members(old_decl, new_decl, dir);
    inner_ = std::move(reached_from);
    outer_ = outer;
    generic_ = generic;
  }

  void compare_decl_members(const TypeDecl& old_decl, const TypeDecl& new_decl, Direction dir) {
    if (auto* o = std::get_if<TypeShape::Struct>(&old_decl.shape.value)) {
      auto& n = std::get<TypeShape::Struct>(new_decl.shape.value);
      compare_fields(o->fields, n.fields, dir, Owner{Owner::Type, new_decl.ts_name, {}, nullptr}, &new_decl);
    } else if (auto* o = std::get_if<TypeShape::Enum>(&old_decl.shape.value)) {
      const auto& n = std::get<TypeShape::Enum>(new_decl.shape.value);
      if (o->repr != n.repr) {
        // Every variant is written and read another way: nothing an old
        // client sends or decodes keeps its form.
        emit_now("representation-changed", true, new_decl.id, dir,
                 fmt::format("`{}` changed how serde writes its variants, from {} to {}; old clients {}",
                             new_decl.ts_name, repr_text(o->repr), repr_text(n.repr),
                             dir == Direction::Request ? "send the old form" : "reject the new form"),
                 new_decl.spans.name);
        return;
      }
      compare_variants(o->variants, n.variants, dir, new_decl);
    } else if (auto* o = std::get_if<TypeShape::Tuple>(&old_decl.shape.value)) {
      compare_elements(o->elements, std::get<TypeShape::Tuple>(new_decl.shape.value).elements, dir,
                       Owner{Owner::Type, new_decl.ts_name, {}, nullptr}, new_decl.id, new_decl.spans.name);
    }
  }

  /// Whether the server's struct refuses JSON properties it does not know.
  static bool denies_unknown_fields(const TypeDecl* decl) {
    const auto* shape = decl ? std::get_if<TypeShape::Struct>(&decl->shape.value) : nullptr;
    return shape && shape->deny_unknown_fields;
  }

  static std::string repr_text(const model::EnumRepr& repr) {
    switch (repr.kind) {
      case model::EnumRepr::Kind::External:
        return "externally tagged";
      case model::EnumRepr::Kind::Internal:
        return fmt::format("tagged by `{}`", repr.tag);
      case model::EnumRepr::Kind::Adjacent:
        return fmt::format("tagged by `{}` with content `{}`", repr.tag, repr.content);
      case model::EnumRepr::Kind::Untagged:
        return "untagged";
    }
    return {};
  }

  /// The elements of tuple structs and tuple variants, by position.
  void compare_elements(const std::vector<TypeExpr>& olds, const std::vector<TypeExpr>& news, Direction dir,
                        const Owner& owner, const SymbolId& symbol, const Span& span) {
    if (olds.size() != news.size()) {
      emit_now("type-changed", true, symbol, dir,
               fmt::format("{} changed from {} to {} elements; serde reads and writes tuples by length",
                           owner.text(), olds.size(), news.size()),
               span);
      return;
    }
    for (size_t i = 0; i < olds.size(); ++i) {
      compare_expr(olds[i], news[i], dir, Subject{symbol, span, "element", std::nullopt, owner, "type-changed"});
    }
  }

  static std::string_view kind_text(model::VariantKind kind) {
    switch (kind) {
      case model::VariantKind::Unit:
        return "a unit variant";
      case model::VariantKind::Struct:
        return "a struct variant";
      case model::VariantKind::Newtype:
        return "a newtype variant";
      case model::VariantKind::Tuple:
        return "a tuple variant";
    }
    return {};
  }

  /// Variants are found by name as each side sees it: in requests the old
  /// client sends a variant's read name, which the new server must still
  /// read (as its read name or an alias); in responses the new server writes
  /// a variant's wire name, which the old client must still decode.
  void compare_variants(const std::vector<model::EnumVariant>& olds, const std::vector<model::EnumVariant>& news,
                        Direction dir, const TypeDecl& new_decl) {
    if (dir == Direction::Both) {
      compare_variants(olds, news, Direction::Request, new_decl);
      compare_variants(olds, news, Direction::Response, new_decl);
      return;
    }
    const bool request = dir == Direction::Request;
    if (request) {
      for (const auto& old : olds) {
        const std::string_view sent = read_name_of(old);
        auto found = std::find_if(news.begin(), news.end(),
                                  [&](const model::EnumVariant& v) { return accepts_name(v, sent, true); });
        if (found == news.end()) {
          emit_base("variant-removed", true, old.id, dir,
                    fmt::format("variant `{}` of `{}` was removed; old clients may still send it", sent,
                                new_decl.ts_name),
                    old.spans.name);
          continue;
        }
        compare_variant(old, *found, dir, new_decl);
      }
      return;
    }
    for (const auto& v : news) {
      auto found = std::find_if(olds.begin(), olds.end(),
                                [&](const model::EnumVariant& old) { return accepts_name(old, v.wire_name, false); });
      if (found == olds.end()) {
        emit_now("variant-added", true, v.id, dir,
                 fmt::format("`{}` has a new variant `{}`; old clients reject it", new_decl.ts_name, v.wire_name),
                 v.spans.name);
        continue;
      }
      compare_variant(*found, v, dir, new_decl);
    }
  }

  void compare_variant(const model::EnumVariant& old, const model::EnumVariant& now, Direction dir,
                       const TypeDecl& new_decl) {
    const Owner owner{Owner::Variant, now.wire_name, new_decl.ts_name, nullptr};
    const model::VariantKind old_kind = model::kind_of(old);
    const model::VariantKind new_kind = model::kind_of(now);
    if (old_kind != new_kind) {
      emit_now("type-changed", true, now.id, dir,
               fmt::format("{} changed from {} to {}", owner.text(), kind_text(old_kind), kind_text(new_kind)),
               now.spans.name);
      return;
    }
    if (new_kind == model::VariantKind::Newtype || new_kind == model::VariantKind::Tuple) {
      compare_elements(old.elements, now.elements, dir, owner, now.id, now.spans.name);
      return;
    }
    compare_fields(old.fields, now.fields, dir, owner, nullptr);
  }

  /// Fields of a struct, an enum variant or an error variant. `denier` is the
  /// struct whose serde settings decide whether unknown request properties
  /// are rejected (none for variants: serde refuses the attribute there).
  void compare_fields(const std::vector<Field>& olds, const std::vector<Field>& news, Direction dir,
                      const Owner& owner, const TypeDecl* denier) {
    if (dir == Direction::Both) {
      compare_fields(olds, news, Direction::Request, owner, denier);
      compare_fields(olds, news, Direction::Response, owner, denier);
      return;
    }
    const bool request = dir == Direction::Request;
    // A field is the same field when the old client sends (or decodes) the
    // name the new server reads (or writes).
    auto name_of_field = request ? +[](const Field& f) { return read_name_of(f); }
                                 : +[](const Field& f) { return wire_name_of(f); };
    FirstByName<Field> old_by_name(olds, name_of_field);
    for (const Field& f : news) {
      const Field* found = old_by_name.find(name_of_field(f));
      if (found == nullptr) {
        if (request && !(server_accepts(f.optionality) & kAbsent)) {
          emit_now("field-added-required", true, f.id, dir,
                   fmt::format("{} has a new required field `{}`; old clients do not send it", owner.text(),
                               f.wire_name),
                   f.spans.name);
        } else {
          emit_now("field-added", false, f.id, dir,
                   fmt::format("{} has a new field `{}`", owner.text(), f.wire_name), f.spans.name);
        }
        continue;
      }
      const Field& old = *found;
      if (request && !subset(client_sends(old.optionality), server_accepts(f.optionality))) {
        bool null_refused = (client_sends(old.optionality) & kNull) && !(server_accepts(f.optionality) & kNull);
        emit_now("field-now-required", true, f.id, dir,
                 fmt::format("field `{}` of {} {}; old clients may {}", f.wire_name, owner.text(),
                             null_refused ? "no longer accepts null" : "is now required",
                             null_refused ? "send null" : "leave it out"),
                 f.spans.name);
      }
      if (!request && !subset(server_sends(f.optionality), client_accepts(old.optionality))) {
        emit_now("field-now-optional", true, f.id, dir,
                 fmt::format("field `{}` of {} is now {}; old clients require a value", f.wire_name, owner.text(),
                             (server_sends(f.optionality) & kAbsent) ? "optional" : "nullable"),
                 f.spans.name);
      }
      compare_expr(old.ty, f.ty, dir, Subject{f.id, f.spans.name, "type of field", f.wire_name, owner, "type-changed"});
    }
    FirstByName<Field> new_by_name(news, name_of_field);
    for (const Field& old : olds) {
      if (new_by_name.find(name_of_field(old)) != nullptr) continue;
      if (!request && !(client_accepts(old.optionality) & kAbsent)) {
        emit_base("field-removed", true, old.id, dir,
                  fmt::format("field `{}` was removed from {}; old clients require it", old.wire_name, owner.text()),
                  old.spans.name);
      } else if (request && denies_unknown_fields(denier)) {
        emit_base("field-removed", true, old.id, dir,
                  fmt::format("field `{}` was removed from {}, which denies unknown fields; old clients still send it",
                              old.wire_name, owner.text()),
                  old.spans.name);
      }
    }
  }

  void compare_endpoint(const Endpoint& o, const Endpoint& n) {
    const Owner label{Owner::EndpointOf, {}, {}, &n};
    // Path parameters by position: their names do not travel.
    for (size_t i = 0; i < o.request.path_params.size() && i < n.request.path_params.size(); ++i) {
      const model::Param& np = n.request.path_params[i];
      compare_expr(strip_option(o.request.path_params[i].ty), strip_option(np.ty), Direction::Request,
                   Subject{np.id, np.span, "type of path parameter", np.name, label, "type-changed"});
    }
    compare_query(o, n, label);
    compare_request_body(o, n, label);
    compare_success(o, n, label);
    compare_errors(o, n);
  }

  /// A query string has no null: an optional parameter is simply left out.
  static const TypeExpr& strip_option(const TypeExpr& e) {
    auto* opt = std::get_if<TypeExpr::Option>(&e.value);
    return opt ? *opt->inner : e;
  }

  void compare_query(const Endpoint& o, const Endpoint& n, const Owner& label) {
    FirstByName<model::Param> old_by_name(o.request.query_params, name_of);
    const Direction dir = Direction::Request;
    for (const auto& p : n.request.query_params) {
      const model::Param* old = old_by_name.find(p.name);
      if (old == nullptr) {
        if (p.required) {
          emit_now("field-added-required", true, p.id, dir,
                   fmt::format("{} has a new required query parameter `{}`; old clients do not send it",
                               label.text(), p.name),
                   p.span);
        } else {
          emit_now("field-added", false, p.id, dir,
                   fmt::format("{} has a new query parameter `{}`", label.text(), p.name), p.span);
        }
        continue;
      }
      if (p.required && !old->required) {
        emit_now("field-now-required", true, p.id, dir,
                 fmt::format("query parameter `{}` of {} is now required; old clients may leave it out", p.name,
                             label.text()),
                 p.span);
      }
      compare_expr(strip_option(old->ty), strip_option(p.ty), dir,
                   Subject{p.id, p.span, "type of query parameter", p.name, label, "type-changed"});
    }
  }

  static std::string body_name(const std::optional<model::RequestBody>& body) {
    if (!body) return "no body";
    if (auto* json = std::get_if<model::RequestBody::Json>(&body->value)) return fmt::format("`{}`", describe(json->ty));
    return "raw bytes";
  }

  void compare_request_body(const Endpoint& o, const Endpoint& n, const Owner& label) {
    const auto& ob = o.request.body;
    const auto& nb = n.request.body;
    if (!nb) return;  // the server no longer reads a body: whatever is sent is ignored
    const Span span = endpoint_span(n);
    const Subject at{n.id, span, "request body", std::nullopt, label, "type-changed"};
    auto* oj = ob ? std::get_if<model::RequestBody::Json>(&ob->value) : nullptr;
    auto* nj = std::get_if<model::RequestBody::Json>(&nb->value);
    if (oj && nj) return compare_expr(oj->ty, nj->ty, Direction::Request, at);
    if (ob && !oj && !nj) return;  // raw bytes both times
    emit_now("type-changed", true, n.id, Direction::Request,
             fmt::format("request body of {} changed from {} to {}", label.text(), body_name(ob), body_name(nb)),
             span);
  }

  static std::string success_name(const model::SuccessChannel& s) {
    struct Visitor {
      std::string operator()(const model::SuccessBody::Empty&) const { return "no body"; }
      std::string operator()(const model::SuccessBody::Json& j) const { return fmt::format("`{}`", describe(j.ty)); }
      std::string operator()(const model::SuccessBody::Stream& st) const {
        return fmt::format("an event stream of `{}`", describe(st.item));
      }
      std::string operator()(const model::SuccessBody::Binary&) const { return "raw bytes"; }
    };
    return std::visit(Visitor{}, s.body.value);
  }

  void compare_success(const Endpoint& o, const Endpoint& n, const Owner& label) {
    const auto& os = o.success;
    const auto& ns = n.success;
    const Span span = endpoint_span(n);
    if (os.transport == ns.transport && os.body.value.index() == ns.body.value.index()) {
      if (auto* oj = std::get_if<model::SuccessBody::Json>(&os.body.value)) {
        compare_expr(oj->ty, std::get<model::SuccessBody::Json>(ns.body.value).ty, Direction::Response,
                     Subject{n.id, span, "success body", std::nullopt, label, "success-changed"});
      } else if (auto* ost = std::get_if<model::SuccessBody::Stream>(&os.body.value)) {
        compare_expr(ost->item, std::get<model::SuccessBody::Stream>(ns.body.value).item, Direction::Response,
                     Subject{n.id, span, "event stream item", std::nullopt, label, "success-changed"});
      }
      return;  // a different 2xx status is still a success to the runtime
    }
    emit_now("success-changed", true, n.id, Direction::Response,
             fmt::format("success of {} changed from {} to {}", label.text(), success_name(os), success_name(ns)),
             span);
  }

  /// The error variants an endpoint may answer with.
  static std::vector<const ErrorVariant*> error_variants(const Endpoint& e, const Index& index) {
    std::vector<const ErrorVariant*> out;
    for (const model::ErrorRef& ref : e.errors) {
      const ErrorDecl* decl = index.error(ref.id);
      if (decl == nullptr) continue;
      for (const ErrorVariant& v : decl->variants) out.push_back(&v);
    }
    return out;
  }

  template <class Match>
  static const ErrorVariant* first(const std::vector<const ErrorVariant*>& variants, Match match) {
    auto it = std::find_if(variants.begin(), variants.end(), match);
    return it == variants.end() ? nullptr : *it;
  }

  /// The old client decodes an error response by its status, then by its
  /// `_tag`: an error the new server sends under a pair the old client does
  /// not know is one it cannot decode.
  void compare_errors(const Endpoint& o, const Endpoint& n) {
    const auto olds = error_variants(o, base_);
    for (const ErrorVariant* v : error_variants(n, now_)) {
      const ErrorVariant* same = first(olds, [&](auto* old) { return old->tag == v->tag && old->status == v->status; });
      const ErrorVariant* tagged = same ? same : first(olds, [&](auto* old) { return old->tag == v->tag; });
      if (tagged == nullptr) {
        // The same Rust variant under another tag: renamed on the wire.
        if (const ErrorVariant* was = first(olds, [&](auto* old) { return old->id == v->id; })) {
          emit_now("error-renamed", true, v->id, Direction::Response,
                   fmt::format("error `{}` ({}) is now sent as `{}` ({}); old clients do not recognise it", was->tag,
                               was->status, v->tag, v->status),
                   v->spans.name);
          continue;
        }
        emit_now("error-added", false, v->id, Direction::Response,
                 fmt::format("new error `{}` ({}); old clients see it as an unexpected response", v->tag, v->status),
                 v->spans.name);
        continue;
      }
      if (tagged->status != v->status) {
        emit_now("status-changed", true, v->id, Direction::Response,
                 fmt::format("error `{}` changed status from {} to {}; old clients do not recognise it", v->tag,
                             tagged->status, v->status),
                 v->spans.name);
      }
      compare_fields(tagged->fields, v->fields, Direction::Response, Owner{Owner::Error, v->tag, {}, nullptr},
                     nullptr);
    }
  }

  const Index& base_;
  const Index& now_;
  std::string package_;
  std::vector<Change> out_;
  /// Pairs of declarations already compared. Each id names one declaration
  /// of its index, so the declarations' addresses stand for their ids.
  std::set<std::tuple<const TypeDecl*, const TypeDecl*, Direction>> visited_;
  /// The declarations whose members are being compared, whose type
  /// parameters the members may name.
  std::pair<const TypeDecl*, const TypeDecl*> generic_{nullptr, nullptr};
  /// While comparing inside lists, maps and tuples: the steps from the types
  /// a subject compares (`outer_`) to the part being compared.
  std::vector<std::string> inner_;
  std::pair<const TypeExpr*, const TypeExpr*> outer_{nullptr, nullptr};
};

/// How a reader knows each item of a contract, by id.
struct SymbolNames {
  std::string rust_path;
  std::optional<std::string> wire_name;
};

/// Keys view the contract's ids.
std::unordered_map<std::string_view, SymbolNames> symbol_names(const Contract& contract) {
  std::unordered_map<std::string_view, SymbolNames> out;
  auto fields = [&](const std::vector<Field>& list, const std::string& owner) {
    for (const Field& f : list) out[f.id.str()] = {owner + "::" + f.rust_name, f.wire_name};
  };
  for (const TypeDecl& decl : contract.types) {
    std::string path = model::joined_rust_path(decl.rust_path);
    out[decl.id.str()] = {path, std::nullopt};
    if (auto* s = std::get_if<TypeShape::Struct>(&decl.shape.value)) fields(s->fields, path);
    if (auto* e = std::get_if<TypeShape::Enum>(&decl.shape.value)) {
      for (const model::EnumVariant& v : e->variants) {
        out[v.id.str()] = {path + "::" + v.rust_name, v.wire_name};
        fields(v.fields, path + "::" + v.rust_name);
      }
    }
  }
  for (const ErrorDecl& decl : contract.errors) {
    std::string path = model::joined_rust_path(decl.rust_path);
    out[decl.id.str()] = {path, std::nullopt};
    for (const ErrorVariant& v : decl.variants) {
      out[v.id.str()] = {path + "::" + v.rust_name, v.tag};
      fields(v.fields, path + "::" + v.rust_name);
    }
  }
  for (const Endpoint& e : contract.endpoints) {
    std::string path = model::joined_rust_path(e.rust_path);
    out[e.id.str()] = {path, upper_method(e) + " " + e.route};
    for (const auto* params : {&e.request.path_params, &e.request.query_params}) {
      for (const model::Param& p : *params) out[p.id.str()] = {path + "::" + p.name, p.name};
    }
  }
  return out;
}

/// Fills in each change's Rust path and wire name from the contract its
/// span points into.
void name_symbols(std::vector<Change>& changes, const Contract& base, const Contract& now) {
  std::optional<std::unordered_map<std::string_view, SymbolNames>> base_names, now_names;
  for (Change& change : changes) {
    if (!change.symbol) continue;
    auto& names = change.side == Side::Base ? base_names : now_names;
    if (!names) names = symbol_names(change.side == Side::Base ? base : now);
    auto found = names->find(change.symbol->str());
    if (found == names->end()) continue;
    change.rust_path = found->second.rust_path;
    change.wire_name = found->second.wire_name;
  }
}

}  // namespace

std::vector<Change> diff_contracts(const model::Contract* base, const model::Contract* now) {
  std::vector<Change> changes;
  if (base == nullptr && now == nullptr) return changes;
  if (base == nullptr || now == nullptr) {
    const Contract& present = base ? *base : *now;
    const std::string& name = present.package.ts_package;
    Change change;
    change.package = name;
    if (now != nullptr) {
      change.code = "package-added";
      change.message = fmt::format("package `{}` is new", name);
    } else {
      change.code = "package-removed";
      change.breaking = true;
      change.side = Side::Base;
      change.message = fmt::format("package `{}` is no longer configured; old clients lose every endpoint", name);
    }
    changes.push_back(std::move(change));
    return changes;
  }
  Index base_index(*base);
  Index now_index(*now);
  Differ differ(base_index, now_index, now->package.ts_package);
  differ.compare_endpoints();
  changes = merge_changes(differ.take());
  name_symbols(changes, *base, *now);
  sort_changes(changes);
  return changes;
}

}  // namespace vantrel::engine::diff
