/*
 * Finds where application code uses a generated property by asking the TypeScript plugin.
 * property_locations maps the symbol's kind to a mark kind and picks the symbol's first mark of
 * that kind. It converts the mark's byte start to a UTF-16 position and queries the hub, with a
 * timeout taken from VANTREL_PLUGIN_TIMEOUT_SECS. The places that come back are filtered, then
 * turned back into byte offsets through a TextCache.
 */
#include "ls/features/property.h"

#include <cstdlib>
#include <iostream>
#include <limits>

#include "base/utf8.h"
#include "ls/convert.h"
#include "ls/features/location.h"

namespace vantrel::ls {
namespace {

using Kind = SymbolTarget::Kind;
using engine::gen::MarkKind;

constexpr uint64_t kDefaultTimeoutSeconds = 3;

// Only fields and parameters are properties; endpoints, types, variants and errors give nothing,
// so no plugin query is made for them.
std::optional<MarkKind> property_mark_kind(Kind kind) {
  switch (kind) {
    case Kind::StructField:
    case Kind::EnumVariantField:
    case Kind::ErrorVariantField:
      return MarkKind::Field;
    case Kind::PathParam:
    case Kind::QueryParam:
      return MarkKind::Param;
    default:
      return std::nullopt;
  }
}

bool inside_generated_dir(const Snapshot& snapshot, const std::filesystem::path& file) {
  for (const PackageSnapshot& package : snapshot.packages)
    if (root_relative(package.dir, file)) return true;
  return false;
}

// Clamps to the largest uint32_t; for example 5000000000 becomes 4294967295.
uint32_t saturated(size_t value) {
  return static_cast<uint32_t>(std::min<size_t>(value, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

uint64_t plugin_timeout_seconds(const char* value) {
  if (!value) return kDefaultTimeoutSeconds;
  std::string_view text(value);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return kDefaultTimeoutSeconds;
  uint64_t seconds = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return kDefaultTimeoutSeconds;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Checks that seconds * 10 + digit still fits before computing it; "18446744073709551616"
    // fails this check on its last digit and falls back to 3.
    if (seconds > (std::numeric_limits<uint64_t>::max() - digit) / 10) return kDefaultTimeoutSeconds;
    seconds = seconds * 10 + digit;
  }
  return seconds;
}

std::vector<PropertyLocation> property_locations(const State& state, PluginHub* hub, const PackageSnapshot& package,
                                                 const RustSymbol& symbol) {
  if (!hub || !state.snapshot()) return {};
  std::optional<MarkKind> kind = property_mark_kind(symbol.target.kind);
  if (!kind) return {};
  const engine::gen::Mark* mark = nullptr;
  // The symbol may have several marks; the first one of the wanted kind is used.
  for (uint32_t m : package.index.marks_of.find(symbol.id)) {
    if (package.generated_marks[m].kind == *kind) {
      mark = &package.generated_marks[m];
      break;
    }
  }
  if (!mark) return {};
  std::filesystem::path generated = package.dir / mark->file;
  std::optional<std::string> text = state.read_text(generated);
  if (!text) return {};
  // The mark's start is clamped to the text size, so substr cannot throw when the generated file
  // has become shorter than the snapshot recorded.
  std::string_view before = std::string_view(*text).substr(0, std::min<size_t>(mark->start, text->size()));
  uint32_t position = saturated(base::utf16_length(before));
  auto answer = hub->query_rename_locations(generated.string(), position,
                                            static_cast<double>(plugin_timeout_seconds(
                                                std::getenv("VANTREL_PLUGIN_TIMEOUT_SECS"))));
  if (!answer) {
    std::cerr << "vantrel-ls: semantic TypeScript property lookup unavailable: " << answer.error() << "\n";
    return {};
  }
  std::vector<PropertyLocation> out;
  // A file with many places is read and indexed once.
  TextCache sources(state);
  for (const PluginLocation& found : *answer) {
    std::filesystem::path file(found.file);
    std::string extension = file.extension().string();
    // Places inside any package's generated directory, and files that are not .ts or .tsx, are
    // dropped.
    if (inside_generated_dir(*state.snapshot(), file) || (extension != ".ts" && extension != ".tsx")) continue;
    const IndexedText* source = sources.get(file);
    if (!source) continue;
    // The end is summed in size_t so that start plus length cannot wrap a 32-bit value before it
    // is converted.
    out.push_back({file, saturated(source->byte_offset_of_utf16(found.start)),
                   saturated(source->byte_offset_of_utf16(size_t{found.start} + found.length))});
  }
  return out;
}

}  // namespace vantrel::ls
