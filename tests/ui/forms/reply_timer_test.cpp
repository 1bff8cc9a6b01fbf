// The reply timer a screen waits with: it fires once per start, a stop
// before the limit means no WM_TIMER, and the end of the screen stops it
// without the screen saying so: destroying the timer kills the window
// timer, and a window destroyed and made again starts it afresh. A restart
// gives the whole limit again.

#include <gtest/gtest.h>

#include <memory>

#include "afx/afxwin.h"
#include "core/clock.h"
#include "core/platform_reset.h"
#include "ui/reply_timer.h"

namespace {

constexpr UINT_PTR kId = 42;
constexpr UINT kLimitMs = 5000;

// A window that counts the WM_TIMERs its reply timer owns.
class TimedWindow : public CWnd {
 public:
  TimedWindow() { Make(); }
  ~TimedWindow() override {
    if (m_hWnd) DestroyWindow();
  }
  void Make() { CWnd::CreateEx(0, nullptr, u"timed", WS_POPUP, 0, 0, 10, 10, nullptr, 0); }
  ReplyTimer* timer = nullptr;
  int fired = 0;
  int foreign = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_TIMER) {
      if (timer && timer->IsThis(wParam)) {
        ++fired;
        timer->Stop();
      } else {
        ++foreign;
      }
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class ReplyTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetPlatformForTests();
    clock_ = std::make_unique<core::ScopedVirtualClock>();
  }
  void TearDown() override {
    core::ResetPlatformForTests();
    clock_.reset();
  }
  // Lets `ms` of virtual time pass and handles what came due.
  void Pass(UINT ms) {
    static_cast<core::VirtualClock*>(core::CurrentClock().get())->Advance(ms);
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
  }

  std::unique_ptr<core::ScopedVirtualClock> clock_;
};

TEST_F(ReplyTimerTest, FiresOncePerStartAndNotAfterAStop) {
  TimedWindow window;
  ReplyTimer timer(window, kId, kLimitMs);
  window.timer = &timer;

  timer.Start();
  timer.Start();  // already running: the limit is not pushed back
  Pass(kLimitMs - 1);
  EXPECT_EQ(window.fired, 0);
  Pass(1);
  EXPECT_EQ(window.fired, 1);
  EXPECT_FALSE(timer.IsRunning());

  timer.Start();
  Pass(kLimitMs / 2);
  timer.Stop();
  Pass(kLimitMs * 2);
  EXPECT_EQ(window.fired, 1);
  EXPECT_EQ(window.foreign, 0);
}

TEST_F(ReplyTimerTest, ARestartGivesTheFullLimitAgain) {
  TimedWindow window;
  ReplyTimer timer(window, kId, kLimitMs);
  window.timer = &timer;

  timer.Restart();  // not running yet: starts it
  Pass(kLimitMs - 10);
  timer.Restart();
  Pass(kLimitMs - 1);
  EXPECT_EQ(window.fired, 0) << "a restart kept the old deadline";
  Pass(1);
  EXPECT_EQ(window.fired, 1);
  EXPECT_EQ(window.foreign, 0);
}

TEST_F(ReplyTimerTest, DestroyingTheTimerStopsIt) {
  TimedWindow window;
  {
    ReplyTimer timer(window, kId, kLimitMs);
    timer.Start();
    ASSERT_TRUE(timer.IsRunning());
  }
  Pass(kLimitMs * 2);
  EXPECT_EQ(window.foreign, 0) << "the window timer outlived its ReplyTimer";
}

TEST_F(ReplyTimerTest, AWindowMadeAgainStartsTheTimerAfresh) {
  TimedWindow window;
  ReplyTimer timer(window, kId, kLimitMs);
  window.timer = &timer;
  timer.Start();
  window.DestroyWindow();
  EXPECT_FALSE(timer.IsRunning());
  timer.Stop();  // harmless without a window

  window.Make();
  timer.Start();
  EXPECT_TRUE(timer.IsRunning());
  Pass(kLimitMs);
  EXPECT_EQ(window.fired, 1);
}

TEST_F(ReplyTimerTest, DoesNotStartWithoutAWindow) {
  TimedWindow window;
  window.DestroyWindow();
  ReplyTimer timer(window, kId, kLimitMs);
  timer.Start();
  EXPECT_FALSE(timer.IsRunning());
}

}  // namespace
