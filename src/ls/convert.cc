/*
 * Converts between filesystem paths and `file:` URIs, and between byte offsets and protocol
 * line/character positions. Paths go through slashed_text, so URIs, relative paths and comparison
 * keys all use "/" separators. The free range and offset_at build a LineIndex on every call.
 * IndexedText keeps one index and, when first needed, a table of UTF-16 units before each line;
 * utf16_offset and byte_offset_of_utf16 binary-search that table and then walk only one line.
 */
#include "ls/convert.h"

#include <algorithm>

#include "base/utf8.h"
#include "model/line_index.h"

namespace vantrel::ls {
namespace {

// The unreserved URI characters plus "/", which path_to_uri copies as they are; every other byte,
// including ':' and each byte of a multi-byte character, is escaped.
bool kept_in_uri(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '/' || c == '_' || c == '~';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path's text, converted by base::lossy_utf8, with every backslash turned into "/".
std::string slashed_text(const std::filesystem::path& path) {
  std::string text = base::lossy_utf8(path.native());
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace

std::string path_to_uri(const std::filesystem::path& path) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = slashed_text(path);
  std::string uri = "file://";
  if (text.empty() || text.front() != '/') uri += '/';
  for (unsigned char c : text) {
    if (kept_in_uri(c)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::optional<std::filesystem::path> uri_to_path(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (!uri.starts_with(kScheme)) return std::nullopt;
  std::string_view rest = uri.substr(kScheme.size());
  // An authority of "localhost" is dropped, leaving the path that follows it.
  if (rest.starts_with("localhost") && uri.size() > 15) rest.remove_prefix(9);
  // Any other authority leaves text before the first "/", so the URI is refused.
  if (rest.empty() || rest.front() != '/') return std::nullopt;
  std::string decoded;
  decoded.reserve(rest.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      decoded += rest[i];
      continue;
    }
    // A "%" needs two characters after it; a truncated escape fails the whole URI instead of being
    // kept literally.
    if (i + 2 >= rest.size()) return std::nullopt;
    int high = hex_value(rest[i + 1]);
    int low = hex_value(rest[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // Escapes can produce any byte, so the decoded text is checked as UTF-8 before it becomes a
  // path.
  if (!base::valid_utf8(decoded)) return std::nullopt;
  return std::filesystem::path(decoded);
}

std::optional<std::string> root_relative(const std::filesystem::path& root, const std::filesystem::path& path) {
  auto r = root.begin();
  auto p = path.begin();
  // Every root element must equal the path's element at the same place, so a path that is shorter
  // than the root or leaves it gives nothing.
  for (; r != root.end(); ++r, ++p) {
    if (r->empty()) break;  // a trailing separator of the root
    if (p == path.end() || *r != *p) return std::nullopt;
  }
  std::filesystem::path rest;
  // The remaining elements form the result: root "/a/b" and path "/a/b/c/d.rs" give "c/d.rs", and
  // the root itself gives "".
  for (; p != path.end(); ++p) rest /= *p;
  return slashed_text(rest);
}

namespace {

Range range_in(const model::LineIndex& index, std::string_view text, uint32_t start, uint32_t end, bool utf16) {
  auto convert = [&](uint32_t offset) {
    model::LineCol lc = utf16 ? index.line_col_utf16(offset, text) : index.line_col(offset);
    return Position{lc.line, lc.col};
  };
  return Range{convert(start), convert(end)};
}

uint32_t offset_in(const model::LineIndex& index, std::string_view text, uint32_t line, uint32_t character,
                   bool utf16) {
  return utf16 ? index.offset_utf16(line, character, text) : index.offset(line, character, text);
}

}  // namespace

Range range(std::string_view text, uint32_t start, uint32_t end, bool utf16) {
  return range_in(model::LineIndex(text), text, start, end, utf16);
}

Range IndexedText::range(uint32_t start, uint32_t end, bool utf16) const {
  return range_in(index_, text_, start, end, utf16);
}

uint32_t IndexedText::offset_at(uint32_t line, uint32_t character, bool utf16) const {
  return offset_in(index_, text_, line, character, utf16);
}

const std::vector<size_t>& IndexedText::line_units() const {
  // Filled on first use through the mutable member, so a const IndexedText can build it; entry n
  // holds the UTF-16 length of all lines before line n.
  if (line_units_.empty()) {
    const std::vector<uint32_t>& starts = index_.line_starts();
    size_t units = 0;
    for (size_t line = 0; line < starts.size(); ++line) {
      line_units_.push_back(units);
      size_t end = line + 1 < starts.size() ? starts[line + 1] : text_.size();
      units += base::utf16_length(std::string_view(text_).substr(starts[line], end - starts[line]));
    }
  }
  return line_units_;
}

size_t IndexedText::utf16_offset(size_t offset) const {
  const std::vector<uint32_t>& starts = index_.line_starts();
  const std::vector<size_t>& units = line_units();
  offset = std::min(offset, text_.size());
  // upper_bound finds the first line that starts after offset, so one less is the line holding it;
  // that line's UTF-16 prefix is added to the units before it.
  size_t line = std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin() - 1;
  return units[line] + base::utf16_length(std::string_view(text_).substr(starts[line], offset - starts[line]));
}

size_t IndexedText::byte_offset_of_utf16(size_t units) const {
  const std::vector<uint32_t>& starts = index_.line_starts();
  const std::vector<size_t>& before = line_units();
  // The last line starting at or before `units`. No character spans a line
  // break (a newline never continues a sequence, valid or not), so the walk
  // below ends on this line unless `units` lies past the end of the text.
  size_t line = std::upper_bound(before.begin(), before.end(), units) - before.begin() - 1;
  size_t offset = starts[line];
  size_t counted = before[line];
  // Stops at the first character that reaches or passes `units`, so an offset inside a surrogate
  // pair lands after the pair's character.
  while (offset < text_.size() && counted < units) {
    base::DecodedChar c = base::decode_utf8(text_, offset);
    counted += base::utf16_units(c.code_point);
    offset += c.length;
  }
  return offset;
}

std::string path_key(const std::filesystem::path& path) {
  std::string text = slashed_text(path);
  // Only an upper-case drive letter followed by ':' is lowered, so "C:/x" and "c:/x" give the same
  // key.
  if (text.size() >= 2 && text[0] >= 'A' && text[0] <= 'Z' && text[1] == ':') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

uint32_t offset_at(std::string_view text, uint32_t line, uint32_t character, bool utf16) {
  return offset_in(model::LineIndex(text), text, line, character, utf16);
}

}  // namespace vantrel::ls
