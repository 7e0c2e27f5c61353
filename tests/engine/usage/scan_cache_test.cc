// Rescanning through a cache gives exactly what a fresh scan gives, while
// scanning only the files whose text changed, or every file once the
// generated names changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/usage/scan_cache.h"
#include "engine/usage/scanner.h"
#include "engine/usage/usage_fixture.h"

namespace vantrel::engine::usage {
namespace {

using testing::acme_contract;

// Both sources mention generated names, so every step yields refs and a wrong cached result would
// show up as a mismatch against the fresh scan.
const std::string kUses = "import { getUser, createOrder } from \"@acme/api/endpoints/users\";\ngetUser(1);\n";
const std::string kOrders = "import * as api from \"@acme/api\";\napi.orders.createOrder({});\n";

TEST(ScanCache, RescansOnlyWhatChangedAndMatchesAFreshScan) {
  model::Contract renamed = acme_contract();
  // Changing the TypeScript name of the first endpoint changes a name the app can import, and the
  // steps expect this to rescan every file given.
  renamed.endpoints[0].ts_name = "fetchUser";
  // A change that renames nothing the app can import.
  model::Contract redocumented = acme_contract();
  // Only the docs differ, so the steps expect the cache to keep its results; the test treats docs
  // as outside the names that decide a rescan.
  redocumented.endpoints[0].docs = "Fetches one user.";
  struct Step {
    const char* what;
    model::Contract contract;
    std::vector<SourceText> files;
    size_t scanned;
  };
  // Each step's count is measured against what the previous step left in the same cache: "one file
  // edited" scans 1 because only a.ts's text differs. "back to the first contract" scans 2, so the
  // cache keeps no results from the older contract. "a file back" scans 1, because the step with
  // no files left nothing to reuse.
  const std::vector<Step> steps = {
      {"first scan", acme_contract(), {{"a.ts", kUses}, {"b.ts", kOrders}, {"c.ts", ""}}, 3},
      {"nothing changed", acme_contract(), {{"a.ts", kUses}, {"b.ts", kOrders}, {"c.ts", ""}}, 0},
      {"one file edited", acme_contract(), {{"a.ts", kUses + "getUser(2);\n"}, {"b.ts", kOrders}, {"c.ts", ""}}, 1},
      {"a file added, one removed, order changed", acme_contract(),
       {{"d.ts", kUses}, {"b.ts", kOrders}, {"a.ts", kUses + "getUser(2);\n"}}, 1},
      {"a path given twice", acme_contract(), {{"b.ts", kOrders}, {"b.ts", kOrders}}, 1},
      {"the contract changed", renamed, {{"b.ts", kOrders}, {"a.ts", kUses}}, 2},
      {"back to the first contract", acme_contract(), {{"b.ts", kOrders}, {"a.ts", kUses}}, 2},
      {"the contract changed but no name", redocumented, {{"b.ts", kOrders}, {"a.ts", kUses}}, 0},
      {"every file gone", redocumented, {}, 0},
      {"a file back", redocumented, {{"a.ts", kUses}}, 1},
  };
  ScanCache cache;
  for (const Step& step : steps) {
    // The same cache object carries over from step to step, so the order of the steps is part of
    // what is tested.
    const UsageIndex cached = scan_files_cached(step.contract, step.files, cache);
    // A fresh scan of the same inputs is the reference, so the cache may change neither the refs
    // nor their order.
    EXPECT_EQ(cached.refs(), scan_files(step.contract, step.files).refs()) << step.what;
    // scanned_last reports only the most recent call, so each step checks its own count.
    EXPECT_EQ(cache.scanned_last(), step.scanned) << step.what;
  }
}

}  // namespace
}  // namespace vantrel::engine::usage
