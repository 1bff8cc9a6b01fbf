// The whole application, started as the executable starts it, on its own
// UI thread under a virtual clock and a fresh device root. The test thread
// drives it from outside: it moves the clock, presses keys and posts the
// quit message, and looks at the windows.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "app/client_app.h"
#include "app/main_dlg.h"
#include "core/clock.h"
#include "core/input.h"
#include "res/resource_ids.h"
#include "store/settings_store.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/message_box.h"
#include "ui/message_box_dlg.h"

namespace {

using dialog_test::FindVisible;

// Threads of this process right now.
std::size_t ThreadCount() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Waits (in real time, bounded) until the application's thread has caught
// up with what the test did; never waits for virtual time.
template <class Condition>
bool Eventually(Condition condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < limit) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return condition();
}

class AppStartupTest : public dialog_test::DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    clock_ = std::make_unique<core::ScopedVirtualClock>();
    baselineThreads_ = ThreadCount();
  }

  void Advance(std::uint64_t ms) { (*clock_)->Advance(ms); }

  // A dialog over the main dialog other than the given one.
  bool ScreenOpenOverMain(CWnd* except) {
    for (HWND hwnd : core::AllWindows()) {
      if (hwnd == mainHwnd_ || !::IsWindowVisible(hwnd)) continue;
      if (::GetAncestor(hwnd, GA_ROOTOWNER) != mainHwnd_) continue;
      CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
      if (wnd && wnd != except && dynamic_cast<CDialog*>(wnd)) return true;
    }
    return false;
  }

  // Runs the application on its own thread until the main dialog shows.
  void StartApp() {
    run_ = std::async(std::launch::async, [] {
      CClientApp app;
      return AfxWinMain();
    });
    ASSERT_TRUE(Eventually([] {
      CMainDlg* main = GetMainDlg();
      return main && main->GetSafeHwnd() && ::IsWindowVisible(main->GetSafeHwnd());
    }));
    mainHwnd_ = GetMainDlg()->GetSafeHwnd();
  }

  // True when the application ended by itself within the bound.
  bool AppEnded() {
    return run_.valid() && run_.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  }

  CPopupMsgDlg* OnlyBox() {
    auto boxes = FindVisible<CPopupMsgDlg>();
    return boxes.size() == 1 ? boxes.front() : nullptr;
  }

  void TearDown() override {
    if (run_.valid()) {
      ::PostMessage(mainHwnd_, WM_QUIT, 0, 0);
      EXPECT_TRUE(AppEnded());
    }
    clock_.reset();
    DialogFixture::TearDown();
  }

  std::unique_ptr<core::ScopedVirtualClock> clock_;
  std::future<int> run_;
  HWND mainHwnd_ = nullptr;
  std::size_t baselineThreads_ = 0;
};

TEST_F(AppStartupTest, FirstRunShowsTheSplashForTwoSecondsThenTheFirstRunMessage) {
  StartApp();
  EXPECT_TRUE(GetMainDlg()->IsShowingSplash());
  EXPECT_TRUE(GetMainDlg()->m_transport.IsRunning());

  Advance(CMainDlg::kSplashMs - 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(FindVisible<CPopupMsgDlg>().empty());
  EXPECT_TRUE(GetMainDlg()->IsShowingSplash());

  Advance(1);
  ASSERT_TRUE(Eventually([&] { return OnlyBox() != nullptr; }));
  CPopupMsgDlg* box = OnlyBox();
  EXPECT_EQ(box->GetTitle(), u"zintu");
  EXPECT_EQ(box->GetText(), res::LoadStringResource(IDS_FIRST_RUN));
  EXPECT_EQ(box->GetStyle(), MESSAGE_BOX_FULL);
  EXPECT_EQ(box->GetMenuId(), IDR_MENU_EXIT_CONTINUE);
  EXPECT_FALSE(GetMainDlg()->IsShowingSplash());
  EXPECT_EQ(GetMainDlg()->m_firstRun, 1);
  EXPECT_EQ(ReadPasswordSetting(), 1);
  EXPECT_EQ(ReadSoundSetting(), 1);
  EXPECT_EQ(ReadEmoticonsSetting(), 1);

  // A posted quit ends every loop; the transport's threads are joined.
  ::PostMessage(mainHwnd_, WM_QUIT, 0, 0);
  ASSERT_TRUE(AppEnded());
  EXPECT_EQ(run_.get(), 0);
  EXPECT_EQ(GetMainDlg(), nullptr);
  EXPECT_TRUE(Eventually([&] { return ThreadCount() == baselineThreads_; }))
      << ThreadCount() << " threads, " << baselineThreads_ << " before";
}

TEST_F(AppStartupTest, ExitOnTheFirstRunMessageEndsTheApplication) {
  StartApp();
  Advance(CMainDlg::kSplashMs);
  ASSERT_TRUE(Eventually([&] { return OnlyBox() != nullptr; }));
  core::InjectKeyPress(VK_TSOFT1);  // Exit
  ASSERT_TRUE(AppEnded());
  EXPECT_EQ(run_.get(), 0);
}

TEST_F(AppStartupTest, ContinueThenLeavingTheConnectionSetupEndsTheApplication) {
  StartApp();
  Advance(CMainDlg::kSplashMs);
  ASSERT_TRUE(Eventually([&] { return OnlyBox() != nullptr; }));
  CPopupMsgDlg* firstRun = OnlyBox();
  core::InjectKeyPress(VK_TSOFT2);  // Continue
  // The connection setup opens over the first-run message.
  ASSERT_TRUE(Eventually([&] { return ScreenOpenOverMain(firstRun); }));
  core::InjectKeyPress(VK_TBACK);
  ASSERT_TRUE(AppEnded());
}

TEST_F(AppStartupTest, AfterASuccessfulLoginTheLoginPathRunsInstead) {
  ASSERT_EQ(WriteLoginSuccessRecord(1), 0);
  StartApp();
  Advance(CMainDlg::kSplashMs);
  // Some screen other than the first-run message opens over the main dialog.
  ASSERT_TRUE(Eventually([&] { return ScreenOpenOverMain(nullptr); }));
  EXPECT_EQ(GetMainDlg()->m_firstRun, 0);
  for (CPopupMsgDlg* box : FindVisible<CPopupMsgDlg>()) {
    EXPECT_NE(box->GetText(), res::LoadStringResource(IDS_FIRST_RUN));
  }
  ::PostMessage(mainHwnd_, WM_QUIT, 0, 0);
  ASSERT_TRUE(AppEnded());
  EXPECT_TRUE(Eventually([&] { return ThreadCount() == baselineThreads_; }));
}

}  // namespace
