#include "ls/convert.h"

#include <gtest/gtest.h>

#include "base/utf8.h"

namespace vantrel::ls {
namespace {

TEST(Convert, PathToUriEncodesAndRoundTrips) {
  EXPECT_EQ(path_to_uri("/home/u/my project/a.rs"), "file:///home/u/my%20project/a.rs");
  EXPECT_EQ(uri_to_path("file:///home/u/my%20project/a.rs"), std::filesystem::path("/home/u/my project/a.rs"));
  EXPECT_EQ(path_to_uri("C:\\x"), "file:///C%3a/x");
  EXPECT_EQ(path_to_uri("/tmp/é.ts"), "file:///tmp/%c3%a9.ts");
}

TEST(Convert, UriToPathCases) {
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"file://localhost/tmp/a.ts", "/tmp/a.ts"},
      {"file://server/share/a.ts", std::nullopt},
      {"untitled:Untitled-1", std::nullopt},
      {"file:///tmp/a%2", std::nullopt},
      {"file:///tmp/a%", std::nullopt},
      {"file:///tmp/%zz", std::nullopt},
      {"file:///tmp/%C3%A9.ts", "/tmp/é.ts"},
      {"file:///tmp/%ff.ts", std::nullopt},
      {"file://", std::nullopt},
      {"file:///C:/src/a.ts", "/C:/src/a.ts"},
  };
  for (const Case& c : cases) {
    auto path = uri_to_path(c.uri);
    if (c.path) {
      ASSERT_TRUE(path) << c.uri;
      EXPECT_EQ(path->native(), *c.path) << c.uri;
    } else {
      EXPECT_FALSE(path) << c.uri;
    }
  }
}

TEST(Convert, PathKeyAndRootRelative) {
  EXPECT_EQ(path_key("C:\\src\\app.ts"), "c:/src/app.ts");
  EXPECT_EQ(path_key("/Src/App.ts"), "/Src/App.ts");
  EXPECT_EQ(root_relative("/w", "/w/crates/api/src/lib.rs"), "crates/api/src/lib.rs");
  EXPECT_EQ(root_relative("/w/", "/w/a.rs"), "a.rs");
  EXPECT_EQ(root_relative("/w", "/other/x.rs"), std::nullopt);
  EXPECT_EQ(root_relative("/w", "/wx/a.rs"), std::nullopt);
}

TEST(Convert, RangeAndOffsetInBothUnits) {
  const std::string text = "\xC3\xA9\nx";
  EXPECT_EQ(range(text, 3, 3, true).start, (Position{1, 0}));
  EXPECT_EQ(range(text, 3, 3, false).start, (Position{1, 0}));
  EXPECT_EQ(range(text, 2, 2, true).start, (Position{0, 1}));
  EXPECT_EQ(range(text, 2, 2, false).start, (Position{0, 2}));
  EXPECT_EQ(offset_at(text, 0, 1, true), 2u);
  EXPECT_EQ(offset_at(text, 0, 1, false), 0u);  // inside é: back to its start
  EXPECT_EQ(offset_at(text, 5, 0, true), 4u);
}

TEST(Convert, AnIndexedTextConvertsAsTheOneCallFunctions) {
  const std::string text = "a\xC3\xA9" "b\n\xF0\x9F\x98\x80" "x\n\nlast";
  IndexedText indexed(text);
  for (bool utf16 : {true, false}) {
    for (uint32_t start = 0; start <= text.size() + 1; ++start)
      EXPECT_EQ(indexed.range(start, start + 1, utf16), range(text, start, start + 1, utf16)) << start;
    for (uint32_t line = 0; line < 5; ++line)
      for (uint32_t character = 0; character < 6; ++character)
        EXPECT_EQ(indexed.offset_at(line, character, utf16), offset_at(text, line, character, utf16));
  }
  // Back from UTF-16 offsets to bytes: every character boundary comes back
  // from its own UTF-16 offset.
  for (uint32_t offset = 0; offset <= text.size(); ++offset) {
    if (!base::is_char_boundary(text, offset)) continue;
    EXPECT_EQ(indexed.byte_offset_of_utf16(indexed.utf16_offset(offset)), offset) << offset;
  }
}

TEST(Convert, AnIndexedTextFindsTheByteOffsetOfAUtf16Offset) {
  struct Case {
    std::string text;
    size_t units;
    size_t bytes;
  };
  const std::string one_line = "a\xC3\xA9" "b\xF0\x9F\x98\x80" "c";        // a é b 😀 c
  const std::string lines = "a\xC3\xA9" "b\n\xF0\x9F\x98\x80" "x\n\nlast";  // aéb / 😀x / (empty) / last
  const Case cases[] = {
      {"", 0, 0},
      {"", 3, 0},
      {one_line, 0, 0},
      {one_line, 1, 1},
      {one_line, 2, 3},
      {one_line, 3, 4},
      {one_line, 4, 8},  // between the two units of 😀: the end of its character
      {one_line, 5, 8},
      {one_line, 6, 9},
      {one_line, 7, 9},  // past the end: the end of the text
      {one_line, 99, 9},
      {lines, 3, 4},   // the first line's newline
      {lines, 4, 5},   // the start of the second line
      {lines, 5, 9},   // inside the pair at a line's start
      {lines, 7, 10},  // the second line's newline
      {lines, 8, 11},  // the empty line
      {lines, 9, 12},  // the last line
      {lines, 12, 15},
      {lines, 13, 16},
      {lines, 14, 16},
      {"a\xFF\nb", 2, 2},       // an invalid byte counts as one unit
      {"a\xFF\nb", 3, 3},
      {"\xF0\x9F\nb", 1, 2},   // so does a cut-off sequence, which stops at the newline
      {"\xF0\x9F\nb", 2, 3},
  };
  for (const Case& c : cases) {
    IndexedText indexed(c.text);
    EXPECT_EQ(indexed.byte_offset_of_utf16(c.units), c.bytes) << c.units << " in " << c.text.size() << " bytes";
  }
}

}  // namespace
}  // namespace vantrel::ls
