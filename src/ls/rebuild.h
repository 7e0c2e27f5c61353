// One rebuild of the language server's analysis, apart from the State that
// shows its results: a `Rebuilder` owns the long-lived engine session and
// turns a `RebuildInput` (the open buffers at one serial) into a
// `RebuildOutcome`, which `State::install` makes the current snapshot. The
// split lets the server rebuild on its analysis worker while the main thread
// goes on answering from the previous snapshot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/config.h"
#include "engine/session/pipeline.h"
#include "engine/session/session.h"
#include "ls/state.h"
#include "model/diag.h"
#include "model/vfs.h"

namespace vantrel::ls {

/// What one rebuild reads besides the disk: the editor's buffers, as they
/// were at `serial`.
struct RebuildInput {
  uint64_t serial = 0;
  model::MemoryFileProvider overlay;
  std::map<std::filesystem::path, int32_t> open_docs;
};

/// A package of the next snapshot: a fresh one, or the current snapshot's
/// package at `kept` (with new diagnostics when given), so that the last
/// good analysis stays while code or configuration is broken.
struct RebuiltPackage {
  std::optional<PackageSnapshot> fresh;
  size_t kept = 0;
  std::optional<std::vector<model::Diagnostic>> diagnostics;
};

/// A finished rebuild of the inputs at `serial`.
struct RebuildOutcome {
  uint64_t serial = 0;
  /// The configuration the rebuild read; the previous one when it could not.
  engine::Config config = engine::Config::default_config();
  std::vector<model::Diagnostic> global;  ///< not of any one package
  std::vector<RebuiltPackage> packages;   ///< configuration order
  /// Set when the rebuild threw: the snapshot stays as it is.
  std::optional<std::string> failure;
};

/// Asked at every stage boundary of a rebuild; false abandons it.
using KeepGoing = std::function<bool(engine::Stage next)>;

class Rebuilder {
 public:
  Rebuilder(std::filesystem::path root, Extractor extractor);

  /// Rebuilds from `input`; nothing when `keep_going` said no at a stage
  /// boundary. Never throws: a failure is the outcome's `failure`. Every
  /// outcome it returns must reach `State::install`, in order, since the
  /// rebuilder tracks which packages the installed snapshot holds.
  std::optional<RebuildOutcome> rebuild(const RebuildInput& input, const KeepGoing& keep_going);

 private:
  std::optional<RebuildOutcome> rebuild_packages(const RebuildInput& input, const KeepGoing& keep_going);

  std::filesystem::path root_;
  Extractor extractor_;
  engine::Session session_;  ///< long-lived: parsed files, written files and scans, across rebuilds
  engine::Config config_ = engine::Config::default_config();
  /// Serves the texts of files unchanged since the last rebuild without
  /// reading them again.
  model::RememberingDiskFileProvider disk_;
  /// The npm names of the installed snapshot's packages, in its order.
  std::vector<std::string> installed_;
};

}  // namespace vantrel::ls
