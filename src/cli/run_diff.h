// `vantrel diff`: every configured package's contract now, compared with a
// base (contract.json files or a git revision), one line or JSON record per
// change that an already deployed client would notice.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "base/result.h"
#include "cli/cli.h"
#include "engine/session/session.h"
#include "model/vfs.h"

namespace vantrel::cli {

/// The exit status of a diff whose comparison could not be made: an
/// unreadable base or configuration, or a package with extraction errors.
inline constexpr int kDiffTrouble = 2;

/// Runs the diff driver, reading the workspace's files through `files`, and
/// returns the exit status, as diff(1) does: 0 when nothing breaks old
/// clients, 1 when something does, `kDiffTrouble` when a package of the
/// workspace has extraction errors. Changes and the summary go to `out`,
/// diagnostics to `err`. A failure (no configuration, an unreadable base) is
/// the message to print behind "error: ", with exit status `kDiffTrouble`.
base::Result<int, std::string> run_diff(const std::filesystem::path& root, const model::FileProvider& files,
                                        const DiffCommand& command, std::ostream& out, std::ostream& err,
                                        engine::Session& session);

}  // namespace vantrel::cli
