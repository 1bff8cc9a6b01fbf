#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/clock.h"
#include "core/event_source.h"
#include "core/sync.h"
#include "core/thread_state.h"
#include "window_test_support.h"

namespace {

// What a display backend does: its own sticky wake, a count of idle calls.
class FakeSource : public core::EventSource {
 public:
  void Wait(std::uint64_t deadline) override {
    std::unique_lock lock(mutex_);
    ++waits;
    DWORD timeout = core::RealTimeoutUntil(deadline);
    if (timeout == INFINITE) {
      cv_.wait(lock, [&] { return woken_; });
    } else {
      cv_.wait_for(lock, std::chrono::milliseconds(timeout), [&] { return woken_; });
    }
    woken_ = false;
  }
  void Wake() override {
    std::lock_guard lock(mutex_);
    woken_ = true;
    cv_.notify_all();
  }
  void OnIdle() override { ++idles; }

  std::atomic<int> waits{0};
  std::atomic<int> idles{0};

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
};

class EventSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { core::ResetPlatformForTests(); }
  void TearDown() override { core::ResetPlatformForTests(); }
};

TEST_F(EventSourceTest, LoopWaitsOnTheInstalledSourceAndCallsOnIdleAfterPaints) {
  core::ScopedVirtualClock clock;
  FakeSource source;
  core::SetThreadEventSource(&source);
  test::Recorder rec;
  std::vector<std::string> order;
  rec.on = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg == WM_PAINT) {
      core::TakeUpdateRect(h, nullptr, nullptr);
      order.push_back("paint idles=" + std::to_string(source.idles.load()));
    }
    if (msg == WM_USER) order.push_back("posted");
    return false;
  };
  HWND hwnd = test::MakeWindow(&rec, WS_VISIBLE, {0, 0, 10, 10});
  int idles_before = source.idles;
  core::Thread poster([&] {
    // Posted while the loop waits on the source: the source's Wake ends it.
    while (source.waits == 0) Sleep(0);
    PostMessage(hwnd, WM_USER, 0, 0);
  });
  ASSERT_TRUE(core::PumpMessage());  // the first paint, before any idle
  ASSERT_TRUE(core::PumpMessage());  // waits on the source, then the posted message
  poster.Join();
  EXPECT_EQ(order, (std::vector<std::string>{"paint idles=" + std::to_string(idles_before), "posted"}));
  EXPECT_GE(source.idles, idles_before + 1);
  // A timer deadline reaches the source as a clock deadline; Advance wakes it.
  SetTimer(hwnd, 1, 1000, nullptr);
  core::Thread driver([&] {
    ASSERT_TRUE(clock->AwaitTimedWaiters(1));
    clock.Advance(1000);
  });
  ASSERT_TRUE(core::PumpMessage());
  driver.Join();
  EXPECT_EQ(rec.Count(WM_TIMER), 1);
  core::SetThreadEventSource(nullptr);
}

// A display's wake may block or fail in its own library (an X flush to a
// display that went away). It runs after the poster let go of the target
// thread's state, so that thread's clean-up can never wait for it.
class ProbingSource : public core::EventSource {
 public:
  explicit ProbingSource(std::shared_ptr<core::detail::ThreadState> target) : target_(std::move(target)) {}
  void Wait(std::uint64_t) override {}
  void Wake() override {
    // Another thread tries the target's state lock while the wake runs.
    bool free = false;
    std::thread probe([&] {
      if (target_->mutex.try_lock()) {
        free = true;
        target_->mutex.unlock();
      }
    });
    probe.join();
    ++wakes;
    if (!free) ++wakesUnderLock;
  }
  std::atomic<int> wakes{0};
  std::atomic<int> wakesUnderLock{0};

 private:
  std::shared_ptr<core::detail::ThreadState> target_;
};

TEST_F(EventSourceTest, SourceIsWokenWithoutTheThreadStateLockHeld) {
  ProbingSource source(core::detail::Current());
  core::SetThreadEventSource(&source);
  const int before = source.wakes;
  const DWORD self = GetCurrentThreadId();
  core::Thread poster([&] {
    PostThreadMessage(self, WM_USER, 0, 0);
    core::WakeThread(self);
  });
  poster.Join();
  EXPECT_GE(source.wakes - before, 2);
  EXPECT_EQ(0, source.wakesUnderLock);
  core::SetThreadEventSource(nullptr);
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

std::atomic<int> g_idleRuns{0};
void CountIdle() { ++g_idleRuns; }

TEST_F(EventSourceTest, IdleHandlersRunWhenTheQueueEmptiesWithOrWithoutASource) {
  core::AddIdleHandler(&CountIdle);
  core::AddIdleHandler(&CountIdle);  // added once only
  test::Recorder rec;
  HWND hwnd = test::MakeWindow(&rec, 0, {0, 0, 10, 10});
  int before = g_idleRuns;
  core::Thread poster([&] {
    // Posted only once the loop has gone idle: the handler ran first.
    while (g_idleRuns == before) Sleep(0);
    PostMessage(hwnd, WM_USER, 0, 0);
  });
  ASSERT_TRUE(core::PumpMessage());
  poster.Join();
  EXPECT_EQ(rec.Count(WM_USER), 1);
  EXPECT_GT(g_idleRuns, before);
}

}  // namespace
