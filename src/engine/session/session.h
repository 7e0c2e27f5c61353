// The engine session that the command line, watch mode and the language
// server share: the parsed sources (kept between packages, and between the
// language server's rebuilds, where an entry is reused while its file's text
// is unchanged), and the extractions and generated packages a driver leaves
// to its caller to free. A one-shot command keeps it until the process ends,
// because freeing tens of megabytes piece by piece is a visible share of a
// short run and the system takes the memory back at exit in one go; the
// watch loop frees it after every round.
#pragma once

#include <memory>
#include <vector>

#include <string>

#include "base/result.h"
#include "engine/config.h"
#include "engine/extract/extract.h"
#include "engine/extract/modules.h"
#include "engine/gen/package.h"
#include "engine/session/parse_ahead.h"
#include "engine/workspace.h"
#include "model/diag.h"
#include "model/ir.h"
#include "model/vfs.h"

namespace vantrel::engine {

struct Session {
  extract::ParsedFiles parsed;
  std::vector<std::unique_ptr<extract::Extraction>> extractions;
  std::vector<std::unique_ptr<gen::GenResult>> packages;
  /// Contracts read rather than extracted (the base of a diff).
  std::vector<std::unique_ptr<model::Contract>> contracts;

  /// Keeps `extraction` (moved in) alive with the rest.
  void keep(extract::Extraction&& extraction) {
    extractions.push_back(std::make_unique<extract::Extraction>(std::move(extraction)));
  }
  /// Keeps `package` (moved in) alive with the rest.
  void keep(gen::GenResult&& package) {
    packages.push_back(std::make_unique<gen::GenResult>(std::move(package)));
  }
  /// Keeps `contract` (moved in) alive with the rest.
  void keep(model::Contract&& contract) {
    contracts.push_back(std::make_unique<model::Contract>(std::move(contract)));
  }
};

/// Extracts `package` with its sources parsed ahead into `session.parsed`
/// (where later packages and later rebuilds find them); independent parts
/// of extraction go through `run_both`. With Reparse::Changed, entries whose
/// file changed since are parsed again.
base::Result<extract::Extraction, model::Diagnostic> extract_in_session(const Workspace& workspace,
                                                                       const PackageConfig& package,
                                                                       const model::FileProvider& provider,
                                                                       Session& session,
                                                                       const extract::RunBoth& run_both,
                                                                       Reparse reparse = Reparse::Never);

}  // namespace vantrel::engine
