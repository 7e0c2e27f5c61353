#include "ls/features/plugin_snapshot.h"

#include <algorithm>
#include <map>
#include <memory>

#include "base/utf8.h"
#include "ls/features/features.h"

namespace vantrel::ls {
namespace {

using json = nlohmann::json;

/// Byte offsets of one text as UTF-16 offsets. A file has many marks, so the
/// UTF-16 length of each line's start is counted once.
class Utf16Offsets {
 public:
  explicit Utf16Offsets(std::string text) : text_(std::move(text)) {
    size_t units = 0, start = 0;
    for (;;) {
      line_starts_.push_back(start);
      line_units_.push_back(units);
      size_t newline = text_.find('\n', start);
      if (newline == std::string::npos) break;
      units += base::utf16_length(std::string_view(text_).substr(start, newline + 1 - start));
      start = newline + 1;
    }
  }

  /// The UTF-16 code units of the text before byte `offset` (clamped).
  size_t at(size_t offset) const {
    offset = std::min(offset, text_.size());
    size_t line = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset) - line_starts_.begin() - 1;
    size_t start = line_starts_[line];
    return line_units_[line] + base::utf16_length(std::string_view(text_).substr(start, offset - start));
  }

 private:
  std::string text_;
  std::vector<size_t> line_starts_;  ///< byte offset of each line's start
  std::vector<size_t> line_units_;   ///< UTF-16 units before each line's start
};

/// Files read once each through the state.
class Files {
 public:
  explicit Files(const State& state) : state_(state) {}
  const Utf16Offsets* get(const std::filesystem::path& path) {
    auto found = files_.find(path);
    if (found == files_.end()) {
      std::optional<std::string> text = state_.read_text(path);
      found = files_.emplace(path, text ? std::make_unique<Utf16Offsets>(std::move(*text)) : nullptr).first;
    }
    return found->second.get();
  }

 private:
  const State& state_;
  std::map<std::filesystem::path, std::unique_ptr<Utf16Offsets>> files_;
};

}  // namespace

std::optional<json> plugin_snapshot(const State& state) {
  const Snapshot* snapshot = state.snapshot();
  if (!snapshot) return std::nullopt;
  json dirs = json::array();
  json marks = json::array();
  Files files(state);
  for (const PackageSnapshot& package : snapshot->packages) {
    dirs.push_back(package.dir.string());
    for (const engine::gen::Mark& mark : package.generated.marks) {
      std::filesystem::path generated = package.dir / mark.file;
      const Utf16Offsets* text = files.get(generated);
      const auto& symbols = package.index.symbols_of.find(mark.symbol);
      if (!text || symbols.empty()) continue;
      const RustSymbol& symbol = package.symbols[symbols.front()];
      std::filesystem::path rust_file = state.root() / symbol.file;
      const Utf16Offsets* rust = files.get(rust_file);
      if (!rust) continue;
      std::optional<std::string> hover = hover::markdown_for_symbol(package, symbol);
      marks.push_back({{"end", text->at(mark.end)},
                       {"file", generated.string()},
                       {"hover", hover ? json(*hover) : json(nullptr)},
                       {"kind", std::string(engine::gen::mark_kind_name(mark.kind))},
                       {"start", text->at(mark.start)},
                       {"symbol", mark.symbol},
                       {"target", {{"end", rust->at(symbol.end)}, {"file", rust_file.string()}, {"start", rust->at(symbol.start)}}}});
    }
  }
  return json{{"generatedDirs", std::move(dirs)},
              {"generation", state.generation()},
              {"marks", std::move(marks)},
              {"method", "snapshot"}};
}

}  // namespace vantrel::ls
