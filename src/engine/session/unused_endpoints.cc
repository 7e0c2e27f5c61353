#include "engine/session/unused_endpoints.h"

#include <fmt/format.h>

namespace vantrel::engine {

std::vector<model::Diagnostic> unused_endpoint_diagnostics(const model::Contract& contract,
                                                           const std::set<std::string>& used, LintLevel level) {
  std::vector<model::Diagnostic> diagnostics;
  if (level == LintLevel::Off) return diagnostics;
  for (const model::Endpoint& endpoint : contract.endpoints) {
    if (endpoint.allow_unused || used.contains(std::string(endpoint.id.str()))) continue;
    std::string message = fmt::format(
        "endpoint `{}` ({} {}) has no TypeScript usage; remove it or mark it #[api(..., allow_unused)]",
        endpoint.rust_name, model::http_method_upper(endpoint.method), endpoint.route);
    model::Span span = endpoint.spans.attr.value_or(endpoint.spans.name);
    diagnostics.push_back(level == LintLevel::Deny
                              ? model::Diagnostic::error("unused-endpoint", std::move(message), std::move(span))
                              : model::Diagnostic::warning("unused-endpoint", std::move(message), std::move(span)));
  }
  return diagnostics;
}

}  // namespace vantrel::engine
