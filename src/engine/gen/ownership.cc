// Surveying a package directory before a write: one walk that sorts the
// existing files into those vantrel may replace, generated files gone stale,
// and foreign files that make the write unsafe.
#include "engine/gen/ownership.h"

#include <algorithm>
#include <map>
#include <string>
#include <system_error>

#include "base/read_file.h"

namespace vantrel::engine::gen {

namespace fs = std::filesystem;

namespace {

bool is_regular(const fs::directory_entry& entry) {
  std::error_code ec;
  return fs::is_regular_file(entry.symlink_status(ec)) && !ec;
}

bool generated_ts_at(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(path, ec)) || ec) return false;
  std::optional<std::string> text = base::read_file(path);
  return text && has_generated_header(*text);
}

// contract.json is JSON and cannot carry a header line; its opening is its
// signature.
bool looks_like_contract_json(std::string_view text) { return text.starts_with("{\n  \"schema_version\": "); }

// Whether an existing regular file at a planned path may be replaced.
bool replaceable(const fs::path& path, const std::string& relative, const std::string& planned_text) {
  std::optional<std::string> text = base::read_file(path);
  if (!text) return false;
  if (*text == planned_text) return true;
  if (relative.ends_with(".ts")) return has_generated_header(*text);
  return relative == "contract.json" && looks_like_contract_json(*text);
}

}  // namespace

bool has_generated_header(std::string_view text) {
  if (!text.starts_with(kFileHeader.substr(0, kFileHeader.size() - 1))) return false;
  text.remove_prefix(kFileHeader.size() - 1);
  return text.starts_with("\n") || text.starts_with("\r\n");
}

DirectorySurvey survey_package_dir(const fs::path& dir, const std::vector<const GeneratedFile*>& planned) {
  std::map<std::string, const std::string*> planned_text;
  for (const GeneratedFile* file : planned) planned_text.emplace(file->path, &file->contents);
  // A generated index.ts marks the whole fixed file set as vantrel's, whatever
  // version of vantrel wrote the other files and whatever became of them.
  const bool generated_package = generated_ts_at(dir / "index.ts");

  DirectorySurvey survey;
  std::vector<fs::path> foreign;
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::error_code status_ec;
    fs::file_status status = entry.symlink_status(status_ec);
    if (status_ec) continue;
    if (fs::is_directory(status)) {
      if (fs::exists(entry.path() / "package.json", status_ec)) it.disable_recursion_pending();
      continue;
    }
    std::string relative = entry.path().lexically_relative(dir).generic_string();
    auto plan = planned_text.find(relative);
    if (plan != planned_text.end()) {
      if (generated_package) continue;
      if (!is_regular(entry) || !replaceable(entry.path(), relative, *plan->second)) foreign.push_back(entry.path());
      continue;
    }
    if (entry.path().extension() != ".ts") continue;
    if (generated_ts_at(entry.path())) {
      survey.stale.push_back(entry.path());
    } else {
      foreign.push_back(entry.path());
    }
  }
  if (!foreign.empty()) survey.foreign = *std::min_element(foreign.begin(), foreign.end());
  std::sort(survey.stale.begin(), survey.stale.end());
  return survey;
}

}  // namespace vantrel::engine::gen
