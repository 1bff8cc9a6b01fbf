/*
 * Drives the progress window on a headless display and checks its bar, time-out, keys and place in
 * the open-dialog stack. Modeless tests get their window from OpenModeless, feed in time or keys,
 * then settle the display before they look at the result. Modal tests queue a Script first,
 * because DoModal keeps control until the window closes. Where time matters, the virtual clock is
 * created before the window, and a Recorder as owner collects what the window reports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/main_dlg.h"
#include "core/clock.h"
#include "core/screen.h"
#include "display/headless_display.h"
#include "net/packet_types.h"
#include "res/resource_ids.h"
#include "shell/menu_bar.h"
#include "ui/alert_box.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/message_box.h"
#include "ui/message_box_dlg.h"
#include "ui/notice_box.h"
#include "ui/progress_dlg.h"

namespace {

using dialog_test::Recorder;
using dialog_test::Script;

// The main dialog is a fixture member, so it outlives the windows made in a test body and its
// stack can still be read after they are gone.
class ProgressDlgTest : public dialog_test::DialogFixture {
 protected:
  // A main dialog object (its window is never made) so the progress window
  // has an open-dialog stack to register on.
  CMainDlg main_;
};

// A modeless window over the recorder, created inside the test's own loop.
std::unique_ptr<CProgressDlg> OpenModeless(Recorder* owner) {
  auto progress = std::make_unique<CProgressDlg>(owner);
  // The mode, title and text are set before Create, so the window has them from its first paint.
  progress->SetModeless(1);
  progress->SetTitle(u"Connecting");
  progress->SetText(u"Please wait...");
  // EXPECT rather than ASSERT: the fatal form needs a function that returns void.
  EXPECT_TRUE(progress->Create(IDD_PROGRESS, owner));
  display::Settle();
  return progress;
}

// The step starts at 1 and runs to 11. Ten ticks take it from 1 to 11, the eleventh wraps it to 1
// and flips the phase from 1 to 0, and the twelfth gives 2.
TEST_F(ProgressDlgTest, TheBarHoldsTwelveBlocksAndTheKindsSwapWhenItIsFull) {
  core::ScopedVirtualClock clock;
  Recorder owner;
  auto progress = OpenModeless(&owner);
  RECT placed{};
  progress->GetWindowRect(&placed);
  ASSERT_EQ(placed.right - placed.left, 213);
  EXPECT_EQ(progress->GetBlockCount(), 12);  // (213 - 20) / 16
  EXPECT_EQ(progress->GetStep(), 1);
  EXPECT_EQ(progress->GetPhase(), 1);

  std::vector<int> steps;
  for (int i = 0; i < 12; ++i) {
    clock.Advance(CProgressDlg::kStepMs);
    display::Settle();
    steps.push_back(progress->GetStep());
    // The tenth tick reaches step 11, the last one before the wrap, so the phase must not have
    // changed yet.
    if (i == 9) {
      EXPECT_EQ(progress->GetPhase(), 1);
    }
  }
  EXPECT_EQ(steps, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2}));
  EXPECT_EQ(progress->GetPhase(), 0);

  // The first blocks show bitmap B now (phase 0), starting 10 pixels in.
  const COLORREF a = display::ScreenPixel(placed.left + 10 + 16 * 0 + 6, placed.bottom - 20 + 6);
  // Block 5 is sampled at 10 + 80 + 6 = 96 pixels from the left. At step 2 the new bitmap has not
  // got that far, so its colour must differ from block 0.
  const COLORREF b = display::ScreenPixel(placed.left + 10 + 16 * 5 + 6, placed.bottom - 20 + 6);
  EXPECT_NE(a, b);
  EXPECT_TRUE(owner.received.empty());
}

TEST_F(ProgressDlgTest, BackOnAModelessWindowTellsTheOwnerAndDestroysIt) {
  Recorder owner;
  auto progress = OpenModeless(&owner);
  ASSERT_TRUE(main_.GetDialogStack().Contains(progress.get()));
  EXPECT_EQ(main_.GetDialogStack().Snapshot().back().kind, DIALOG_KIND_PROGRESS);
  // Taken while the window exists, since the check after the key needs the old handle.
  const HWND hwnd = progress->GetSafeHwnd();
  core::InjectKeyPress(VK_TSOFT1);  // "Back"
  display::Settle();
  // Comparing the whole list also proves that the message came exactly once and nothing else was
  // recorded.
  EXPECT_EQ(owner.received, std::vector<UINT>{WM_PROGRESS_CANCELLED});
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_FALSE(main_.GetDialogStack().Contains(progress.get()));
  // The owner still holds the object and deletes it.
  progress.reset();
}

TEST_F(ProgressDlgTest, TheTimeOutClosesTheWindowAsBackWould) {
  core::ScopedVirtualClock clock;
  Recorder owner;
  auto progress = OpenModeless(&owner);
  EXPECT_TRUE(progress->IsTimeoutRunning());
  // Stopping one millisecond short and then adding it pins the exact moment of closing.
  clock.Advance(CProgressDlg::kTimeoutMs - 1);
  display::Settle();
  EXPECT_TRUE(progress->IsWindow());
  EXPECT_TRUE(owner.received.empty());
  clock.Advance(1);
  display::Settle();
  EXPECT_FALSE(progress->IsWindow());
  EXPECT_EQ(owner.received, std::vector<UINT>{WM_PROGRESS_CANCELLED});
  EXPECT_TRUE(main_.GetDialogStack().Empty());
}

TEST_F(ProgressDlgTest, ANewRequestTypeRestartsTheTimeOutFromThatMoment) {
  core::ScopedVirtualClock clock;
  Recorder owner;
  auto progress = OpenModeless(&owner);
  // The new type allows 500000 ms. Counted from the opening, that would end 440000 ms after the
  // change; restarted, it ends at 560000 on this clock, so the check one millisecond earlier tells
  // the two apart.
  clock.Advance(60000);
  display::Settle();
  progress->SetRequestType(PKT_GET_CONTACT_LIST);
  clock.Advance(CProgressDlg::kLongTimeoutMs - 1);  // long past the old 90 s
  display::Settle();
  EXPECT_TRUE(progress->IsWindow());
  clock.Advance(1);
  display::Settle();
  EXPECT_FALSE(progress->IsWindow());
  EXPECT_EQ(owner.received, std::vector<UINT>{WM_PROGRESS_CANCELLED});
}

// The limits are written out as numbers, so a changed constant shows up here. No window is needed
// for the lookup.
TEST_F(ProgressDlgTest, TimeOutsByRequestType) {
  EXPECT_EQ(CProgressDlg::TimeoutFor(PKT_GET_CONTACT_LIST), 500000u);
  EXPECT_EQ(CProgressDlg::TimeoutFor(PKT_VOIP_CALL), 500000u);
  EXPECT_EQ(CProgressDlg::TimeoutFor(PKT_IM_SIGN_IN), 500000u);
  EXPECT_EQ(CProgressDlg::TimeoutFor(0), 90000u);
  EXPECT_EQ(CProgressDlg::TimeoutFor(PKT_LOGIN), 90000u);
}

TEST_F(ProgressDlgTest, ModalWindowEndsWithOkOnBackAndOnTimeOut) {
  core::ScopedVirtualClock clock;
  // Each pass builds a new owner and dialog, so messages from the first way of closing cannot
  // satisfy the second.
  for (bool byTimeout : {false, true}) {
    SCOPED_TRACE(byTimeout);
    Recorder owner;
    CProgressDlg progress(&owner);
    Script script;
    script.Then([&] {
      if (byTimeout) {
        clock.Advance(CProgressDlg::kTimeoutMs);
      } else {
        core::InjectKeyPress(VK_TBACK);  // the Back key takes the Back road
      }
    });
    script.Start();
    // Both ways out give IDOK, so the result alone does not show a cancelled wait; the message to
    // the owner does.
    EXPECT_EQ(progress.DoModal(), IDOK);
    EXPECT_EQ(owner.received, std::vector<UINT>{WM_PROGRESS_CANCELLED});
    EXPECT_TRUE(main_.GetDialogStack().Empty());
  }
}

// 259 characters is the longest title kept. One more empties the field instead of being cut to
// fit.
TEST_F(ProgressDlgTest, TextsThatDoNotFitLeaveTheFieldEmpty) {
  CProgressDlg progress(nullptr);
  progress.SetTitle(std::u16string(259, u'x').c_str());
  EXPECT_EQ(progress.GetTitle().GetLength(), 259);
  progress.SetTitle(std::u16string(260, u'x').c_str());
  EXPECT_TRUE(progress.GetTitle().IsEmpty());
  progress.SetText(std::u16string(300, u'y').c_str());
  EXPECT_TRUE(progress.GetText().IsEmpty());
}

TEST_F(ProgressDlgTest, AWindowTooNarrowForABlockDoesNotAnimate) {
  core::ScopedVirtualClock clock;
  // Set before the window is created, so it is laid out for this width. The block count is then
  // (14 - 20) / 16, which integer division makes 0.
  core::SetScreenSize(16, 320);  // the popup is 14 pixels wide
  Recorder owner;
  auto progress = OpenModeless(&owner);
  EXPECT_EQ(progress->GetBlockCount(), 0);
  clock.Advance(5 * CProgressDlg::kStepMs);
  display::Settle();
  EXPECT_EQ(progress->GetStep(), 1);
  EXPECT_EQ(progress->GetPhase(), 1);
}

TEST_F(ProgressDlgTest, SwitchedSoftKeysLeaveNoWorkingKey) {
  core::ScopedVirtualClock clock;
  Recorder owner;
  auto progress = OpenModeless(&owner);
  progress->SwitchSoftKeys();
  EXPECT_EQ(progress->GetMenuId(), IDR_MENU_NO_SOFT_KEYS);
  core::InjectKeyPress(VK_TSOFT1);
  core::InjectKeyPress(VK_TSOFT2);
  core::InjectKeyPress(VK_TBACK);  // the hardware Back key as well
  display::Settle();
  EXPECT_TRUE(progress->IsWindow());
  EXPECT_TRUE(owner.received.empty());
  // With the keys dead, the time-out is the one way left for this window to close.
  clock.Advance(CProgressDlg::kTimeoutMs);
  display::Settle();
  EXPECT_FALSE(progress->IsWindow());
}

TEST_F(ProgressDlgTest, ASwitchedModalWindowIgnoresTheBackKeyUntilItsTimeOut) {
  core::ScopedVirtualClock clock;
  Recorder owner;
  CProgressDlg progress(&owner);
  // Starts false, so the test also fails if the second script step never runs.
  bool openAfterBack = false;
  Script script;
  script.Then([&] {
    progress.SwitchSoftKeys();
    core::InjectKeyPress(VK_TBACK);
  });
  script.Then([&] {
    // Back was injected in the step before, so the loop has had its chance to handle it. The
    // result is stored here because it can only be seen while DoModal is still running.
    openAfterBack = progress.IsWindow() && owner.received.empty();
    clock.Advance(CProgressDlg::kTimeoutMs);
  });
  script.Start();
  EXPECT_EQ(progress.DoModal(), IDOK);
  EXPECT_TRUE(openAfterBack);
  EXPECT_EQ(owner.received, std::vector<UINT>{WM_PROGRESS_CANCELLED});
}

// A box opened over a screen that waits stays on top of the progress window
// while the bar animates, and the keys reach the box, not the wait.
TEST_F(ProgressDlgTest, ABoxOverTheWaitStaysOnTopAndTakesBackAndEnter) {
  enum class Box { kMessage, kAlert, kNotice };
  struct Case {
    const char* name;
    Box box;
    UINT key;
  };
  const Case cases[] = {
      {"message box, Back", Box::kMessage, VK_TBACK}, {"message box, Enter", Box::kMessage, VK_RETURN},
      {"alert, Back", Box::kAlert, VK_TBACK},         {"alert, Enter", Box::kAlert, VK_RETURN},
      {"notice, Back", Box::kNotice, VK_TBACK},       {"notice, Enter", Box::kNotice, VK_RETURN},
  };
  constexpr COLORREF kRedBand = RGB(255, 153, 153);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core::ScopedVirtualClock clock;
    Recorder owner;
    auto progress = OpenModeless(&owner);
    RECT placed{};
    progress->GetWindowRect(&placed);
    // Counts visible windows of all three box classes, so one check serves every case.
    auto openBoxes = [] {
      return dialog_test::FindVisible<CPopupMsgDlg>().size() + dialog_test::FindVisible<CAlertMsgDlg>().size() +
             dialog_test::FindVisible<CImSessionDlg>().size();
    };
    // The script fills these in while the box is open; they are checked once the box call has
    // returned.
    HWND boxWindow = nullptr;
    HWND activeAfterSteps = nullptr;
    COLORREF band = 0;
    bool leftOpen = false;
    Script script;
    script.Then([&] {
      boxWindow = ::GetActiveWindow();
      // The bar steps (and repaints) a few times under the box.
      for (int i = 0; i < 3; ++i) {
        clock.Advance(CProgressDlg::kStepMs);
        display::Settle();
      }
      // Read again after the repaints: a bar step that activated the progress window would show up
      // as a different handle.
      activeAfterSteps = ::GetActiveWindow();
      // Both popups share the place; the box's red band is on top.
      band = display::ScreenPixel(placed.left + 8, placed.top + 8);
      core::InjectKeyPress(c.key);
    });
    script.Then([&] {
      if (openBoxes() == 0) return;
      // The key went elsewhere: close the box so the test can go on.
      leftOpen = true;
      ::SendMessage(boxWindow, WM_COMMAND, IDCANCEL, 0);
    });
    // Must come before the box is opened, as the steps run inside the box's own message loop.
    script.Start();
    switch (c.box) {
      case Box::kMessage:
        ShowErrorBox(&owner, IDR_MENU_BACK, u"Error", u"Over the wait");
        break;
      case Box::kAlert:
        ShowAlert(&owner, IDR_MENU_BACK, u"Error", u"Over the wait", ALERT_TYPE_ERROR);
        break;
      case Box::kNotice:
        ShowNoticeBox(&owner, u"Gateway", u"Over the wait", 0);
        break;
    }
    EXPECT_NE(boxWindow, progress->GetSafeHwnd());
    EXPECT_EQ(activeAfterSteps, boxWindow);
    EXPECT_EQ(band, kRedBand);
    EXPECT_FALSE(leftOpen);
    // The wait goes on.
    EXPECT_TRUE(progress->IsWindow());
    // Counts just the cancel message, so anything else the owner recorded while the box was open
    // does not matter.
    EXPECT_EQ(std::count(owner.received.begin(), owner.received.end(), WM_PROGRESS_CANCELLED), 0);
  }
}

TEST_F(ProgressDlgTest, DestroyedWithItsOwnerItLeavesTheStack) {
  auto owner = std::make_unique<Recorder>();
  auto progress = OpenModeless(owner.get());
  ASSERT_TRUE(main_.GetDialogStack().Contains(progress.get()));
  // Only the window goes with the owner. The progress object is still held here, so it can be
  // asked about its state afterwards.
  owner.reset();  // takes the owned popup with it
  EXPECT_FALSE(progress->IsWindow());
  EXPECT_TRUE(main_.GetDialogStack().Empty());
}

// Four ticks bring the bar to step 5, and virtual time makes that the same on each run. The test
// checks that the picture was written, not what it shows.
TEST_F(ProgressDlgTest, Snapshot) {
  core::ScopedVirtualClock clock;
  Recorder owner;
  auto progress = OpenModeless(&owner);
  for (int i = 0; i < 4; ++i) {
    clock.Advance(CProgressDlg::kStepMs);
    display::Settle();
  }
  EXPECT_TRUE(display::WriteSnapshot(dialog_test::SnapshotFolder() / "progress_window.png"));
}

}  // namespace
