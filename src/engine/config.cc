// Loading and validating vantrel.toml. Parsing stops at the first problem and
// reports it as one "invalid-config" error; keys and tables the tool does not
// read are ignored, and settings of the wrong type fall back to defaults.
#include "engine/config.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "base/utf8.h"
#include "engine/toml_error.h"

namespace vantrel::engine {
namespace {

constexpr std::string_view kInvalidConfig = "invalid-config";

model::Diagnostic invalid(std::string message, std::optional<model::Span> span = std::nullopt) {
  return model::Diagnostic::error(kInvalidConfig, std::move(message), std::move(span));
}

/// The span in vantrel.toml from `begin` to `end` (an empty one at `begin`
/// without an end), so that an editor underlines the place itself.
model::Span config_span(std::string_view text, TomlPosition begin, std::optional<TomlPosition> end) {
  uint32_t start = byte_offset_of(text, begin);
  uint32_t stop = end ? std::max(start, byte_offset_of(text, *end)) : start;
  return model::Span{std::string(kConfigFileName), start, stop};
}

/// Where `node` stands in `text`, when the reader recorded it.
std::optional<model::Span> node_span(std::string_view text, const toml::node& node) {
  const toml::source_region& region = node.source();
  if (region.begin.line == 0) return std::nullopt;
  return config_span(text, TomlPosition{region.begin.line, region.begin.column},
                     TomlPosition{region.end.line, region.end.column});
}

/// `name` as a message shows it: control characters (a NUL, an escape) as
/// "\xNN", so that they neither end the text nor reach a terminal.
std::string shown(std::string_view name) {
  std::string out;
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      out += fmt::format("\\x{:02x}", byte);
    } else {
      out += c;
    }
  }
  return out;
}

/// A value of the wrong kind, read as if it were not there: an older file
/// keeps working, and the user learns why the setting has no effect.
model::Diagnostic ignored_value(std::string_view text, const toml::node& node, std::string_view what,
                                std::string_view expected) {
  return model::Diagnostic::warning("ignored-config-value",
                                    fmt::format("{} must be {}; this value is ignored", what, expected),
                                    node_span(text, node));
}

/// An entry's `wide-integers`: absent (or of the wrong kind, with a warning)
/// is "number"; a string that names neither choice is refused.
base::Result<bool, model::Diagnostic> read_big_integers(std::string_view text, const toml::table& entry,
                                                        std::vector<model::Diagnostic>& warnings) {
  const toml::node* node = entry["wide-integers"].node();
  if (node == nullptr) return false;
  const auto* value = node->as_string();
  if (value == nullptr) {
    warnings.push_back(ignored_value(text, *node, "`wide-integers` in [[package]]", "\"number\" or \"bigint\""));
    return false;
  }
  if (value->get() == "number") return false;
  if (value->get() == "bigint") return true;
  return base::err(invalid(
      fmt::format("unknown `wide-integers` value `{}`; expected number or bigint", shown(value->get())),
      node_span(text, *node)));
}

// The `[[package]]` entries in file order, or the message for a malformed one.
base::Result<std::vector<PackageConfig>, model::Diagnostic> read_packages(std::string_view text,
                                                                          const toml::table& doc,
                                                                          std::vector<model::Diagnostic>& warnings) {
  std::vector<PackageConfig> packages;
  const toml::array* entries = doc["package"].as_array();
  if (entries == nullptr) return packages;
  for (const toml::node& entry : *entries) {
    const toml::table* table = entry.as_table();
    const auto* cargo = table ? (*table)["cargo"].as_string() : nullptr;
    const auto* ts = table ? (*table)["ts"].as_string() : nullptr;
    if (cargo == nullptr || ts == nullptr) {
      return base::err(invalid("each [[package]] needs `cargo = \"...\"` and `ts = \"...\"`", node_span(text, entry)));
    }
    auto big_integers = read_big_integers(text, *table, warnings);
    if (!big_integers) return base::err(std::move(big_integers).error());
    packages.push_back(PackageConfig{cargo->get(), ts->get(), node_span(text, *cargo)});
    packages.back().big_integers = *big_integers;
  }
  return packages;
}

// Whether the npm name stays below the output directory when its pieces are
// appended as path components: no empty, "." or ".." piece (which also rules
// out a leading "/"), and no backslash, which Windows reads as a separator.
bool stays_inside_out_dir(std::string_view ts) {
  if (ts.find('\\') != std::string_view::npos) return false;
  size_t start = 0;
  while (true) {
    size_t slash = ts.find('/', start);
    std::string_view piece = ts.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (piece.empty() || piece == "." || piece == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

/// One piece of an npm package name (the scope or the name): lowercase
/// letters, digits and "-", ".", "_", "~", not starting with "." or "_".
bool is_npm_name_piece(std::string_view piece) {
  if (piece.empty() || piece[0] == '.' || piece[0] == '_') return false;
  return std::all_of(piece.begin(), piece.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
  });
}

/// What npm accepts as the name of a new package: "name" or "@scope/name",
/// at most 214 characters.
bool is_npm_package_name(std::string_view ts) {
  if (ts.empty() || ts.size() > 214) return false;
  if (ts[0] != '@') return is_npm_name_piece(ts);
  size_t slash = ts.find('/');
  return slash != std::string_view::npos && is_npm_name_piece(ts.substr(1, slash - 1)) &&
         is_npm_name_piece(ts.substr(slash + 1));
}

/// What Cargo accepts as a package name: ASCII letters, digits, "-", "_".
bool is_cargo_package_name(std::string_view cargo) {
  return !cargo.empty() && std::all_of(cargo.begin(), cargo.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}


std::optional<model::Diagnostic> check_package_names(std::string_view text, const toml::table& doc,
                                                     const std::vector<PackageConfig>& packages) {
  const toml::array* entries = doc["package"].as_array();
  auto value_span = [&](size_t i, std::string_view key) -> std::optional<model::Span> {
    const toml::node* entry = entries ? entries->get(i) : nullptr;
    const toml::table* table = entry ? entry->as_table() : nullptr;
    const toml::node* value = table ? table->get(key) : nullptr;
    return value ? node_span(text, *value) : std::nullopt;
  };
  for (size_t i = 0; i < packages.size(); ++i) {
    const PackageConfig& package = packages[i];
    if (!stays_inside_out_dir(package.ts)) {
      return invalid(fmt::format("package name `{}` must be an npm package name such as \"@scope/api\"; it must not "
                                 "lead outside the output directory",
                                 shown(package.ts)),
                     value_span(i, "ts"));
    }
    // Refused before anything is generated: npm would refuse the package,
    // and a name it cannot hold half-writes a directory.
    if (!is_npm_package_name(package.ts)) {
      return invalid(fmt::format("package name `{}` is not an npm package name: use lowercase letters, digits, "
                                 "\"-\", \".\", \"_\" and \"~\", as \"api\" or \"@scope/api\"",
                                 shown(package.ts)),
                     value_span(i, "ts"));
    }
    if (!is_cargo_package_name(package.cargo)) {
      return invalid(fmt::format("`{}` is not a Cargo package name: use ASCII letters, digits, \"-\" and \"_\"",
                                 shown(package.cargo)),
                     value_span(i, "cargo"));
    }
  }
  return std::nullopt;
}

std::optional<LintLevel> lint_level_named(std::string_view name) {
  if (name == "off") return LintLevel::Off;
  if (name == "warn") return LintLevel::Warn;
  if (name == "deny") return LintLevel::Deny;
  return std::nullopt;
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

/// A path or pattern the tool hands to the file system, or none when the
/// value is no string (with a warning). A control character is refused: a
/// NUL would cut the path short, an escape would reach the terminal in every
/// message that shows it.
base::Result<std::optional<std::string>, model::Diagnostic> read_path_value(std::string_view text,
                                                                            const toml::node& node,
                                                                            std::string_view what,
                                                                            std::vector<model::Diagnostic>& warnings) {
  const auto* value = node.as_string();
  if (value == nullptr) {
    warnings.push_back(ignored_value(text, node, what, "a string"));
    return std::optional<std::string>();
  }
  if (has_control_character(value->get())) {
    return base::err(invalid(fmt::format("{} `{}` holds a control character", what, shown(value->get())),
                             node_span(text, node)));
  }
  return std::optional<std::string>(value->get());
}

base::Result<std::vector<std::string>, model::Diagnostic> read_app_src(std::string_view text, const toml::table& doc,
                                                                       std::vector<model::Diagnostic>& warnings) {
  std::vector<std::string> patterns;
  const toml::node* node = doc["app"]["src"].node();
  if (node == nullptr) return patterns;
  const toml::array* src = node->as_array();
  if (src == nullptr) {
    warnings.push_back(ignored_value(text, *node, "`src` in [app]", "an array of glob patterns, as [\"app/src/**/*.ts\"]"));
    return patterns;
  }
  for (const toml::node& element : *src) {
    auto pattern = read_path_value(text, element, "each pattern of `src` in [app]", warnings);
    if (!pattern) return base::err(std::move(pattern).error());
    if (*pattern) patterns.push_back(std::move(**pattern));
  }
  return patterns;
}

/// The edit distance of `a` and `b` (insertions, deletions, substitutions).
size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

/// Warns about every key of `table` (called `where` in messages) that is not
/// one of `known`, with the closest known key when one is near.
void warn_unknown_keys(std::string_view text, const toml::table& table, std::string_view where,
                       const std::vector<std::string_view>& known, std::vector<model::Diagnostic>& warnings) {
  std::string listed;
  for (std::string_view key : known) listed += (listed.empty() ? "`" : ", `") + std::string(key) + "`";
  for (const auto& [key, value] : table) {
    std::string_view name = key.str();
    if (std::find(known.begin(), known.end(), name) != known.end()) continue;
    std::string suggestion;
    size_t best = 3;  // suggest only a key at most two edits away
    for (std::string_view candidate : known) {
      size_t distance = edit_distance(name, candidate);
      if (distance < best) {
        best = distance;
        suggestion = std::string(candidate);
      }
    }
    std::string message = fmt::format("unknown key `{}` in {}; vantrel reads {} there", shown(name), where, listed);
    if (!suggestion.empty()) message += fmt::format(" (did you mean `{}`?)", suggestion);
    std::optional<model::Span> span;
    if (key.source().begin.line != 0) {
      span = config_span(text, TomlPosition{key.source().begin.line, key.source().begin.column},
                         TomlPosition{key.source().end.line, key.source().end.column});
    } else {
      span = node_span(text, value);
    }
    warnings.push_back(model::Diagnostic::warning("unknown-config-key", std::move(message), std::move(span)));
  }
}

/// The warnings about keys and tables the tool does not read: the top level's
/// first, then each known table's; within a table, keys in byte order.
std::vector<model::Diagnostic> unknown_key_warnings(std::string_view text, const toml::table& doc) {
  std::vector<model::Diagnostic> warnings;
  warn_unknown_keys(text, doc, "vantrel.toml", {"package", "generate", "app", "lint"}, warnings);
  if (const toml::array* entries = doc["package"].as_array()) {
    for (const toml::node& entry : *entries) {
      if (const toml::table* table = entry.as_table()) warn_unknown_keys(text, *table, "[[package]]", {"cargo", "ts", "wide-integers"}, warnings);
    }
  }
  if (const toml::table* generate = doc["generate"].as_table()) {
    warn_unknown_keys(text, *generate, "[generate]", {"out-dir"}, warnings);
  }
  if (const toml::table* app = doc["app"].as_table()) warn_unknown_keys(text, *app, "[app]", {"src"}, warnings);
  if (const toml::table* lint = doc["lint"].as_table()) {
    warn_unknown_keys(text, *lint, "[lint]", {"unused-endpoints"}, warnings);
  }
  return warnings;
}

}  // namespace

base::Result<Config, model::Diagnostic> Config::load(const std::filesystem::path& root,
                                                     const model::FileProvider& provider) {
  std::filesystem::path path = root / kConfigFileName;
  model::SharedText text = provider.read(path);
  if (!text) {
    return base::err(model::Diagnostic::error(
        "missing-config",
        fmt::format("no vantrel.toml found at {}; run `vantrel new` or create one with a [[package]] entry",
                    base::lossy_utf8(path.string()))));
  }
  return parse(*text);
}

base::Result<Config, model::Diagnostic> Config::parse(std::string_view text) {
  auto doc = parse_toml_document(text);
  if (!doc) {
    const TomlProblem& problem = doc.error();
    std::optional<model::Span> span;
    if (problem.begin) span = config_span(text, *problem.begin, problem.end);
    return base::err(invalid(fmt::format("invalid vantrel.toml: {}", toml_error_text(text, problem)), span));
  }

  Config config;
  std::vector<model::Diagnostic> ignored;
  auto packages = read_packages(text, *doc, ignored);
  if (!packages) return base::err(std::move(packages).error());
  config.packages = std::move(packages).value();
  if (auto refused = check_package_names(text, *doc, config.packages)) return base::err(std::move(*refused));
  if (config.packages.empty()) return base::err(invalid("vantrel.toml declares no [[package]] entries"));

  if (const toml::node* out_dir = (*doc)["generate"]["out-dir"].node()) {
    auto dir = read_path_value(text, *out_dir, "`out-dir` in [generate]", ignored);
    if (!dir) return base::err(std::move(dir).error());
    if (*dir) config.out_dir = std::move(**dir);
  }
  auto app_src = read_app_src(text, *doc, ignored);
  if (!app_src) return base::err(std::move(app_src).error());
  config.app_src = std::move(app_src).value();
  if (const toml::node* node = (*doc)["lint"]["unused-endpoints"].node(); node && !node->is_string()) {
    ignored.push_back(ignored_value(text, *node, "`unused-endpoints` in [lint]", "\"off\", \"warn\" or \"deny\""));
  }
  if (const auto* level = (*doc)["lint"]["unused-endpoints"].as_string()) {
    std::optional<LintLevel> parsed = lint_level_named(level->get());
    if (!parsed) {
      return base::err(invalid(fmt::format("unknown lint level `{}`; expected off, warn, or deny", level->get()),
                               node_span(text, *level)));
    }
    config.unused_endpoints = *parsed;
  }
  config.warnings = unknown_key_warnings(text, *doc);
  config.warnings.insert(config.warnings.end(), ignored.begin(), ignored.end());
  return config;
}

Config Config::default_config() { return Config{}; }

std::filesystem::path Config::package_dir(std::string_view ts_name) const {
  std::filesystem::path dir = out_dir;
  size_t start = 0;
  while (true) {
    size_t slash = ts_name.find('/', start);
    dir /= std::string(ts_name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return dir;
    start = slash + 1;
  }
}

}  // namespace vantrel::engine
