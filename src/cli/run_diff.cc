// The diff driver. The base is read (contract files parsed, or a revision's
// files fetched from git) on a thread of its own while the workspace is
// extracted: reading a large contract.json costs about as much as a third of
// an extraction, and the two share nothing. Then the base's revision is
// extracted (the workspace's parsed files serve it wherever a file is
// unchanged). Each package's pair of contracts goes through the pure diff
// stage, and the changes are printed in the diagnostics' own form or as
// JSON.
#include "cli/run_diff.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <thread>

#include "cli/diff_base.h"
#include "cli/load_workspace.h"
#include "cli/report.h"
#include "engine/diff/diff.h"
#include "engine/session/pipeline.h"
#include "model/diag.h"
#include "model/line_index.h"

namespace vantrel::cli {
namespace {

namespace fs = std::filesystem;
using engine::diff::Change;
using engine::diff::Side;

/// A change's place as printed: the file (the base's carries its label in
/// git's `rev:path` spelling) and, when its text is at hand, line and column.
struct Place {
  std::string file;
  std::optional<std::pair<size_t, size_t>> line_col;  ///< 1-based
};

class Places {
 public:
  Places(const fs::path& root, const model::FileProvider& files, const BaseContracts& base)
      : root_(root), files_(files), base_(base) {}

  std::optional<Place> of(const Change& change) {
    if (!change.span) return std::nullopt;
    const model::Span& span = *change.span;
    Place place;
    model::SharedText text;
    if (change.side == Side::Now) {
      place.file = span.file;
      text = read(now_texts_, span.file, files_);
    } else {
      place.file = fmt::format("{}:{}", base_.label, span.file);
      if (base_.sources) {
        text = read(base_texts_, span.file, *base_.sources);
      } else if (const model::SourceLines* lines = base_lines(span.file)) {
        // A contract.json base carries the lines of its sources.
        auto after = std::upper_bound(lines->starts.begin(), lines->starts.end(), span.start);
        if (after != lines->starts.begin()) {
          const size_t line = static_cast<size_t>(after - lines->starts.begin());
          place.line_col = std::make_pair(line, static_cast<size_t>(span.start - *(after - 1)) + 1);
        }
      }
    }
    if (text) {
      model::LineIndex index(*text);
      model::LineCol at = index.line_col(span.start);
      place.line_col = std::make_pair(static_cast<size_t>(at.line) + 1, static_cast<size_t>(at.col) + 1);
    }
    return place;
  }

 private:
  const model::SourceLines* base_lines(const std::string& file) const {
    for (const auto& [name, contract] : base_.contracts)
      for (const model::SourceLines& lines : contract.source_lines)
        if (lines.file == file) return &lines;
    return nullptr;
  }

  model::SharedText read(std::map<std::string, model::SharedText>& cache, const std::string& file,
                         const model::FileProvider& provider) {
    auto [it, inserted] = cache.try_emplace(file);
    if (inserted) it->second = provider.read(root_ / file);
    return it->second;
  }

  fs::path root_;
  const model::FileProvider& files_;
  const BaseContracts& base_;
  std::map<std::string, model::SharedText> now_texts_;
  std::map<std::string, model::SharedText> base_texts_;
};

std::string human_line(const Change& change, const std::optional<Place>& place) {
  std::string severity = change.breaking ? "error" : "warning";
  std::string head;
  if (place) {
    head = place->file;
    if (place->line_col) {
      head += fmt::format(":{}:{}", place->line_col->first, place->line_col->second);
    }
    head += ": ";
  }
  return fmt::format("{}{}[{}]: {}", head, severity, change.code, change.message);
}

nlohmann::ordered_json json_record(const Change& change, const std::optional<Place>& place) {
  nlohmann::ordered_json record;
  record["code"] = std::string(change.code);
  record["breaking"] = change.breaking;
  record["package"] = change.package;
  record["symbol"] = change.symbol ? nlohmann::ordered_json(change.symbol->str()) : nlohmann::ordered_json(nullptr);
  record["rust_path"] = change.rust_path ? nlohmann::ordered_json(*change.rust_path) : nlohmann::ordered_json(nullptr);
  record["wire_name"] = change.wire_name ? nlohmann::ordered_json(*change.wire_name) : nlohmann::ordered_json(nullptr);
  record["direction"] = change.direction ? nlohmann::ordered_json(engine::diff::direction_name(*change.direction))
                                         : nlohmann::ordered_json(nullptr);
  record["message"] = change.message;
  if (place) {
    nlohmann::ordered_json span;
    span["file"] = place->file;
    span["line"] = place->line_col ? nlohmann::ordered_json(place->line_col->first) : nlohmann::ordered_json(nullptr);
    span["column"] =
        place->line_col ? nlohmann::ordered_json(place->line_col->second) : nlohmann::ordered_json(nullptr);
    record["span"] = std::move(span);
  } else {
    record["span"] = nullptr;
  }
  return record;
}

void print_changes(const std::vector<Change>& changes, const fs::path& root, const model::FileProvider& files,
                   const BaseContracts& base, bool json, std::ostream& out) {
  Places places(root, files, base);
  if (json) {
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    for (const Change& change : changes) records.push_back(json_record(change, places.of(change)));
    nlohmann::ordered_json document;
    document["changes"] = std::move(records);
    out << document.dump(2) << "\n";
    return;
  }
  size_t breaking = 0;
  for (const Change& change : changes) {
    out << human_line(change, places.of(change)) << "\n";
    if (change.breaking) ++breaking;
  }
  out << "diff against " << base.label << ": " << breaking << " breaking, " << (changes.size() - breaking)
      << " compatible\n";
}

/// Joins a thread once, early or when the scope ends (an early return).
class JoinOnExit {
 public:
  explicit JoinOnExit(std::thread& thread) : thread_(thread) {}
  ~JoinOnExit() { join(); }
  JoinOnExit(const JoinOnExit&) = delete;
  JoinOnExit& operator=(const JoinOnExit&) = delete;
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread& thread_;
};

}  // namespace

base::Result<int, std::string> run_diff(const fs::path& root, const model::FileProvider& files,
                                        const DiffCommand& command, std::ostream& out, std::ostream& err,
                                        engine::Session& session) {
  auto loaded = load_workspace(root, files, err);
  if (!loaded) return base::err(std::move(loaded).error());
  bool failed = loaded->had_errors;
  std::optional<base::Result<BaseContracts, std::string>> base_read;
  std::thread reader([&] {
    base_read = command.git ? read_base_git(root, *command.git) : load_base_files(*command.base);
  });
  JoinOnExit join_reader(reader);

  // The workspace side first: a package with extraction errors has no
  // trustworthy contract, so it is reported and left out of the comparison.
  // Packages are matched by their Cargo package: renaming the npm package in
  // vantrel.toml changes no endpoint a deployed client calls.
  std::map<std::string, const model::Contract*> now;
  std::vector<std::string> order;
  std::set<std::string> skipped;
  const engine::RoundInput input{loaded->config, loaded->workspace, files};
  for (const engine::PackageConfig& package : loaded->config.packages) {
    auto run = engine::run_package(input, package, session, engine::Stage::Extract);
    if (!run) return base::err(run.error().display());
    engine::extract::Extraction* extraction = &run->extraction;
    if (extraction->has_errors()) {
      std::vector<model::Diagnostic> errors;
      for (const auto& d : extraction->diagnostics) {
        if (d.severity == model::Severity::Error) errors.push_back(d);
      }
      report(root, files, errors, err);
      err << "skipping diff for `" << package.ts << "` due to errors\n";
      failed = true;
      skipped.insert(package.cargo);
      continue;
    }
    session.keep(std::move(*extraction));
    if (now.emplace(package.cargo, &session.extractions.back()->contract).second) order.push_back(package.cargo);
  }

  join_reader.join();
  if (!*base_read) return base::err(std::move(*base_read).error());
  BaseContracts& base_side = base_read->value();
  if (command.git) {
    auto extracted = extract_base_git(root, base_side, session);
    if (!extracted) return base::err(std::move(extracted).error());
  }
  for (const auto& [name, contract] : base_side.contracts) {
    if (now.count(name) == 0 && skipped.count(name) == 0) order.push_back(name);
  }

  std::vector<Change> changes;
  for (const std::string& name : order) {
    auto in_base = base_side.contracts.find(name);
    auto in_now = now.find(name);
    auto found = engine::diff::diff_contracts(in_base == base_side.contracts.end() ? nullptr : &in_base->second,
                                              in_now == now.end() ? nullptr : in_now->second);
    changes.insert(changes.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  }
  engine::diff::sort_changes(changes);
  print_changes(changes, root, files, base_side, command.json, out);
  out.flush();
  bool breaking = std::any_of(changes.begin(), changes.end(), [](const Change& c) { return c.breaking; });
  // The base's contracts go to the session with the workspace's, to be
  // freed with the process rather than piece by piece here.
  for (auto& [name, contract] : base_side.contracts) session.keep(std::move(contract));
  // As diff(1): 2 when the comparison could not be made for every package
  // (CI must not read a package it could not compare as "nothing breaks"),
  // else 1 when something breaks.
  if (failed) return kDiffTrouble;
  return breaking ? 1 : 0;
}

}  // namespace vantrel::cli
