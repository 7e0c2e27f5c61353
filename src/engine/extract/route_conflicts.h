// Routes axum refuses to register together. axum builds one route table from
// every mounted path and panics at start-up when two paths match the same
// requests under different parameter names, or when one path is mounted
// twice for the same method; a server that `check` calls sound must start,
// so such pairs are reported before anyone runs it.
#pragma once

#include <vector>

#include "model/diag.h"
#include "model/ir.h"

namespace vantrel::engine::extract {

/// Appends a "route-conflict" error for each mounted endpoint whose route
/// conflicts with one of an endpoint before it: the same path shape (the
/// same literal segments, parameters in the same places) with parameters
/// named differently, or the same route and method twice. Endpoints no
/// router mounts are not served and are left out.
void check_route_conflicts(const std::vector<model::Endpoint>& endpoints, std::vector<model::Diagnostic>& diagnostics);

}  // namespace vantrel::engine::extract
