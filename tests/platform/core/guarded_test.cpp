#include "core/guarded.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

namespace {

TEST(GuardedTest, AccessesFromManyThreadsDoNotInterleave) {
  // Each step reads, then writes: without the lock, two threads that read
  // the same count lose an increment.
  Guarded<std::vector<int>> counts(2, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&counts] {
      for (int i = 0; i < 1000; ++i) {
        {
          auto c = counts.Lock();
          const int seen = (*c)[0];
          (*c)[0] = seen + 1;
        }
        counts.With([](std::vector<int>& c) { c[1] = c[1] + 1; });
      }
    });
  }
  for (auto& t : threads) t.join();
  const Guarded<std::vector<int>>& read = counts;
  EXPECT_EQ((*read.Lock())[0], 4000);
  EXPECT_EQ(read.With([](const std::vector<int>& c) { return c[1]; }), 4000);
}

TEST(GuardedTest, AWaitReleasesTheLockUntilTheValueIsReady) {
  Guarded<int> value(0);
  std::condition_variable changed;
  auto access = value.Lock();
  // The setter can only take the lock while the wait below has released it.
  std::thread setter([&] {
    auto v = value.Lock();
    *v = 7;
    changed.notify_all();
  });
  access.Wait(changed, [](const int& v) { return v == 7; });
  EXPECT_EQ(*access, 7);  // and it is held again here
  setter.join();
}

TEST(GuardedTest, ATimedWaitSaysWhetherTheValueBecameReady) {
  Guarded<int> value(1);
  std::condition_variable changed;
  auto access = value.Lock();
  // The predicate is looked at before any sleep, so neither case waits.
  EXPECT_TRUE(access.WaitFor(changed, std::chrono::milliseconds(0), [](const int& v) { return v == 1; }));
  EXPECT_FALSE(access.WaitFor(changed, std::chrono::milliseconds(0), [](const int& v) { return v == 2; }));
  *access = 2;  // still held after a wait that ran out
  EXPECT_EQ(*access, 2);
}

}  // namespace
