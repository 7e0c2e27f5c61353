// The per-file range lookup behind every cursor question: which ranges
// contain an offset, found without looking at the whole file's list.
#include <gtest/gtest.h>

#include "ls/package_index.h"

#include <string>
#include <vector>

namespace vantrel::ls {
namespace {

TEST(SpanIndex, FindsEveryContainingRangeInItemOrder) {
  SpanIndex index;
  // Nested, disjoint and long ranges mixed, added out of start order.
  index.add("a.ts", 50, 60, 0);
  index.add("a.ts", 0, 100, 1);
  index.add("a.ts", 10, 20, 2);
  index.add("a.ts", 12, 14, 3);
  index.add("a.ts", 30, 40, 4);
  index.add("b.ts", 10, 20, 5);
  index.finish();
  struct Case {
    const char* file;
    uint32_t offset;
    std::vector<uint32_t> items;
  };
  const Case cases[] = {
      {"a.ts", 0, {1}},           {"a.ts", 12, {1, 2, 3}},  {"a.ts", 14, {1, 2, 3}},  // both ends inclusive
      {"a.ts", 15, {1, 2}},       {"a.ts", 20, {1, 2}},     {"a.ts", 25, {1}},
      {"a.ts", 55, {0, 1}},       {"a.ts", 100, {1}},       {"a.ts", 101, {}},
      {"b.ts", 12, {5}},          {"b.ts", 9, {}},          {"c.ts", 12, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(index.containing(c.file, c.offset), c.items) << c.file << " @" << c.offset;
}

TEST(IdIndex, KeepsTheOrderAdded) {
  IdIndex index;
  index.add("type:1", 4);
  index.add("type:2", 1);
  index.add("type:1", 2);
  index.finish();
  auto found = index.find("type:1");
  EXPECT_EQ(std::vector<uint32_t>(found.begin(), found.end()), (std::vector<uint32_t>{4, 2}));
  EXPECT_TRUE(index.find("type:3").empty());
}

TEST(IdIndex, KeepsEveryIdThroughGrowth) {
  EXPECT_TRUE(IdIndex().find("type:1").empty());
  // Enough ids to grow the table several times, each added twice, apart.
  std::vector<std::string> ids;
  for (int i = 0; i < 1000; ++i) ids.push_back("crate::m::T" + std::to_string(i));
  ids.push_back("");
  IdIndex index;
  for (uint32_t i = 0; i < ids.size(); ++i) index.add(ids[i], i);
  for (uint32_t i = 0; i < ids.size(); ++i) index.add(ids[i], i + 5000);
  index.finish();
  for (uint32_t i = 0; i < ids.size(); ++i) {
    auto found = index.find(ids[i]);
    ASSERT_EQ(std::vector<uint32_t>(found.begin(), found.end()), (std::vector<uint32_t>{i, i + 5000})) << ids[i];
  }
  EXPECT_TRUE(index.find("crate::m::T1000").empty());
}

}  // namespace
}  // namespace vantrel::ls
