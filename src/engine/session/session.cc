#include "engine/session/session.h"

namespace vantrel::engine {

base::Result<extract::Extraction, model::Diagnostic> extract_in_session(const Workspace& workspace,
                                                                       const PackageConfig& package,
                                                                       const model::FileProvider& provider,
                                                                       Session& session,
                                                                       const base::RunBoth& run_both,
                                                                       Reparse reparse) {
  parse_ahead(workspace, package.cargo, provider, session.parsed, reparse,
              reparse == Reparse::Changed ? &session.listed : nullptr);
  return extract::extract(workspace, package.cargo, package.ts, provider, &session.parsed, run_both);
}

}  // namespace vantrel::engine
