// `vantrel diff`: every configured package's contract now, compared with a
// base (contract.json files or a git revision), one line or JSON record per
// change that an already deployed client would notice.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "base/result.h"
#include "cli/cli.h"
#include "cli/run_memory.h"
#include "model/vfs.h"

namespace vantrel::cli {

/// Runs the diff driver, reading the workspace's files through `files`, and
/// returns the exit status: 1 when a change breaks old clients or a package
/// of the workspace has extraction errors, else 0.
/// Changes and the summary go to `out`, diagnostics to `err`. A failure (no
/// configuration, an unreadable base) is the message to print behind
/// "error: ".
base::Result<int, std::string> run_diff(const std::filesystem::path& root, const model::FileProvider& files,
                                        const DiffCommand& command, std::ostream& out, std::ostream& err,
                                        RunMemory& memory);

}  // namespace vantrel::cli
