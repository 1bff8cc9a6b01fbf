// The shutdown deadline in virtual time, and the signals' effect on the UI
// thread, without any real signal.

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "app/shutdown_watch.h"
#include "core/clock.h"
#include "core/message.h"
#include "core/platform_reset.h"
#include "core/sync.h"

namespace {

// The deadline's thread acts on its own: waits (bounded, in real time) for
// what it does.
bool Eventually(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class ShutdownWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetPlatformForTests();
    clock.emplace();
  }
  void TearDown() override {
    clock.reset();
    core::ResetPlatformForTests();
  }

  ShutdownWatch::EndProcess Recorder() {
    return [this](int code) {
      endedWith = code;
      ++ends;
    };
  }
  // Whether the UI thread has been asked to quit, and with which code.
  bool QuitPosted(WPARAM* code) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        *code = msg.wParam;
        return true;
      }
    }
    return false;
  }

  std::optional<core::ScopedVirtualClock> clock;
  std::atomic<int> endedWith{-1};
  std::atomic<int> ends{0};
};

TEST_F(ShutdownWatchTest, AnEndingThatTakesTooLongIsCutAtTheDeadline) {
  ShutdownWatch watch(GetCurrentThreadId(), false, 3000, Recorder());
  (*clock)->Advance(60000);  // nothing is ending yet: no deadline runs
  watch.Ending(1);
  ASSERT_TRUE((*clock)->AwaitTimedWaiters(1));
  ASSERT_TRUE((*clock)->AdvanceShortOfDeadlines(2999));
  EXPECT_EQ(ends, 0);
  (*clock)->Advance(1);
  ASSERT_TRUE(Eventually([&] { return ends == 1; }));
  EXPECT_EQ(endedWith, 1);
}

TEST_F(ShutdownWatchTest, FirstSignalQuitsTheUiAndASecondEndsAtOnce) {
  ShutdownWatch watch(GetCurrentThreadId(), false, 3000, Recorder());
  watch.OnSignal(SIGTERM);
  WPARAM code = 99;
  ASSERT_TRUE(QuitPosted(&code));
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(ends, 0);
  // The UI's own ending does not move the deadline the signal started.
  ASSERT_TRUE((*clock)->AwaitTimedWaiters(1));
  ASSERT_TRUE((*clock)->AdvanceShortOfDeadlines(2000));
  watch.Ending(0);
  ASSERT_TRUE((*clock)->AdvanceShortOfDeadlines(999));
  EXPECT_EQ(ends, 0);
  (*clock)->Advance(1);
  ASSERT_TRUE(Eventually([&] { return ends == 1; }));
  EXPECT_EQ(endedWith, 0);

  ShutdownWatch again(GetCurrentThreadId(), false, 3000, Recorder());
  again.OnSignal(SIGTERM);
  again.OnSignal(SIGTERM);
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(endedWith, 128 + SIGTERM);
}

}  // namespace
