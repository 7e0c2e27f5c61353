/*
 * Checks the helpers that reshape JSON-RPC answers and apply editor text changes: each test builds
 * the input JSON by hand and compares the exact output. The cases cover the empty and null inputs,
 * the different answer shapes the helpers accept, and the shapes they must leave alone.
 */
#include "ls/routing.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vantrel::ls {
namespace {

// A null answer becomes fresh markdown contents, and markdown contents gain the new text after a
// "---" rule. Contents in any other shape, such as this array, come back unchanged.
TEST(AppendHoverMarkdown, ExtendsOnlyKnownShapes) {
  EXPECT_EQ(append_hover_markdown(nullptr, "**x**"),
            (json{{"contents", {{"kind", "markdown"}, {"value", "**x**"}}}}));
  json ra = {{"contents", {{"kind", "markdown"}, {"value", "fn f()"}}}};
  EXPECT_EQ(append_hover_markdown(ra, "**x**")["contents"]["value"], "fn f()\n\n---\n\n**x**");
  json list = {{"contents", {"a", "b"}}};
  EXPECT_EQ(append_hover_markdown(list, "**x**"), list);
}

TEST(ApplyContentChanges, AppliesRangesInOrderAndClamps) {
  // The root does not exist, so nothing can be read from disk and only text handed to open is
  // available.
  State state("/nonexistent-root", true);
  std::filesystem::path path = "/nonexistent-root/a.rs";
  // No text anywhere: a ranged change has nothing to apply to.
  EXPECT_EQ(apply_content_changes(state, path, {{Range{{0, 0}, {0, 0}}, "x"}}), std::nullopt);
  // Every case below starts again from this opened text, which shows that apply_content_changes
  // returns the new text without storing it in the state.
  state.open(path, "hello\nworld", 1);
  struct Case {
    Range range;
    std::string expected;
  };
  // For example, {0,99}-{1,0} clamps the start to column 5, the end of "hello", and the replaced
  // span is then just the "\n", which gives "helloXworld".
  const Case cases[] = {
      {{{0, 0}, {0, 5}}, "X\nworld"},
      {{{1, 2}, {0, 1}}, "hello\nwoXrld"},   // end before start: inserted at the start
      {{{7, 0}, {9, 0}}, "hello\nworldX"},   // past the end: appended
      {{{0, 99}, {1, 0}}, "helloXworld"},    // a column past the line's end is its end
  };
  for (const Case& c : cases) EXPECT_EQ(apply_content_changes(state, path, {{c.range, "X"}}), c.expected);
  // Changes apply in order, each to the result of the one before: the range-less change replaces
  // the whole text with "new", then column 3 of that text receives "!".
  EXPECT_EQ(apply_content_changes(state, path, {{std::nullopt, "new"}, {Range{{0, 3}, {0, 3}}, "!"}}), "new!");
}

// Extra document edits take the target's form: they join a "changes" map per URI, fill an empty
// target as documentChanges, or are appended to existing documentChanges.
TEST(MergeWorkspaceEdits, FollowsTheTargetsForm) {
  json extra = {{"documentChanges",
                 {{{"textDocument", {{"uri", "file:///a.ts"}, {"version", nullptr}}},
                   {"edits", {{{"range", Range{}}, {"newText", "x"}}}}}}}};
  json changes = {{"changes", {{"file:///a.ts", json::array({{{"range", Range{}}, {"newText", "y"}}})}}}};
  merge_workspace_edits(changes, extra);
  EXPECT_EQ(changes["changes"]["file:///a.ts"].size(), 2u);
  json empty = json::object();
  merge_workspace_edits(empty, extra);
  EXPECT_EQ(empty["documentChanges"], extra["documentChanges"]);
  json documents = {{"documentChanges", extra["documentChanges"]}};
  merge_workspace_edits(documents, extra);
  EXPECT_EQ(documents["documentChanges"].size(), 2u);
}

// Locations already in the answer are not added again, and a single Location answer becomes an
// array. Extras are written as LocationLinks when the answer uses links, with both target ranges
// set to the location's range. An answer that is neither null, object nor array is returned
// unchanged.
TEST(MergeLocations, AddsEachPlaceOnceInTheAnswersForm) {
  const Location rust{"file:///a.rs", Range{{1, 2}, {1, 5}}};
  const Location ts{"file:///b.ts", Range{{3, 0}, {3, 4}}};
  EXPECT_EQ(merge_locations(nullptr, {ts}), json::array({json(ts)}));
  EXPECT_EQ(merge_locations(json(rust), {ts, rust}), json::array({json(rust), json(ts)}));
  EXPECT_EQ(merge_locations(json::array({json(rust)}), {}), json::array({json(rust)}));
  json link = {{"targetUri", rust.uri}, {"targetRange", rust.range}, {"targetSelectionRange", rust.range}};
  json linked = {{"targetUri", ts.uri}, {"targetRange", ts.range}, {"targetSelectionRange", ts.range}};
  EXPECT_EQ(merge_locations(json::array({link}), {rust, ts}), json::array({link, linked}));
  EXPECT_EQ(merge_locations("odd", {ts}), "odd");
}

// The rename operation and the edits whose range is missing or malformed add nothing. Entries from
// "changes" come before those from documentChanges.
TEST(EditLocations, ChangesThenDocumentChangesSkippingWhatIsNoTextEdit) {
  Range one{{1, 2}, {1, 5}};
  Range two{{3, 0}, {3, 4}};
  json edit = {{"documentChanges",
                {{{"kind", "rename"}, {"oldUri", "file:///o.rs"}, {"newUri", "file:///n.rs"}},
                 {{"textDocument", {{"uri", "file:///b.rs"}, {"version", 3}}},
                  {"edits", {{{"range", two}, {"newText", "x"}}, {{"range", {{"start", -1}}}, {"newText", "y"}}}}}}},
               {"changes", {{"file:///a.rs", {{{"range", one}, {"newText", "x"}}, {{"newText", "no range"}}}}}}};
  EXPECT_EQ(edit_locations(edit), (std::vector<Location>{{"file:///a.rs", one}, {"file:///b.rs", two}}));
  EXPECT_TRUE(edit_locations(nullptr).empty());
}

// A thrown exception becomes a JSON-RPC error with code -32603, the standard internal-error code,
// and a fixed message; a normal answer passes through unchanged.
TEST(GuardedAnswer, AFailingHandlerIsAnInternalError) {
  EXPECT_EQ(guarded_answer([] { return json{{"result", 1}}; }), (json{{"result", 1}}));
  json failed = guarded_answer([]() -> json { throw std::out_of_range("bad index"); });
  EXPECT_EQ(failed, (json{{"error", {{"code", -32603}, {"message", "vantrel-ls request handler panicked"}}}}));
}

// The number 1 and the string "1" give different keys, while id_text writes a string as it is and
// a number in decimal.
TEST(RequestIds, KindAndValueBothCount) {
  EXPECT_NE(id_key(1), id_key("1"));
  EXPECT_EQ(id_text("vantrel:init"), "vantrel:init");
  EXPECT_EQ(id_text(12), "12");
}

}  // namespace
}  // namespace vantrel::ls
