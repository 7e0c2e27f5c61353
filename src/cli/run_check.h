// `vantrel check`: extraction diagnostics for every configured package and,
// with --unused, the unused-endpoint lint.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "base/result.h"
#include "engine/session/session.h"
#include "model/vfs.h"

namespace vantrel::cli {

/// Runs the check driver, reading every source through `files`. Success
/// carries whether an error diagnostic was printed; a failure carries the
/// message to print behind "error: ". What the run builds stays in `session`,
/// which the caller owns and frees when it likes.
base::Result<bool, std::string> run_check(const std::filesystem::path& root, const model::FileProvider& files,
                                          bool unused, std::ostream& out, std::ostream& err, engine::Session& session);

}  // namespace vantrel::cli
