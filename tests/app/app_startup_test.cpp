// The whole application, started as the executable starts it (the
// application object and AfxWinMain), on the test thread under a virtual
// clock and a fresh device root. A script drives it from the UI thread's own
// idle moments: it moves the clock, presses keys and looks at the windows.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/client_app.h"
#include "app/main_dlg.h"
#include "core/clock.h"
#include "res/resource_ids.h"
#include "store/settings_store.h"
#include "support/screen_steps.h"
#include "support/script_driver.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/message_box.h"
#include "ui/message_box_dlg.h"

namespace {

using dialog_test::FindVisible;
using namespace test_support;

// Threads of this process right now.
std::size_t ThreadCount() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// A joined thread can still be listed for a moment while the system
// releases it: looked at again, briefly, before it counts as left over.
bool BackToThreads(std::size_t baseline) {
  for (int i = 0; i < 1000 && ThreadCount() != baseline; ++i) std::this_thread::yield();
  return ThreadCount() == baseline;
}

CPopupMsgDlg* OnlyBox() {
  auto boxes = FindVisible<CPopupMsgDlg>();
  return boxes.size() == 1 ? boxes.front() : nullptr;
}

bool MainShown() {
  CMainDlg* main = GetMainDlg();
  return main && main->GetSafeHwnd() && ::IsWindowVisible(main->GetSafeHwnd());
}

// A dialog over the main dialog other than the given one.
bool ScreenOpenOverMain(CWnd* except) {
  CMainDlg* main = GetMainDlg();
  if (!main) return false;
  const HWND mainHwnd = main->GetSafeHwnd();
  for (HWND hwnd : core::AllWindows()) {
    if (hwnd == mainHwnd || !::IsWindowVisible(hwnd)) continue;
    if (::GetAncestor(hwnd, GA_ROOTOWNER) != mainHwnd) continue;
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (wnd && wnd != except && dynamic_cast<CDialog*>(wnd)) return true;
  }
  return false;
}

// The last step of a run that the application must end by itself: it never
// becomes ready, so only the application's own exit gets past it.
Step EndsByItself() {
  return {"the application ends by itself", [] { return false; }, nullptr};
}

class AppStartupTest : public dialog_test::DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    clock.emplace();
    // A sanitizer may start a helper thread of its own when the process
    // first makes a thread; make one first, so the baseline counts it.
    std::thread([] {}).join();
    baselineThreads = ThreadCount();
  }

  // Runs the application as the executable does until it ends; the driver
  // ends it when the steps are done (or their budget ran out).
  int Run(std::vector<Step> steps) {
    driver = std::make_unique<ScriptDriver>(std::move(steps));
    int code = -1;
    {
      CClientApp app;
      code = AfxWinMain();
    }
    return code;
  }

  std::optional<core::ScopedVirtualClock> clock;
  std::unique_ptr<ScriptDriver> driver;
  std::size_t baselineThreads = 0;
};

TEST_F(AppStartupTest, FirstRunShowsTheSplashForTwoSecondsThenTheFirstRunMessage) {
  const int code = Run({
      Expect(
          "the main dialog", [] { return MainShown(); },
          [this] {
            EXPECT_TRUE(GetMainDlg()->IsShowingSplash());
            EXPECT_TRUE(GetMainDlg()->Session().Transport().IsRunning());
            (*clock)->Advance(CMainDlg::kSplashMs - 1);
          }),
      // The UI thread has handled whatever was due by its next idle moment.
      Expect("a moment short of the splash's end", nullptr,
             [this] {
               EXPECT_TRUE(FindVisible<CPopupMsgDlg>().empty());
               EXPECT_TRUE(GetMainDlg()->IsShowingSplash());
               (*clock)->Advance(1);
             }),
      Expect(
          "the first-run message", [] { return OnlyBox() != nullptr; },
          [] {
            CPopupMsgDlg* box = OnlyBox();
            EXPECT_EQ(box->GetTitle(), u"zintu");
            EXPECT_EQ(box->GetText(), res::LoadStringResource(IDS_FIRST_RUN));
            EXPECT_EQ(box->GetStyle(), MESSAGE_BOX_FULL);
            EXPECT_EQ(box->GetMenuId(), IDR_MENU_EXIT_CONTINUE);
            EXPECT_FALSE(GetMainDlg()->IsShowingSplash());
            EXPECT_TRUE(GetMainDlg()->Session().FirstRun());
            EXPECT_EQ(ReadPasswordSetting(), 1);
            EXPECT_EQ(ReadSoundSetting(), 1);
            EXPECT_EQ(ReadEmoticonsSetting(), 1);
          }),
  });
  // The driver's quit ended every loop; the transport's threads are joined.
  EXPECT_TRUE(driver->Finished()) << driver->Failure();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(GetMainDlg(), nullptr);
  EXPECT_TRUE(BackToThreads(baselineThreads)) << ThreadCount() << " threads, " << baselineThreads << " before";
}

TEST_F(AppStartupTest, ExitOnTheFirstRunMessageEndsTheApplication) {
  const int code = Run({
      Expect(
          "the main dialog", [] { return MainShown(); }, [this] { (*clock)->Advance(CMainDlg::kSplashMs); }),
      Expect(
          "the first-run message", [] { return OnlyBox() != nullptr; }, [] { Press(VK_TSOFT1); }),  // Exit
      EndsByItself(),
  });
  EXPECT_FALSE(driver->QuitPosted()) << driver->Failure();
  EXPECT_EQ(code, 0);
}

TEST_F(AppStartupTest, ContinueThenLeavingTheConnectionSetupEndsTheApplication) {
  CPopupMsgDlg* firstRun = nullptr;
  Run({
      Expect(
          "the main dialog", [] { return MainShown(); }, [this] { (*clock)->Advance(CMainDlg::kSplashMs); }),
      Expect(
          "the first-run message", [] { return OnlyBox() != nullptr; },
          [&] {
            firstRun = OnlyBox();
            Press(VK_TSOFT2);  // Continue
          }),
      // The connection setup opens over the first-run message.
      Expect(
          "the connection setup", [&] { return ScreenOpenOverMain(firstRun); }, [] { Press(VK_TBACK); }),
      EndsByItself(),
  });
  EXPECT_FALSE(driver->QuitPosted()) << driver->Failure();
}

TEST_F(AppStartupTest, AfterASuccessfulLoginTheLoginPathRunsInstead) {
  ASSERT_EQ(WriteLoginSuccessRecord(1), 0);
  Run({
      Expect(
          "the main dialog", [] { return MainShown(); }, [this] { (*clock)->Advance(CMainDlg::kSplashMs); }),
      // Some screen other than the first-run message opens over the main dialog.
      Expect(
          "a screen over the main dialog", [] { return ScreenOpenOverMain(nullptr); },
          [] {
            EXPECT_FALSE(GetMainDlg()->Session().FirstRun());
            for (CPopupMsgDlg* box : FindVisible<CPopupMsgDlg>()) {
              EXPECT_NE(box->GetText(), res::LoadStringResource(IDS_FIRST_RUN));
            }
          }),
  });
  EXPECT_TRUE(driver->Finished()) << driver->Failure();
  EXPECT_TRUE(BackToThreads(baselineThreads));
}

}  // namespace
