// EditedText against the plain way of applying a didChange: every edit on a
// freshly indexed string. Runs in ascending and descending document order
// take the fast paths; shuffled runs, clamped positions, surrogate pairs and
// invalid UTF-8 exercise the fall-backs. The results must be identical.
#include "ls/edited_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "base/utf8.h"

namespace vantrel::ls {
namespace {

struct Edit {
  Range range;
  std::string text;
};

/// Each edit on the text as the ones before it left it, indexed afresh.
std::string one_by_one(std::string text, const std::vector<Edit>& edits, bool utf16) {
  for (const Edit& edit : edits) {
    uint32_t size = static_cast<uint32_t>(text.size());
    uint32_t start = std::min(offset_at(text, edit.range.start.line, edit.range.start.character, utf16), size);
    uint32_t end = offset_at(text, edit.range.end.line, edit.range.end.character, utf16);
    end = std::min(std::max(end, start), size);
    text.replace(start, end - start, edit.text);
  }
  return text;
}

std::string edited(std::string text, const std::vector<Edit>& edits, bool utf16) {
  EditedText result(std::move(text), utf16);
  for (const Edit& edit : edits) result.replace(edit.range, edit.text);
  return std::move(result).take();
}

Edit at(uint32_t line, uint32_t character, uint32_t end_line, uint32_t end_character, std::string text) {
  return Edit{Range{{line, character}, {end_line, end_character}}, std::move(text)};
}

TEST(EditedText, HandPickedRunsMatchEditsAppliedOneByOne) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Edit> edits;
  };
  const std::string text = "fn main() {\n    let a = 1;\n    let b = 2;\n}\n";
  const Case cases[] = {
      {"typing forward on one line", text, {at(1, 4, 1, 4, "x"), at(1, 5, 1, 5, "y"), at(1, 6, 1, 6, "z")}},
      {"descending, as multi-cursor edits come", text, {at(2, 8, 2, 9, "bb"), at(1, 8, 1, 9, "aa"), at(0, 3, 0, 7, "go")}},
      {"ascending with new lines inserted", text, {at(0, 11, 0, 11, "\n  // one\n"), at(3, 0, 3, 4, ""), at(4, 0, 4, 1, "};")}},
      {"an edit between earlier ones", text, {at(2, 0, 2, 0, "b"), at(0, 0, 0, 0, "a"), at(1, 2, 1, 2, "m")}},
      {"positions past lines and text, end before start", text,
       {at(0, 99, 0, 99, "!"), at(9, 0, 9, 5, "$"), at(3, 1, 2, 0, "?"), at(1, 0, 1, 99, "")}},
      {"touching edits", text, {at(1, 0, 1, 4, "\t"), at(1, 1, 1, 4, "var"), at(1, 4, 1, 5, "")}},
      {"surrogate pairs and wide characters", "a😀b\né€x\n", {at(0, 2, 0, 2, "|"), at(0, 4, 0, 4, "^"), at(1, 1, 1, 2, "E")}},
      {"invalid UTF-8 in the text", std::string("ab\xff\xfe" "cd\nef"), {at(0, 1, 0, 1, "x"), at(0, 4, 0, 5, "y"), at(1, 0, 1, 1, "")}},
      {"an inserted text that is not UTF-8", text, {at(1, 4, 1, 4, "\xe2\x82"), at(1, 5, 1, 5, "x"), at(1, 7, 1, 7, "y")}},
      {"an empty text", "", {at(0, 0, 0, 0, "a\nb"), at(1, 1, 1, 1, "c"), at(0, 0, 0, 1, "")}},
  };
  for (const Case& c : cases)
    for (bool utf16 : {true, false})
      EXPECT_EQ(edited(c.text, c.edits, utf16), one_by_one(c.text, c.edits, utf16)) << c.what << (utf16 ? " (UTF-16)" : " (UTF-8)");
}

/// A text of `lines` lines with some characters outside the ASCII range.
std::string sample_text(std::mt19937& random, int lines) {
  const char* words[] = {"let", "x", "=", "é", "😀", "{", "}", "\t", " ", "日本"};
  std::string text;
  for (int line = 0; line < lines; ++line) {
    int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) text += words[random() % std::size(words)];
    text += '\n';
  }
  return text;
}

Edit random_edit(std::mt19937& random, uint32_t lines) {
  const char* texts[] = {"", "a", "😀", "\n", "é\nb", "xyz", "\n\n"};
  uint32_t line = random() % (lines + 2);
  uint32_t character = random() % 14;
  uint32_t end_line = line + (random() % 4 == 0 ? random() % 3 : 0);
  uint32_t end_character = random() % 14;
  return at(line, character, end_line, end_character, texts[random() % std::size(texts)]);
}

/// Edits that each start at or after where the previous one's text ended,
/// in the edited text: what typing or a forward search-and-replace sends.
std::vector<Edit> forward_run(std::mt19937& random, int count) {
  const char* texts[] = {"", "a", "😀", "\n", "é\nb", "xyz"};
  std::vector<Edit> edits;
  uint32_t line = 0, character = 0;
  for (int i = 0; i < count; ++i) {
    if (random() % 3 == 0) {
      line += 1 + random() % 2;
      character = random() % 6;
    } else {
      character += random() % 3;
    }
    uint32_t end_character = character + random() % 3;
    std::string text = texts[random() % std::size(texts)];
    edits.push_back(at(line, character, line, end_character, text));
    size_t newline = text.rfind('\n');
    if (newline == std::string::npos) {
      character += static_cast<uint32_t>(base::utf16_length(text));
    } else {
      line += static_cast<uint32_t>(std::count(text.begin(), text.end(), '\n'));
      character = static_cast<uint32_t>(base::utf16_length(std::string_view(text).substr(newline + 1)));
    }
  }
  return edits;
}

TEST(EditedText, ManyEditsInEveryOrderMatchEditsAppliedOneByOne) {
  std::mt19937 random(20261213);
  for (int round = 0; round < 30; ++round) {
    std::string text = sample_text(random, 200);
    std::vector<Edit> edits;
    for (int i = 0; i < 400; ++i) edits.push_back(random_edit(random, 200));
    auto by_start = [](const Edit& a, const Edit& b) {
      return std::pair(a.range.start.line, a.range.start.character) < std::pair(b.range.start.line, b.range.start.character);
    };
    // Shuffled, descending and ascending by start: in ascending order the
    // later positions are read in the edited text, as an editor means them.
    std::vector<Edit> descending = edits;
    std::sort(descending.begin(), descending.end(), [&](const Edit& a, const Edit& b) { return by_start(b, a); });
    std::vector<Edit> ascending = edits;
    std::sort(ascending.begin(), ascending.end(), by_start);
    std::vector<Edit> forward = forward_run(random, 400);
    for (const std::vector<Edit>* run : {&edits, &descending, &ascending, &forward})
      for (bool utf16 : {true, false})
        ASSERT_EQ(edited(text, *run, utf16), one_by_one(text, *run, utf16)) << "round " << round;
  }
}

}  // namespace
}  // namespace vantrel::ls
