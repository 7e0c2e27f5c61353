// The extraction driver: module map, declaration seeding, type and endpoint
// lowering, router mounts, then the contract's fixed orders, reachability and
// the checks that generated names are unique. Every stage appends to one
// diagnostics list, so the result lists problems in the order they were met.
#include "engine/extract/extract.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>
#include <utility>

#include "engine/extract/enum_payloads.h"
#include "engine/extract/decimal_form.h"
#include "engine/extract/flatten.h"
#include "engine/extract/map_keys.h"
#include "engine/extract/lower_endpoints.h"
#include "engine/extract/lower_types.h"
#include "engine/extract/modules.h"
#include "engine/extract/resolve.h"
#include "engine/extract/route_conflicts.h"
#include "engine/extract/router.h"
#include "engine/extract/ts_names.h"

namespace vantrel::engine::extract {

namespace {

using model::Diagnostic;
using model::SymbolId;

/// Where to cut the seeds into two halves lowered independently: the first
/// module boundary at or after the middle, so that no declaration can be
/// seeded in both halves.
size_t seed_split(const std::vector<QueuedDecl>& seeds) {
  for (size_t i = std::max<size_t>(seeds.size() / 2, 1); i < seeds.size(); ++i) {
    if (seeds[i].module != seeds[i - 1].module) return i;
  }
  return seeds.size();
}

// Every struct or enum deriving Api or ApiError in the walked crates, in
// module-path order (the map's order), then by name.
std::vector<QueuedDecl> seed_declarations(const ModuleMap& map) {
  std::vector<QueuedDecl> seeds;
  for (const auto& [path, data] : map.modules()) {
    std::vector<std::string> names;
    for (size_t i = 0; i < data.contents->items.size(); ++i) {
      if (!data.contents->api_kinds[i]) continue;
      // The declaration's syntax, read once per parse, has the name that
      // the syntax tree would give again at every rebuild.
      const std::shared_ptr<const ItemSyntax>& syntax = data.contents->syntax[i];
      if (syntax && syntax->decl && !syntax->decl->ident.text.empty()) {
        names.emplace_back(syntax->decl->ident.text);
      } else if (std::optional<rustsyn::Ident> ident = data.contents->items[i].ident()) {
        names.emplace_back(ident->text);
      }
    }
    std::stable_sort(names.begin(), names.end());
    for (std::string& name : names) seeds.push_back(QueuedDecl{path, std::move(name)});
  }
  return seeds;
}

/// A stable sort that moves each record once: contract records are large, and
/// sorting them in place moved every one through each merge pass.
template <class T, class Less>
void stable_sort_records(std::vector<T>& records, Less less) {
  std::vector<size_t> order(records.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return less(records[a], records[b]); });
  std::vector<T> sorted;
  sorted.reserve(records.size());
  for (size_t index : order) sorted.push_back(std::move(records[index]));
  records = std::move(sorted);
}

template <class Decl>
std::vector<Decl> kept_sorted(std::map<SymbolId, Decl>& all, const std::unordered_set<std::string_view>& seen) {
  // The order is settled on pointers and each record moved once, into a
  // vector of its final size: growing the vector, then sorting it into a
  // second one, held two or three times the records at once, the command's
  // peak on large workspaces.
  std::vector<Decl*> order;
  for (auto& [id, decl] : all) {
    if (seen.count(id.str()) != 0) order.push_back(&decl);
  }
  // The map iterates by id, so a stable sort by name leaves ties in id order.
  std::stable_sort(order.begin(), order.end(),
                   [](const Decl* a, const Decl* b) { return (*a)->ts_name < (*b)->ts_name; });
  std::vector<Decl> kept;
  kept.reserve(order.size());
  for (Decl* decl : order) kept.push_back(std::move(*decl));
  return kept;
}

void check_collisions(const model::Contract& contract, std::vector<Diagnostic>& diagnostics) {
  auto collision = [&](std::string message, const model::Span& span) {
    diagnostics.push_back(Diagnostic::error("name-collision", std::move(message), span));
  };
  std::unordered_set<std::string> type_names;
  for (const model::TypeDecl& type : contract.types) {
    if (!type_names.insert(type.ts_name).second) {
      collision("two API types named `" + type.ts_name +
                    "` exist in different modules; generated TypeScript names must be unique — rename one of them",
                type.spans.name);
    }
  }
  for (const model::ErrorDecl& error : contract.errors) {
    if (type_names.count(error.ts_name) != 0) {
      collision("API error `" + error.ts_name + "` collides with an API type of the same name", error.spans.name);
    }
  }
  std::unordered_set<std::string> error_names;
  std::unordered_set<std::string> all_error_names;
  for (const model::ErrorDecl& error : contract.errors) all_error_names.insert(error.ts_name);
  for (const model::ErrorDecl& error : contract.errors) {
    if (!error_names.insert(error.ts_name).second) {
      collision("two API errors named `" + error.ts_name + "` exist in different modules; rename one of them",
                error.spans.name);
    }
  }
  std::unordered_set<std::string> tags;
  for (const model::ErrorDecl& error : contract.errors) {
    for (const model::ErrorVariant& variant : error.variants) {
      bool taken = !tags.insert(variant.tag).second;
      if (taken || type_names.count(variant.tag) != 0 || all_error_names.count(variant.tag) != 0) {
        collision("API error tag `" + variant.tag +
                      "` collides with another generated name; error tags become TypeScript error classes and must "
                      "be unique",
                  variant.spans.name);
      }
    }
  }
  std::set<std::pair<std::string, std::string>> endpoint_names;
  for (const model::Endpoint& endpoint : contract.endpoints) {
    if (!endpoint_names.emplace(endpoint.ts_module, endpoint.ts_name).second) {
      collision("two endpoints generate `" + endpoint.ts_module + "." + endpoint.ts_name +
                    "`; rename one of the handler functions",
                endpoint.spans.name);
    }
  }
}

}  // namespace

namespace {

/// Calls `visit` with each declaration id a type expression names, in order.
template <class Visit>
void for_each_named_id(const model::TypeExpr& expr, Visit&& visit) {
  // Iterative: expressions are trees whose depth follows the input. Most are
  // chains (`Option<Vec<T>>`), walked without a stack: one is kept only
  // below an expression with several children, since the walk runs for every
  // field of the contract.
  std::vector<const model::TypeExpr*> work;
  const model::TypeExpr* current = &expr;
  while (true) {
    if (const auto* named = std::get_if<model::TypeExpr::Named>(&current->value)) visit(named->id);
    size_t children = 0;
    const model::TypeExpr* first = nullptr;
    model::for_each_child(*current, [&](const model::TypeExpr& child) {
      if (children++ == 0) first = &child;
    });
    if (children == 1) {
      current = first;
      continue;
    }
    if (children > 1) {
      const size_t base = work.size();
      model::for_each_child(*current, [&](const model::TypeExpr& child) { work.push_back(&child); });
      // Children were pushed in order; reversing keeps the walk in that order.
      std::reverse(work.begin() + static_cast<std::ptrdiff_t>(base), work.end());
    }
    if (work.empty()) return;
    current = work.back();
    work.pop_back();
  }
}

/// Calls `visit` with each id an endpoint names directly, in the order
/// `collect_endpoint` gives.
template <class Visit>
void for_each_endpoint_id(const model::Endpoint& endpoint, Visit&& visit) {
  for (const model::Param& param : endpoint.request.path_params) for_each_named_id(param.ty, visit);
  for (const model::Param& param : endpoint.request.query_params) for_each_named_id(param.ty, visit);
  if (endpoint.request.body) {
    if (const auto* json = std::get_if<model::RequestBody::Json>(&endpoint.request.body->value)) {
      for_each_named_id(json->ty, visit);
    }
  }
  const model::SuccessBody::Value& success = endpoint.success.body.value;
  if (const auto* json = std::get_if<model::SuccessBody::Json>(&success)) for_each_named_id(json->ty, visit);
  if (const auto* stream = std::get_if<model::SuccessBody::Stream>(&success)) for_each_named_id(stream->item, visit);
  for (const model::ErrorRef& error : endpoint.errors) visit(error.id);
}

}  // namespace

void collect_endpoint(const model::Endpoint& endpoint, std::vector<SymbolId>& out) {
  for_each_endpoint_id(endpoint, [&](const SymbolId& id) { out.push_back(id); });
}

void collect_endpoint(const model::Endpoint& endpoint, std::vector<const SymbolId*>& out) {
  for_each_endpoint_id(endpoint, [&](const SymbolId& id) { out.push_back(&id); });
}

bool Extraction::has_errors() const {
  return std::any_of(diagnostics.begin(), diagnostics.end(),
                     [](const Diagnostic& d) { return d.severity == model::Severity::Error; });
}

void collect_expr(const model::TypeExpr& expr, std::vector<SymbolId>& out) {
  for_each_named_id(expr, [&](const SymbolId& id) { out.push_back(id); });
}

std::unordered_set<std::string_view> reachable_ids(const std::vector<model::Endpoint>& endpoints,
                                                   const LoweredTypes& types, const LoweredErrors& errors) {
  std::vector<const SymbolId*> work;
  for (const model::Endpoint& endpoint : endpoints) collect_endpoint(endpoint, work);
  auto push = [&](const SymbolId& id) { work.push_back(&id); };
  std::unordered_set<std::string_view> seen;
  seen.reserve(types.size() + errors.size());
  while (!work.empty()) {
    const SymbolId& id = *work.back();
    work.pop_back();
    // Most references name a declaration already reached: a hash probe
    // settles those before any ordered lookup.
    if (seen.count(id.str()) != 0) continue;
    if (auto type = types.find(id); type != types.end()) {
      seen.insert(type->first.str());
      model::for_each_shape_type(type->second->shape, [&](const model::TypeExpr& ty) { for_each_named_id(ty, push); });
    } else if (auto error = errors.find(id); error != errors.end()) {
      seen.insert(error->first.str());
      for (const model::ErrorVariant& variant : error->second->variants) {
        for (const model::Field& field : variant.fields) for_each_named_id(field.ty, push);
      }
    }
  }
  return seen;
}

base::Result<Extraction, Diagnostic> extract(const Workspace& workspace, std::string_view cargo_package,
                                             std::string_view ts_package, const model::FileProvider& provider,
                                             const ParsedFiles* parsed, const base::RunBoth& run_both,
                                             LoweringMemo* memo) {
  const Package* package = workspace.find(cargo_package);
  if (package == nullptr) {
    return base::err(Diagnostic::error(
        "unknown-package", "package `" + std::string(cargo_package) + "` is not a member of this workspace"));
  }

  std::vector<Diagnostic> diagnostics;
  ModuleMap map(parsed);
  std::vector<std::string> crates;
  const std::vector<Package> reachable_packages = workspace.reachable_packages(package->name);
  for (const Package& reachable : reachable_packages) {
    map.walk_package(workspace.root, reachable, provider, diagnostics);
    crates.push_back(reachable.crate_name);
  }

  // Lowering a seed reads the map and writes only its own declaration,
  // diagnostics and queue entries, so the two halves of the seeds can be
  // lowered apart; absorbing the second half's lowering then gives exactly
  // what lowering them all in order gives. Router analysis likewise only
  // resolves names and reports, beside endpoint lowering.
  const DecimalForm decimals = decimal_form(reachable_packages);
  if (memo) memo->begin_round(map, crates, decimals == DecimalForm::Text);
  ContractLowering lowering(Resolver(std::move(crates), map), std::move(diagnostics));
  lowering.memo = memo;
  std::vector<QueuedDecl> seeds = seed_declarations(map);
  const size_t split = seed_split(seeds);
  ContractLowering second_half(lowering.resolver, {});
  second_half.memo = memo;
  auto lower_seeds = [&](ContractLowering& into, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) into.lower_named_decl(seeds[i].module, seeds[i].name);
  };
  run_both([&] { lower_seeds(lowering, 0, split); }, [&] { lower_seeds(second_half, split, seeds.size()); });
  lowering.absorb(std::move(second_half));
  lowering.drain_type_queue();

  std::vector<model::Endpoint> endpoints;
  std::vector<RouterFn> routers;
  ContractLowering routing(lowering.resolver, {});
  run_both(
      [&] {
        endpoints = lower_endpoints(lowering);
        lowering.drain_type_queue();
      },
      [&] { routers = analyze_routers(routing); });
  lowering.absorb(std::move(routing));
  merge_flattened(lowering.types, lowering.errors, lowering.flattened_fields, lowering.diagnostics);
  apply_decimal_form(decimals, lowering.types, lowering.errors, endpoints,
                     lowering.diagnostics);
  apply_mounts(routers, endpoints, lowering.diagnostics);

  stable_sort_records(endpoints, [](const model::Endpoint& a, const model::Endpoint& b) {
    return std::tie(a.ts_module, a.ts_name) < std::tie(b.ts_module, b.ts_name);
  });
  check_route_conflicts(endpoints, lowering.diagnostics);
  const std::unordered_set<std::string_view> seen = reachable_ids(endpoints, lowering.types, lowering.errors);

  Extraction extraction;
  model::Contract& contract = extraction.contract;
  contract.package = model::PackageMeta{std::string(ts_package), std::string(cargo_package)};
  contract.endpoints = std::move(endpoints);
  contract.types = kept_sorted(lowering.types, seen);
  contract.errors = kept_sorted(lowering.errors, seen);
  extraction.diagnostics = std::move(lowering.diagnostics);
  check_collisions(contract, extraction.diagnostics);
  check_ts_names(contract, extraction.diagnostics);
  check_enum_payloads(contract, extraction.diagnostics);
  check_map_keys(contract, extraction.diagnostics);
  if (memo) memo->end_round(contract, lowering.recorded, std::move(lowering.recorded_handlers));
  return extraction;
}

}  // namespace vantrel::engine::extract
