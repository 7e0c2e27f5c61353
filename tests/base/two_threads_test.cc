// Running two tasks at once: both run, on two threads, and a failure on
// either side reaches the caller only after both have finished.
#include "base/two_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace vantrel::base {
namespace {

TEST(TwoThreads, RunsBothSidesAtOnce) {
  std::thread::id first_thread, second_thread;
  // Each side waits for the other to start, so running them in turn would hang.
  std::atomic<int> started{0};
  auto meet = [&] {
    started.fetch_add(1);
    while (started.load() < 2) std::this_thread::yield();
  };
  run_on_two_threads(
      [&] {
        first_thread = std::this_thread::get_id();
        meet();
      },
      [&] {
        second_thread = std::this_thread::get_id();
        meet();
      });
  EXPECT_EQ(first_thread, std::this_thread::get_id());
  EXPECT_NE(second_thread, first_thread);
}

TEST(TwoThreads, AFailureIsRethrownAfterBothSidesFinish) {
  struct Case {
    bool first_fails, second_fails;
    const char* expected;
  };
  for (const Case& c : {Case{true, false, "first"}, Case{false, true, "second"}, Case{true, true, "first"}}) {
    std::atomic<bool> first_done{false}, second_done{false};
    try {
      run_on_two_threads(
          [&] {
            first_done = true;
            if (c.first_fails) throw std::runtime_error("first");
          },
          [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            second_done = true;
            if (c.second_fails) throw std::runtime_error("second");
          });
      ADD_FAILURE() << "no exception for case " << c.expected;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.expected);
    }
    EXPECT_TRUE(first_done.load());
    EXPECT_TRUE(second_done.load());
  }
}

}  // namespace
}  // namespace vantrel::base
