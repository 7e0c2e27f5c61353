// Route shapes: a route's segments with each parameter replaced by a marker
// ("{}" for a parameter, "{*}" for a catch-all), so that two routes with the
// same shape are the same to axum's router whatever their parameter names.
#include "engine/extract/route_conflicts.h"

#include <map>
#include <string>
#include <string_view>

namespace vantrel::engine::extract {
namespace {

std::string label(const model::Endpoint& endpoint) {
  return "`" + std::string(model::http_method_upper(endpoint.method)) + " " + endpoint.route + "` (`" +
         endpoint.rust_name + "`)";
}

}  // namespace

void check_route_conflicts(const std::vector<model::Endpoint>& endpoints, std::vector<model::Diagnostic>& diagnostics) {
  // The first mounted endpoint of each shape, and of each route and method.
  std::map<std::string, const model::Endpoint*> by_shape;
  std::map<std::pair<std::string, model::HttpMethod>, const model::Endpoint*> by_route;
  for (const model::Endpoint& endpoint : endpoints) {
    if (endpoint.router_mounts.empty()) continue;
    const model::Span& at = endpoint.spans.attr ? *endpoint.spans.attr : endpoint.spans.name;
    auto [shape, new_shape] = by_shape.emplace(model::route_shape(endpoint.route), &endpoint);
    if (!new_shape && shape->second->route != endpoint.route) {
      diagnostics.push_back(model::Diagnostic::error(
          "route-conflict", label(endpoint) + " and " + label(*shape->second) +
                                " match the same requests with parameters named differently; axum refuses to "
                                "register both and the server panics at start-up: name the parameters alike",
          at));
      continue;
    }
    auto [same, new_route] = by_route.emplace(std::make_pair(endpoint.route, endpoint.method), &endpoint);
    if (!new_route) {
      diagnostics.push_back(model::Diagnostic::error(
          "route-conflict", label(endpoint) + " is mounted where " + label(*same->second) +
                                " already is; axum refuses the second route for the same method and the server "
                                "panics at start-up",
          at));
    }
  }
}

}  // namespace vantrel::engine::extract
