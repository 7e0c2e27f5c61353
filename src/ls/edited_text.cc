#include "ls/edited_text.h"

#include <algorithm>

#include "base/utf8.h"

namespace vantrel::ls {
namespace {

int64_t newlines(std::string_view text) { return std::count(text.begin(), text.end(), '\n'); }

}  // namespace

EditedText::EditedText(std::string text, bool utf16) : utf16_(utf16), index_(std::string_view()) {
  set_base(std::move(text));
}

void EditedText::set_base(std::string text) {
  base_ = std::move(text);
  index_ = model::LineIndex(base_);
  valid_utf8_ = base::valid_utf8(base_);
  pieces_.clear();
  line_delta_ = 0;
  anchor_.reset();
}

uint32_t EditedText::columns(std::string_view text) const {
  return static_cast<uint32_t>(utf16_ ? base::utf16_length(text) : text.size());
}

std::optional<uint32_t> EditedText::before_pieces(Position at) const {
  uint32_t offset = utf16_ ? index_.offset_utf16(at.line, at.character, base_)
                           : index_.offset(at.line, at.character, base_);
  // At the first piece's start the line may go on in the piece's text, and
  // a column clamped there would end elsewhere in the current text.
  if (!pieces_.empty() && offset >= pieces_.front().start) return std::nullopt;
  return offset;
}

uint32_t EditedText::walk(uint32_t from, uint32_t count) const {
  const std::vector<uint32_t>& starts = index_.line_starts();
  auto next_line = std::upper_bound(starts.begin(), starts.end(), from);
  uint32_t line_end = next_line == starts.end() ? index_.len() : *next_line - 1;
  if (!utf16_) {
    uint32_t target = count > line_end - from ? line_end : from + count;
    while (target > from && !base::is_char_boundary(base_, target)) --target;
    return target;
  }
  // As LineIndex::offset_utf16 walks: a column inside a surrogate pair ends
  // after its character.
  return base::advance_utf16(base_, from, line_end, count);
}

std::optional<uint32_t> EditedText::after_pieces(Position at) const {
  const Piece& last = pieces_.back();
  const std::vector<uint32_t>& starts = index_.line_starts();
  // A line that starts in the base after the last piece is the base's line,
  // moved by the lines the pieces added.
  int64_t base_line = static_cast<int64_t>(at.line) - line_delta_;
  if (base_line >= 0 && base_line < static_cast<int64_t>(starts.size()) && starts[base_line] > last.end)
    return utf16_ ? index_.offset_utf16(static_cast<uint32_t>(base_line), at.character, base_)
                  : index_.offset(static_cast<uint32_t>(base_line), at.character, base_);
  // The line on which the last piece's text ends, at or after its end.
  if (anchor_ && at.line == anchor_->line && at.character >= anchor_->column)
    return walk(last.end, at.character - anchor_->column);
  return std::nullopt;
}

EditedText::Anchor EditedText::anchor_after(uint32_t line, uint32_t column, std::string_view text) const {
  size_t last_newline = text.rfind('\n');
  if (last_newline == std::string_view::npos) return {line, column + columns(text)};
  return {line + static_cast<uint32_t>(newlines(text)), columns(text.substr(last_newline + 1))};
}

void EditedText::replace(const Range& range, std::string_view text) {
  // Pieces join on character boundaries only when every text is valid UTF-8;
  // otherwise each edit goes in at once, as on a freshly indexed string.
  bool valid = base::valid_utf8(text);
  if (valid && !pieces_.empty() && (place_after(range, text) || place_before(range, text))) return;
  assemble();
  place_first(range, text);
  if (!valid || !valid_utf8_) assemble();
}

bool EditedText::place_after(const Range& range, std::string_view text) {
  std::optional<uint32_t> start = after_pieces(range.start);
  std::optional<uint32_t> end = start ? after_pieces(range.end) : std::nullopt;
  if (!end) return false;
  // Where the start lies in the current text, found the way after_pieces
  // found it: on a line of the base past the last piece, or on the anchor's.
  uint32_t from = pieces_.back().end;
  int64_t base_line = static_cast<int64_t>(range.start.line) - line_delta_;
  const std::vector<uint32_t>& starts = index_.line_starts();
  Anchor start_at;
  if (base_line >= 0 && base_line < static_cast<int64_t>(starts.size()) && starts[base_line] > from) {
    uint32_t line_start = starts[base_line];
    start_at = {range.start.line, columns(std::string_view(base_).substr(line_start, *start - line_start))};
  } else {
    start_at = {anchor_->line, anchor_->column + columns(std::string_view(base_).substr(from, *start - from))};
  }
  uint32_t stop = std::max(*end, *start);
  line_delta_ += newlines(text) - newlines(std::string_view(base_).substr(*start, stop - *start));
  anchor_ = anchor_after(start_at.line, start_at.column, text);
  pieces_.push_back({*start, stop, std::string(text)});
  return true;
}

bool EditedText::place_before(const Range& range, std::string_view text) {
  std::optional<uint32_t> start = before_pieces(range.start);
  std::optional<uint32_t> end = start ? before_pieces(range.end) : std::nullopt;
  if (!end) return false;
  uint32_t stop = std::max(*end, *start);
  line_delta_ += newlines(text) - newlines(std::string_view(base_).substr(*start, stop - *start));
  anchor_.reset();  // the new piece may share a line with the last one and move its end
  pieces_.push_front({*start, stop, std::string(text)});
  return true;
}

void EditedText::place_first(const Range& range, std::string_view text) {
  uint32_t start = *before_pieces(range.start);
  uint32_t stop = std::max(*before_pieces(range.end), start);
  const std::vector<uint32_t>& starts = index_.line_starts();
  auto line = static_cast<uint32_t>(std::upper_bound(starts.begin(), starts.end(), start) - starts.begin() - 1);
  line_delta_ = newlines(text) - newlines(std::string_view(base_).substr(start, stop - start));
  anchor_ = anchor_after(line, columns(std::string_view(base_).substr(starts[line], start - starts[line])), text);
  pieces_.push_back({start, stop, std::string(text)});
}

void EditedText::assemble() {
  if (pieces_.empty()) return;
  std::string text;
  size_t size = base_.size();
  for (const Piece& piece : pieces_) size += piece.text.size() - (piece.end - piece.start);
  text.reserve(size);
  uint32_t at = 0;
  for (const Piece& piece : pieces_) {
    text.append(base_, at, piece.start - at);
    text += piece.text;
    at = piece.end;
  }
  text.append(base_, at, std::string::npos);
  set_base(std::move(text));
}

std::string EditedText::take() && {
  assemble();
  return std::move(base_);
}

}  // namespace vantrel::ls
