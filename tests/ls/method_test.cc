// The method table: each method once, the capabilities it announces with
// and without rust-analyzer, and the own places that stand in for
// rust-analyzer's error.
#include "ls/features/method.h"

#include <gtest/gtest.h>

#include <set>

namespace vantrel::ls {
namespace {

TEST(MethodTable, EachMethodOnceAndFoundByName) {
  std::set<std::string_view> names;
  for (const Method* method : methods()) {
    EXPECT_TRUE(names.insert(method->name).second) << method->name;
    EXPECT_EQ(find_method(method->name), method);
    EXPECT_NE(method->degraded, nullptr) << method->name;
  }
  EXPECT_EQ(find_method("textDocument/completion"), nullptr);
}

TEST(MethodTable, CapabilitiesAreAddedWhereMissing) {
  const json all = with_method_capabilities(json{{"hoverProvider", false}});
  // What is there stays; the rest of the table is announced.
  EXPECT_EQ(all, (json{{"hoverProvider", false},
                       {"definitionProvider", true},
                       {"referencesProvider", true},
                       {"renameProvider", {{"prepareProvider", true}}}}));
  // Beside rust-analyzer, only what the server answers when it cannot.
  EXPECT_EQ(with_method_capabilities(json::object(), /*standing_alone=*/true),
            (json{{"definitionProvider", true}, {"referencesProvider", true}}));
}

TEST(MethodTable, OwnLocationsJoinAnAnswerOrStandInForAnError) {
  const std::vector<Location> own = {Location{"file:///a.ts", Range{{1, 2}, {1, 5}}}};
  const json answered = {{"jsonrpc", "2.0"}, {"id", 4}, {"result", nullptr}};
  EXPECT_EQ(with_own_locations(answered, own)["result"], json(own));
  const json failed = {{"jsonrpc", "2.0"}, {"id", 4}, {"error", {{"code", -32601}, {"message", "no"}}}};
  EXPECT_EQ(with_own_locations(failed, own), (json{{"jsonrpc", "2.0"}, {"id", 4}, {"result", json(own)}}));
  EXPECT_EQ(with_own_locations(failed, {}), failed);
}

}  // namespace
}  // namespace vantrel::ls
