// The language server's own analysis of the workspace: the same one `generate`
// and `check` compute, but over the editor's unsaved buffers and rebuilt
// whenever something changed. `State` holds the open documents and the
// current `Snapshot`, and belongs to the main thread; the rebuilds themselves
// run in a `Rebuilder` (ls/rebuild.h), on the analysis worker in the server,
// which hands back a `RebuildOutcome` for `install`. Every change to the
// inputs gets a serial number, so that a request can tell whether the
// snapshot already includes the version of a document it is about. The
// snapshot is replaced whole on every install.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "engine/config.h"
#include "engine/extract/extract.h"
#include "engine/gen/package.h"
#include "engine/session/pipeline.h"
#include "engine/session/session.h"
#include "engine/usage/scanner.h"
#include "engine/usage/usage_index.h"
#include "engine/workspace.h"
#include "ls/package_index.h"
#include "model/diag.h"
#include "model/ir.h"
#include "model/vfs.h"

namespace vantrel::ls {

/// Which contract item a RustSymbol names. Indexes point into the contract's
/// `endpoints`, `types` and `errors` and their member lists; unused ones are 0.
struct SymbolTarget {
  enum class Kind {
    Endpoint,           ///< a: endpoint
    PathParam,          ///< a: endpoint, b: parameter
    QueryParam,         ///< a: endpoint, b: parameter
    Type,               ///< a: type
    StructField,        ///< a: type, b: field
    EnumVariant,        ///< a: type, b: variant
    EnumVariantField,   ///< a: type, b: variant, c: field
    Error,              ///< a: error
    ErrorVariant,       ///< a: error, b: variant
    ErrorVariantField,  ///< a: error, b: variant, c: field
  };
  Kind kind = Kind::Endpoint;
  uint32_t a = 0, b = 0, c = 0;
  bool operator==(const SymbolTarget&) const = default;
};

/// Where a contract item is named in Rust source.
struct RustSymbol {
  SymbolTarget target;
  /// The item's SymbolId text, viewed in the contract the symbols were
  /// listed from, which the snapshot holds as long as it holds them.
  std::string_view id;
  model::DisplayPath file;  ///< the name span's file
  uint32_t start = 0;
  uint32_t end = 0;
  bool operator==(const RustSymbol&) const = default;
};

/// One configured package's analysis.
struct PackageSnapshot {
  std::string ts;              ///< npm name; matches packages across rebuilds
  std::filesystem::path dir;   ///< root joined with the package directory
  /// Shared with the rebuilder's generation memo, which compares the next
  /// generation with it; never null.
  std::shared_ptr<const model::Contract> contract = std::make_shared<const model::Contract>();
  /// The generated package's marks. Its text is not kept: the package is
  /// on disk, where the features and the plugin read it, and a copy here
  /// grew the server by the package's size.
  std::vector<engine::gen::Mark> generated_marks;
  engine::usage::UsageIndex usage;
  std::vector<model::Diagnostic> diagnostics;
  std::vector<RustSymbol> symbols;
  /// Over `contract`, `generated_marks` and `symbols`, whose texts it views:
  /// they stay as they are once it is built, and a snapshot moves (which
  /// keeps every element where it is) but is never copied.
  PackageIndex index;

  PackageSnapshot() = default;
  PackageSnapshot(PackageSnapshot&&) = default;
  PackageSnapshot& operator=(PackageSnapshot&&) = default;
  PackageSnapshot(const PackageSnapshot&) = delete;
  PackageSnapshot& operator=(const PackageSnapshot&) = delete;
};

struct Snapshot {
  std::vector<PackageSnapshot> packages;  ///< configuration order (see ensure_fresh)
  std::set<std::filesystem::path> diagnostic_files;  ///< published with diagnostics last time
};

/// Files and the diagnostics to publish for each (an empty list clears).
using PublishList = std::vector<std::pair<std::filesystem::path, std::vector<model::Diagnostic>>>;

/// Extracts one configured package; what the rebuild's pipeline starts with.
/// Replaceable so that tests can make it fail.
using Extractor = engine::Extractor;

/// The engine's extraction of `package` in the rebuilder's session: sources
/// are parsed ahead, a file whose text did not change since the last rebuild
/// keeps its parsed tree, and extraction's independent parts run on two
/// threads, as on the command line.
base::Result<engine::extract::Extraction, model::Diagnostic> extract_configured(const engine::Workspace& workspace,
                                                                               const engine::PackageConfig& package,
                                                                               const model::FileProvider& provider,
                                                                               engine::Session& session);

class Rebuilder;
struct RebuildInput;
struct RebuildOutcome;

class State {
 public:
  State(std::filesystem::path root, bool utf16, Extractor extractor = extract_configured);

  /// Puts an editor's buffer in front of the disk (replacing any earlier one).
  void open(const std::filesystem::path& path, std::string text, int32_t version);
  void change(const std::filesystem::path& path, std::string text, int32_t version);
  /// Drops the buffer; the disk shows through again.
  void close(const std::filesystem::path& path);

  /// The open buffer's text, else the file on disk, else nothing.
  std::optional<std::string> read_text(const std::filesystem::path& path) const;
  std::optional<int32_t> version_of(const std::filesystem::path& path) const;
  /// Whether `path` is held as an open buffer.
  bool is_open(const std::filesystem::path& path) const { return open_docs_.contains(path); }
  const std::map<std::filesystem::path, int32_t>& open_docs() const { return open_docs_; }

  /// The inputs changed in a way the state cannot see (a save, a watched
  /// file); `path`, when known, is the file that changed.
  void mark_dirty(const std::optional<std::filesystem::path>& path = std::nullopt);
  bool dirty() const { return dirty_; }

  /// The serial of the newest change to the inputs (1 before any).
  uint64_t input_serial() const { return input_serial_; }
  /// The serial of the newest change to `path` that the state knows of: its
  /// open, change, close or a change on disk reported for it; else 1, the
  /// inputs the first rebuild reads.
  uint64_t changed_at(const std::filesystem::path& path) const;
  /// The input serial the current snapshot was built from; 0 before the
  /// first install.
  uint64_t built_serial() const { return built_serial_; }
  /// Whether the snapshot includes every change up to `serial`.
  bool built_through(uint64_t serial) const { return built_serial_ >= serial; }

  /// What a rebuild reads: the open buffers as they are now, at the current
  /// serial. The state is clean afterwards.
  RebuildInput take_input();
  /// Puts a finished rebuild's results in place and returns the files whose
  /// diagnostics to publish. Outcomes must be installed in the order the
  /// rebuilder produced them (it tracks which packages the snapshot holds).
  /// With `retired`, the snapshot replaced goes there, for the caller to free
  /// away from its thread.
  PublishList install(RebuildOutcome outcome, std::optional<Snapshot>* retired = nullptr);
  /// The rebuilder that reads this state's inputs. The server hands it to
  /// its analysis worker; tests and `ensure_fresh` run it on this thread.
  std::shared_ptr<Rebuilder> rebuilder() const { return rebuilder_; }

  /// Rebuilds on this thread when dirty and returns the files whose
  /// diagnostics to publish; empty when nothing was rebuilt. Never throws:
  /// an unexpected failure keeps the previous snapshot and reports
  /// "analysis-failed" on root/vantrel.toml. Not while a worker runs the
  /// rebuilder.
  PublishList ensure_fresh();

  const Snapshot* snapshot() const { return snapshot_ ? &*snapshot_ : nullptr; }
  uint64_t generation() const { return generation_; }
  const engine::Config& config() const { return config_; }
  const std::filesystem::path& root() const { return root_; }
  bool utf16() const { return utf16_; }
  /// Reads through the open buffers, then the disk. Built on each call, so
  /// that a moved State never reads through another State's buffers.
  model::OverlayFileProvider provider() const { return model::OverlayFileProvider(disk_, overlay_); }

 private:
  void changed(const std::filesystem::path& path);

  std::filesystem::path root_;
  bool utf16_;
  std::shared_ptr<Rebuilder> rebuilder_;
  engine::Config config_ = engine::Config::default_config();
  std::optional<Snapshot> snapshot_;
  model::DiskFileProvider disk_;
  model::MemoryFileProvider overlay_;
  std::map<std::filesystem::path, int32_t> open_docs_;
  std::map<std::filesystem::path, uint64_t> changed_at_;
  uint64_t input_serial_ = 1;
  uint64_t built_serial_ = 0;
  uint64_t generation_ = 0;
  bool dirty_ = true;
};

/// The editor's open ".ts"/".tsx" buffers under `root`: app sources even
/// where no configured pattern reaches them.
std::vector<std::filesystem::path> open_typescript(const std::filesystem::path& root,
                                                   const std::map<std::filesystem::path, int32_t>& open_docs);

/// Where each contract item is named, in contract order: each endpoint with
/// its path then query parameters; each type with its fields, or its variants
/// each with their fields; each error with its variants and their fields.
/// The symbols view `contract`'s ids: they must not outlive it.
std::vector<RustSymbol> rust_symbols(const model::Contract& contract);

/// The diagnostics grouped by file (root joined with the span's file, or
/// root/vantrel.toml without a span), groups in component-wise path order,
/// followed by an empty group for each path of `previous` that has none now.
/// `published` receives the paths of the non-empty groups.
PublishList group_diagnostics(const std::filesystem::path& root, const std::vector<model::Diagnostic>& diagnostics,
                              const std::set<std::filesystem::path>& previous,
                              std::set<std::filesystem::path>& published);

}  // namespace vantrel::ls
