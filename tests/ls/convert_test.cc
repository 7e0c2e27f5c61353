#include "ls/convert.h"

#include <gtest/gtest.h>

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
}

}  // namespace
}  // namespace vantrel::ls
