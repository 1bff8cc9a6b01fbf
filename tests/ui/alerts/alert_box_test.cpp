/*
 * Opens alerts and notices over a real parent window, ends them by key and checks what they
 * return, what the parent hears, how they register and how they are painted. ShowAlert and
 * ShowNoticeBox return only once their box has ended, so a test starts a Script first and its
 * steps run inside the box's own loop. A step finds the box with FindOne, copies what it needs
 * into locals and ends the box. The locals are compared after the call.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/main_dlg.h"
#include "display/headless_display.h"
#include "res/resource_ids.h"
#include "ui/alert_box.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/notice_box.h"
#include "ui/screen_metrics.h"

namespace {

using dialog_test::FindOne;
using dialog_test::Script;

constexpr COLORREF kRed = RGB(255, 153, 153);
constexpr COLORREF kBlue = RGB(166, 202, 240);
constexpr COLORREF kShadow = RGB(153, 153, 153);

// A screen that keeps every box answer it is sent, with its wParam.
class AnswerRecorder : public CWnd {
 public:
  // Fills the space between the 24 pixel caption and the 26 pixel bar of the 240 x 320 screen: 24
  // + 270 = 294 = 320 - 26.
  AnswerRecorder() { CWnd::CreateEx(0, nullptr, u"screen", WS_POPUP | WS_VISIBLE, 0, 24, 240, 270, nullptr, 0); }
  ~AnswerRecorder() override {
    if (m_hWnd) DestroyWindow();
  }
  std::vector<std::pair<UINT, WPARAM>> heard;
  // Sampled while an answer is being handled. FindOne gives null for no visible alert and also for
  // two, so true means exactly one was up.
  bool boxOpenWhenTold = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_POPUP_CONFIRMED || message == WM_POPUP_DISMISSED) {
      heard.emplace_back(message, wParam);
      boxOpenWhenTold = FindOne<CAlertMsgDlg>() != nullptr;
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class AlertBoxTest : public dialog_test::DialogFixture {};

TEST_F(AlertBoxTest, AlertKeysEndTheBoxAndOnlyTheSoftKeysAnswerWithTheBoxOwnId) {
  struct Case {
    const char* name;
    UINT menu;
    UINT key;
    UINT parentHears;  // 0: nothing
    INT_PTR result;
  };
  const Case cases[] = {
      {"Continue soft key", IDR_MENU_CONTINUE, VK_TSOFT1, WM_POPUP_CONFIRMED, IDOK},
      {"Enter on Continue", IDR_MENU_CONTINUE, VK_RETURN, 0, IDOK},
      {"Close soft key", IDR_MENU_CLOSE, VK_TSOFT1, WM_POPUP_DISMISSED, IDOK},
      {"Enter on Close", IDR_MENU_CLOSE, VK_RETURN, 0, IDOK},
      {"Back soft key", IDR_MENU_BACK, VK_TSOFT1, 0, IDCANCEL},
      {"Enter on Back", IDR_MENU_BACK, VK_RETURN, 0, IDCANCEL},
      {"Back key on Continue", IDR_MENU_CONTINUE, VK_TBACK, 0, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerRecorder parent;
    PopupBoxId boxId = 0;
    Script script;
    script.Then([&] {
      CAlertMsgDlg* box = FindOne<CAlertMsgDlg>();
      ASSERT_NE(box, nullptr);
      boxId = box->GetBoxId();
      core::InjectKeyPress(c.key);
    });
    // Start only posts the first step. It has to come before ShowAlert, whose loop delivers it;
    // after that call the box would already be gone.
    script.Start();
    EXPECT_EQ(ShowAlert(&parent, c.menu, u"Info", u"Server text", ALERT_TYPE_INFO), c.result);
    EXPECT_EQ(FindOne<CAlertMsgDlg>(), nullptr);
    // Enter, the Back key and the Back soft key end the box through its result alone; Continue and
    // Close on the soft key also send one message.
    if (c.parentHears == 0) {
      EXPECT_TRUE(parent.heard.empty());
    } else {
      ASSERT_EQ(parent.heard.size(), 1u);
      EXPECT_EQ(parent.heard[0].first, c.parentHears);
      // The answer names its box, so no screen can take it for its own.
      EXPECT_NE(boxId, 0u);
      EXPECT_EQ(parent.heard[0].second, static_cast<WPARAM>(boxId));
      EXPECT_TRUE(parent.boxOpenWhenTold);
    }
  }
}

TEST_F(AlertBoxTest, EveryAlertHasItsOwnId) {
  AnswerRecorder parent;
  // Neither alert is opened, so the id has to be there from construction.
  CAlertMsgDlg a(&parent);
  CAlertMsgDlg b(&parent);
  EXPECT_NE(a.GetBoxId(), 0u);
  EXPECT_NE(a.GetBoxId(), b.GetBoxId());
  PopupQuestion question;
  // The question accepts the id Ask returned, while another box's id and 0 are refused. After
  // Clear even its own former id no longer matches.
  const PopupBoxId asked = question.Ask();
  EXPECT_FALSE(question.IsAnswer(a.GetBoxId()));
  EXPECT_FALSE(question.IsAnswer(0));
  EXPECT_TRUE(question.IsAnswer(asked));
  question.Clear();
  EXPECT_FALSE(question.IsAnswer(asked));
}

TEST_F(AlertBoxTest, NoticeEndsWithBackOrEnterAndTellsTheParentNothing) {
  for (UINT key : {VK_TSOFT1, VK_RETURN, VK_TBACK}) {
    SCOPED_TRACE(key);
    AnswerRecorder parent;
    Script script;
    script.Then([&] {
      ASSERT_NE(FindOne<CImSessionDlg>(), nullptr);
      core::InjectKeyPress(key);
    });
    script.Start();
    // Enter gives IDCANCEL as well, unlike Enter on a Continue or Close alert, which gives IDOK.
    EXPECT_EQ(ShowNoticeBox(&parent, u"Yahoo!", u"Signed out", 0), IDCANCEL);
    EXPECT_TRUE(parent.heard.empty());
    EXPECT_EQ(FindOne<CImSessionDlg>(), nullptr);
  }
}

TEST_F(AlertBoxTest, BoxesRegisterWithTheirKindsAndTheSessionCanCloseThem) {
  CMainDlg main;
  AnswerRecorder parent;
  // Two alerts and a notice, each opened inside the one before, over a screen.
  CDialog screen(IDD_MESSAGE_BOX, nullptr);
  ASSERT_TRUE(screen.Create(IDD_MESSAGE_BOX, nullptr));
  // The screen is put on the stack by hand; the boxes get there through ShowAlert and
  // ShowNoticeBox, which are given only the screen.
  main.GetDialogStack().Register(&screen, DIALOG_KIND_NORMAL);

  std::vector<DialogKind> kinds;
  CWnd* top = nullptr;
  INT_PTR second = 0, notice = 0;
  Script script;
  script
      .Then([&] {
        // ShowAlert blocks this step until its box ends, so the next step must be queued first.
        // Without this call the second step would run only after box two had closed.
        script.Continue();
        second = ShowAlert(&screen, IDR_MENU_CLOSE, u"Warning", u"Two", ALERT_TYPE_ERROR);
      })
      .Then([&] {
        script.Continue();
        notice = ShowNoticeBox(&screen, u"MSN", u"Three", 0);
      })
      .Then([&] {
        // Taken with all three boxes open; the entries come bottom first, the screen before the
        // boxes.
        for (const DialogStackEntry& e : main.GetDialogStack().Snapshot()) kinds.push_back(e.kind);
        top = main.GetTopDialog();
        // Ends all three at once, the notice included. Their nested calls then return from the
        // inside out, each with IDCANCEL.
        main.GetDialogStack().CloseAlerts();
      });
  script.Start();
  EXPECT_EQ(ShowAlert(&screen, IDR_MENU_CONTINUE, u"Info", u"One", ALERT_TYPE_INFO), IDCANCEL);
  EXPECT_EQ(second, IDCANCEL);
  EXPECT_EQ(notice, IDCANCEL);
  EXPECT_EQ(kinds, (std::vector<DialogKind>{DIALOG_KIND_NORMAL, DIALOG_KIND_ALERT, DIALOG_KIND_ALERT,
                                            DIALOG_KIND_IM_SESSION}));
  // Alerts and notices are never the screen a new alert is shown over.
  EXPECT_EQ(top, &screen);
  ASSERT_EQ(main.GetDialogStack().Size(), 1u);
  EXPECT_EQ(main.GetDialogStack().Snapshot()[0].dialog, &screen);
  main.GetDialogStack().Unregister(&screen);
  screen.DestroyWindow();
}

TEST_F(AlertBoxTest, TypeChoosesBandColourAndPlacement) {
  struct Case {
    const char* name;
    bool notice;
    int type;
    COLORREF band;
    bool popup;
  };
  const Case cases[] = {
      {"info alert", false, ALERT_TYPE_INFO, kBlue, true},
      {"warning alert", false, ALERT_TYPE_ERROR, kRed, true},
      {"type 2 alert", false, 2, kBlue, false},
      {"notice of kind 0", true, 0, kRed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerRecorder parent;
    RECT placed{};
    COLORREF band = 0, belowBand = 0, shadow = 0;
    Script script;
    script.Then([&] {
      CWnd* box = c.notice ? static_cast<CWnd*>(FindOne<CImSessionDlg>()) : FindOne<CAlertMsgDlg>();
      ASSERT_NE(box, nullptr);
      box->UpdateWindow();
      display::Settle();
      box->GetWindowRect(&placed);
      // The band is 13 pixels: rows 2 to 14, the line under it at 15.
      band = display::ScreenPixel(placed.left + 10, placed.top + 14);
      belowBand = display::ScreenPixel(placed.left + 10, placed.top + 17);
      shadow = display::ScreenPixel(placed.right - 2, placed.top + 40);
      // The first soft key is Back for these boxes, so it ends the alerts and the notice alike.
      core::InjectKeyPress(VK_TSOFT1);
    });
    script.Start();
    if (c.notice) {
      ShowNoticeBox(&parent, u"MSN", u"", c.type);
    } else {
      ShowAlert(&parent, IDR_MENU_BACK, u"Title", u"", c.type);
    }
    EXPECT_EQ(band, c.band);
    EXPECT_EQ(belowBand, RGB(255, 255, 255));
    EXPECT_EQ(shadow, kShadow);
    if (c.popup) {
      // 240 x 320 with the caption 24 and the bar 26: (15, 47), 213 wide, 223 high.
      EXPECT_EQ(placed.left, 15);
      EXPECT_EQ(placed.top, 47);
      EXPECT_EQ(placed.right - placed.left, 213);
      EXPECT_EQ(placed.bottom - placed.top, 223);
    } else {
      EXPECT_EQ(placed.left, 0);
      EXPECT_EQ(placed.top, GetCaptionH());
      EXPECT_EQ(placed.right - placed.left, GetScreenW());
      EXPECT_EQ(placed.bottom - placed.top, GetScreenH() - GetMenuH());
    }
  }
}

TEST_F(AlertBoxTest, ALongTextIsCutOffInsideTheBoxWithoutScrolling) {
  std::u16string text;
  // 37 characters 60 times, 2220 in all, more than the 213 x 223 box can show.
  for (int i = 0; i < 60; ++i) text += u"A long alert text that does not fit. ";
  AnswerRecorder parent;
  RECT placed{};
  COLORREF shadowCorner = 0, frame = 0;
  bool written = false;
  Script script;
  script.Then([&] {
    CAlertMsgDlg* box = FindOne<CAlertMsgDlg>();
    ASSERT_NE(box, nullptr);
    display::Settle();
    box->GetWindowRect(&placed);
    frame = display::ScreenPixel(placed.left, placed.top + 40);
    shadowCorner = display::ScreenPixel(placed.right - 1, placed.bottom - 1);
    written = display::WriteSnapshot(dialog_test::SnapshotFolder() / "alert_long_text.png");
    // Down does not scroll; the box stays as it was and Enter ends it.
    core::InjectKeyPress(VK_DOWN);
  });
  // A step of its own, so Down has been handled before Enter arrives. The IDOK from ShowAlert then
  // comes from Enter, with the box still open after Down.
  script.Then([&] { core::InjectKeyPress(VK_RETURN); });
  script.Start();
  EXPECT_EQ(ShowAlert(&parent, IDR_MENU_CLOSE, u"Warning", text.c_str(), ALERT_TYPE_ERROR), IDOK);
  // The height is that of a short alert: the text does not stretch the box.
  EXPECT_EQ(placed.bottom - placed.top, 223);
  EXPECT_EQ(frame, RGB(0, 0, 0));
  EXPECT_TRUE(written);
  EXPECT_TRUE(parent.heard.empty());
  (void)shadowCorner;
}

}  // namespace
