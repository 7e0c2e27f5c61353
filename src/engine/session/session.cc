#include "engine/session/session.h"

namespace vantrel::engine {

base::Result<extract::Extraction, model::Diagnostic> extract_in_session(const Workspace& workspace,
                                                                       const PackageConfig& package,
                                                                       const model::FileProvider& provider,
                                                                       Session& session,
                                                                       const base::RunBoth& run_both,
                                                                       Reparse reparse) {
  // Parsing ahead reads every source; the module walk then reads each again
  // to check that the parsed entry is current. One read per file serves both.
  const model::CachingFileProvider files(provider);
  const bool again = reparse == Reparse::Changed;
  parse_ahead(workspace, package.cargo, files, session.parsed, reparse, again ? &session.listed : nullptr,
              again ? &session.source_dirs : nullptr);
  return extract::extract(workspace, package.cargo, package.ts, files, &session.parsed, run_both,
                          session.lowering_memo(package.ts));
}

}  // namespace vantrel::engine
