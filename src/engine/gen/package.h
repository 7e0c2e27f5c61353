// The generator's entry point: one contract in, the fixed file set of one
// TypeScript package out (schemas.ts, errors.ts, client.ts, one file per
// endpoint module, index.ts, package.json, tsconfig.json), and the writing of
// such a package to disk, touching only files whose text changed.
//
// Endpoint items come from client lowering: `lower` calls
// `TsLowering::endpoint_items` (defined in engine/gen/client.cc) once per
// endpoint, module by module.
//
// Generation also comes in three parts that share nothing but the contract,
// so that a caller can spread them over two threads: the first types of
// schemas.ts, the remaining types, and every other file. The types are split
// so that the first part takes about as long as the other two together.
// Merging the parts gives exactly what `generate` gives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/file_stamp.h"
#include "base/result.h"
#include "base/two_threads.h"
#include "engine/gen/ts_lowering.h"
#include "model/diag.h"
#include "model/ir.h"

namespace vantrel::engine::gen {

/// What the driver knows that the contract does not.
struct GenOptions {
  std::vector<std::string> app_src;         ///< glob patterns of the app's sources, relative to the root
  std::optional<std::string> package_dir;   ///< the package directory relative to the root
  /// 64- and 128-bit integers as `bigint` (`wide-integers = "bigint"`)
  /// rather than numbers that must be safe integers.
  bool big_integers = false;
  /// Whether the files are printed. Without printing, generation lowers
  /// every file all the same and reports the same diagnostics (printing adds
  /// none), but the files hold no more than their headers and there are no
  /// marks: all `check` needs, for a few percent less of its time.
  bool print = true;
};

/// A generated package and the generator's own diagnostics.
struct GenResult {
  GeneratedPackage package;
  std::vector<model::Diagnostic> diagnostics;
};

/// What one package's previous generation read and gave, for a caller that
/// generates the same package again and again (watch mode, the language
/// server). schemas.ts depends on the contract's types and errors and on the
/// names the package gives the runtime's, nothing else; an endpoint's part
/// of its module file on those and on the endpoint itself. An edit mostly
/// leaves all of them as they were, so the next generation takes that text
/// over instead of lowering and printing it again, which is most of
/// generation.
///
/// The memo compares with the contract it was generated from, which the
/// caller keeps anyway and hands over once it holds it in shared ownership
/// (`adopt`); a copy of the contract's records was a fifth of the language
/// server's memory. Until a contract is adopted, the next generation starts
/// over.
struct GenMemo {
  /// The contract of the last generation, once adopted.
  std::shared_ptr<const model::Contract> baseline;
  RuntimeNames runtime;
  bool big_integers = false;
  /// schemas.ts as generated from the above, its two parts already joined;
  /// empty before the first generation.
  std::optional<GenResult> schemas;
  /// One endpoint's items printed on their own (printed text does not
  /// depend on where it lands in its file), with their marks counted from
  /// the start of that text, what they import and the diagnostics lowering
  /// them gave.
  struct Printed {
    std::string text;
    std::vector<PrintedMark> marks;
    EndpointImports imports;
    std::vector<model::Diagnostic> diagnostics;
  };
  struct Endpoint {
    /// The endpoint printed: a record of the last generation's contract,
    /// read only while that contract is the baseline.
    const model::Endpoint* endpoint = nullptr;
    Printed printed;
  };
  /// By endpoint id: the endpoints printed from the above.
  using Endpoints = std::map<std::string, Endpoint>;
  Endpoints endpoints;

  /// Makes `contract` the baseline when it is the contract the last
  /// generation read, moved since but unchanged (its records where that
  /// generation saw them); any other contract leaves no baseline.
  void adopt(std::shared_ptr<const model::Contract> contract);
  /// Records where generation read `contract`'s records and drops the
  /// previous baseline (generation calls it).
  void saw(const model::Contract& contract);
  /// Forgets where the last generation read its contract, keeping the
  /// baseline: called as a run of the package starts, so that only a
  /// contract generated in the same run can be adopted, never one that came
  /// to lie where a freed one did.
  void begin_run();

 private:
  /// Set by the last generation since `begin_run`.
  std::optional<model::RecordPlacement> seen_;
};

/// Lowers and prints the whole contract, its independent parts (the head of
/// schemas.ts on one side, the rest and the tail on the other) through
/// `run_both`. Pure: equal inputs give byte-identical files, however the
/// parts run. Callers must not write a package whose diagnostics hold an
/// error. With `memo` (the same package's previous generation), schemas.ts
/// and the unchanged endpoints are taken over when the memo's baseline holds
/// the same types and errors, and the memo is brought up to date (adopting
/// `contract` afterwards lets the next generation take over from this one);
/// the result is the same as without it.
GenResult generate(const model::Contract& contract, const GenOptions& options,
                   const base::RunBoth& run_both = base::run_in_turn, GenMemo* memo = nullptr);

/// The independent parts of generation.
enum class GenPart {
  SchemasHead,  ///< schemas.ts up to the split: header, import, first types
  SchemasTail,  ///< the text of the remaining types, to follow the head
  Rest,         ///< every other file, in generation order
};

/// Lowers and prints one part. Pure, like `generate`.
GenResult generate_part(const model::Contract& contract, const GenOptions& options, GenPart part);

/// The text of tsconfig.json for a package.
std::string tsconfig_json(const std::string& ts_package, const GenOptions& options);

/// The text of package.json for a package.
std::string package_json(const std::string& ts_package);

/// Replaces `path` with `contents` through a temporary file in the same
/// directory and a rename. The failure is the system's error text.
base::Result<base::Unit, std::string> replace_file(const std::filesystem::path& path, std::string_view contents);

/// A text's length and two 64-bit hashes of it, computed differently: what
/// a long-lived caller keeps of each generated file to tell whether a new
/// text is the one it left there. Keeping the texts themselves doubled what
/// the generated package cost a language server's memory, as the generation
/// memo holds them too. Texts that differ and still share a digest would
/// have to be built for it; the cost of one would be a file not rewritten
/// until its text or the file on disk changes again.
struct TextDigest {
  uint64_t size = 0;
  uint64_t first = 0;
  uint64_t second = 0;

  bool operator==(const TextDigest&) const = default;
};

TextDigest text_digest(std::string_view text);

/// A file as a long-lived caller (watch mode, the language server) last
/// wrote it or found it already right: its text's digest, and its stamp
/// right after.
struct WrittenFile {
  TextDigest digest;
  base::FileStamp stamp;
};

/// What a long-lived caller remembers of the generated files, by full path.
using WrittenFiles = std::map<std::filesystem::path, WrittenFile>;

/// Writes the package below `dir`, with `extra` files beside its own (the
/// contract.json that `generate --contract-json` adds): files whose text is
/// unchanged are left alone, changed ones are replaced atomically (temporary
/// file in the same directory, then rename), and generated ".ts" files that
/// are no longer part of the package are deleted. Nothing is written when the
/// directory holds a file vantrel would replace or delete without having
/// written it (see `survey_package_dir`). Returns whether anything was written
/// or deleted, or the first failure: "failed to create {parent}: {error}",
/// "failed to write {path}: {error}", or the refusal naming the foreign file.
///
/// With `written`, a file whose new text equals the remembered text and whose
/// stamp is still the remembered one is left alone without being read; any
/// other file is read and compared as on a first write, so a generated file
/// someone deleted or edited since is written again, as a fresh run would.
/// `written` is brought up to date with what the call leaves on disk.
base::Result<bool, std::string> write_package(const std::filesystem::path& dir, const GeneratedPackage& package,
                                              const std::vector<GeneratedFile>& extra = {},
                                              WrittenFiles* written = nullptr);

}  // namespace vantrel::engine::gen
