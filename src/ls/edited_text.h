// A text under a run of ranged edits, as an editor's didChange sends them:
// each edit's range refers to the text the edits before it left. Applying
// them one by one to a string, with a fresh line index each time, costs the
// whole text per edit; a multi-cursor edit or a formatter easily sends
// thousands. Editors send such runs in document order, ascending or
// descending, so the edits are kept as pieces over the text they started
// from, and an edit that lies after (or before) every piece is placed
// without touching the rest; only the final text is assembled, in one pass.
// An edit that lands among the pieces makes them be applied first (exact, and
// as costly as one edit used to be).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "ls/convert.h"
#include "model/line_index.h"

namespace vantrel::ls {

class EditedText {
 public:
  /// `utf16`: characters count UTF-16 code units, else bytes.
  EditedText(std::string text, bool utf16);

  /// Replaces `range` of the current text with `text`. Positions are
  /// clamped as LineIndex clamps them; an end before the start is the start.
  void replace(const Range& range, std::string_view text);

  /// The text with every edit applied.
  std::string take() &&;

 private:
  /// Text that replaces base_[start, end).
  struct Piece {
    uint32_t start;
    uint32_t end;
    std::string text;
  };
  /// Where the newest piece at the back ends in the current text.
  struct Anchor {
    uint32_t line;
    uint32_t column;
  };

  /// The base offset of a position of the current text, when no piece lies
  /// before it (the text there is the base's).
  std::optional<uint32_t> before_pieces(Position at) const;
  /// The base offset of a position of the current text that lies after
  /// every piece, when that can be told without assembling the text.
  std::optional<uint32_t> after_pieces(Position at) const;
  /// The base offset `count` characters after base offset `from`, on its
  /// line (clamped to the line's end as LineIndex clamps).
  uint32_t walk(uint32_t from, uint32_t count) const;
  /// The length of `text` in characters of the agreed unit.
  uint32_t columns(std::string_view text) const;
  /// Where `text` ends when it is put at `line`, `column` of the current
  /// text.
  Anchor anchor_after(uint32_t line, uint32_t column, std::string_view text) const;
  /// Adds the edit as a piece after every other, if its range lies there.
  bool place_after(const Range& range, std::string_view text);
  /// Adds the edit as a piece before every other, if its range lies there.
  bool place_before(const Range& range, std::string_view text);
  /// Adds the edit as the only piece.
  void place_first(const Range& range, std::string_view text);
  /// Applies every piece to the base.
  void assemble();
  void set_base(std::string text);

  bool utf16_;
  std::string base_;
  model::LineIndex index_;
  bool valid_utf8_ = true;  ///< only then do pieces join on character boundaries
  std::deque<Piece> pieces_;  ///< in base order, not overlapping
  int64_t line_delta_ = 0;  ///< lines the pieces add to the base
  std::optional<Anchor> anchor_;  ///< unknown once a piece went in front
};

}  // namespace vantrel::ls
