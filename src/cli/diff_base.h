// The base side of `vantrel diff`: the contracts to compare the workspace
// with, read from contract.json files or extracted from a git revision.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "base/result.h"
#include "engine/session/session.h"
#include "model/ir.h"
#include "model/vfs.h"

namespace vantrel::cli {

struct BaseContracts {
  /// How output names the base: the path or the revision as typed.
  std::string label;
  /// By Cargo package name.
  std::map<std::string, model::Contract> contracts;
  /// The revision's files, when the base came from git: the base's spans
  /// point into them.
  std::optional<model::MemoryFileProvider> sources;
};

/// A contract.json file, or every file named contract.json below a directory
/// (as `generate --contract-json` leaves them). A failure is the message to
/// print behind "error: ": a missing or unreadable path, text that is not a
/// contract, another schema version, or two files for one package.
base::Result<BaseContracts, std::string> load_base_files(const std::string& path);

/// The files of revision `rev` (the work tree is not touched), with no
/// contracts yet: reading them first finds an unknown revision before any
/// extraction runs.
base::Result<BaseContracts, std::string> read_base_git(const std::filesystem::path& root, const std::string& rev);

/// Fills `base.contracts` with every package that the configuration in
/// `base.sources` names, extracted from those files. Trees in `session.parsed`
/// stand in for files whose text is unchanged. A package that does not
/// extract cleanly fails the whole load: an incomplete base would give a
/// wrong verdict.
base::Result<base::Unit, std::string> extract_base_git(const std::filesystem::path& root, BaseContracts& base,
                                                       engine::Session& session);

}  // namespace vantrel::cli
