// Config: the contents of vantrel.toml — which Cargo packages carry an API,
// the npm name of each one's generated client, where generated packages go,
// which TypeScript sources form the app, and how unused endpoints are linted.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "model/diag.h"
#include "model/vfs.h"

namespace vantrel::engine {

/// How `check --unused` treats an endpoint that the app never uses; spelled
/// "off", "warn", "deny" in the file.
enum class LintLevel { Off, Warn, Deny };

/// One `[[package]]` entry.
struct PackageConfig {
  PackageConfig() = default;
  PackageConfig(std::string cargo, std::string ts, std::optional<model::Span> cargo_span = std::nullopt)
      : cargo(std::move(cargo)), ts(std::move(ts)), cargo_span(std::move(cargo_span)) {}

  std::string cargo;  ///< the Cargo package name (`package.name` of its manifest)
  std::string ts;     ///< the npm package name of its generated client, e.g. "@scope/api"
  /// `wide-integers = "bigint"`: 64- and 128-bit integers are `bigint` in
  /// the client, read and written with every digit; otherwise they are
  /// numbers that must be safe integers.
  bool big_integers = false;
  /// Where the `cargo` value stands in vantrel.toml, for problems with the
  /// package it names (none for a configuration not read from text).
  std::optional<model::Span> cargo_span;

  /// The same package configured the same way, wherever the entry stands.
  bool operator==(const PackageConfig& other) const {
    return cargo == other.cargo && ts == other.ts && big_integers == other.big_integers;
  }
};

inline constexpr std::string_view kConfigFileName = "vantrel.toml";
inline constexpr std::string_view kDefaultOutDir = "target/vantrel/packages";

struct Config {
  std::vector<PackageConfig> packages;           ///< in file order; never empty after `parse`
  std::string out_dir{kDefaultOutDir};           ///< relative to the workspace root unless absolute
  std::vector<std::string> app_src;              ///< glob patterns of the app's TypeScript sources
  LintLevel unused_endpoints = LintLevel::Warn;
  /// "unknown-config-key" warnings: keys and tables the tool does not read,
  /// each at its place in the file, naming the keys that are read there.
  std::vector<model::Diagnostic> warnings;

  /// Reads `root`/vantrel.toml through `provider` and parses it. Fails with
  /// "missing-config" when it cannot be read, else as `parse`.
  static base::Result<Config, model::Diagnostic> load(const std::filesystem::path& root,
                                                      const model::FileProvider& provider);

  /// Parses the text of a configuration file. Every failure is one
  /// "invalid-config" error without a span.
  static base::Result<Config, model::Diagnostic> parse(std::string_view text);

  /// No packages and every default: a placeholder until the first load.
  static Config default_config();

  /// The directory of the generated package `ts_name`: `out_dir` followed by
  /// the "/"-separated pieces of the name, unchanged.
  std::filesystem::path package_dir(std::string_view ts_name) const;

  /// The same settings, whatever the warnings.
  bool operator==(const Config& other) const {
    return packages == other.packages && out_dir == other.out_dir && app_src == other.app_src &&
           unused_endpoints == other.unused_endpoints;
  }
};

}  // namespace vantrel::engine
