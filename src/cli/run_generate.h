// `vantrel generate`: one complete generation over all configured packages.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "base/result.h"
#include "engine/session/session.h"
#include "model/vfs.h"

namespace vantrel::cli {

/// Runs the generate driver, reading every source through `files` (generated
/// packages are written to the disk below `root`). Success carries
/// `had_errors` (an error diagnostic was printed); a failure carries the
/// message to print behind "error: ". What the run builds stays in `session`,
/// which the caller owns and frees when it likes; a long-lived `session`
/// (watch mode) also lends the run the sources parsed and the files written
/// by earlier runs.
base::Result<bool, std::string> run_generate(const std::filesystem::path& root, const model::FileProvider& files,
                                             bool contract_json, std::ostream& out, std::ostream& err,
                                             engine::Session& session);

}  // namespace vantrel::cli
