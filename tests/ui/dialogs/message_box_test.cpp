/*
 * Exercises the message boxes from the keyboard: the answer each menu gives to a key, scrolling,
 * layout after a rotation, line breaking, and the colours and places of the styles. A test that
 * opens a box starts a Script and then makes the call that shows it, which returns only when the
 * box has ended. The steps run meanwhile in the box's loop, each after the keys of the one before
 * have been handled. They copy what they see into locals for checks after the call, while
 * Recorder, as the parent, keeps the notifications in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/screen.h"
#include "display/headless_display.h"
#include "res/resource_ids.h"
#include "store/settings_store.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/message_box.h"
#include "ui/message_box_dlg.h"
#include "ui/message_box_popup.h"

namespace {

using dialog_test::FindOne;
using dialog_test::Recorder;
using dialog_test::Script;

class MessageBoxTest : public dialog_test::DialogFixture {};

// How a box with a soft-key menu answers one key: what the parent hears and
// what the box returns.
struct KeyCase {
  const char* name;
  UINT menu;
  UINT key;
  std::vector<UINT> parentHears;
  INT_PTR result;
};

// The message and the result are separate answers. Exit and Close send WM_POPUP_DISMISSED yet
// return IDOK, while Back, No and the Back key send the same message and return IDCANCEL. In these
// menus Enter stands for Continue or Ok where there is one, and otherwise for Back or Close.
TEST_F(MessageBoxTest, EachCommandTellsTheParentFirstThenEndsTheBox) {
  const std::vector<KeyCase> cases = {
      {"Continue soft key", IDR_MENU_EXIT_CONTINUE, VK_TSOFT2, {WM_POPUP_CONFIRMED}, IDOK},
      {"Exit soft key", IDR_MENU_EXIT_CONTINUE, VK_TSOFT1, {WM_POPUP_DISMISSED}, IDOK},
      {"Enter on Exit/Continue", IDR_MENU_EXIT_CONTINUE, VK_RETURN, {WM_POPUP_CONFIRMED}, IDOK},
      {"Back soft key", IDR_MENU_BACK, VK_TSOFT1, {WM_POPUP_DISMISSED}, IDCANCEL},
      {"Enter on Back", IDR_MENU_BACK, VK_RETURN, {WM_POPUP_DISMISSED}, IDCANCEL},
      {"Enter on Close", IDR_MENU_CLOSE, VK_RETURN, {WM_POPUP_DISMISSED}, IDOK},
      {"Close soft key", IDR_MENU_CLOSE, VK_TSOFT1, {WM_POPUP_DISMISSED}, IDOK},
      {"Enter on Continue", IDR_MENU_CONTINUE, VK_RETURN, {WM_POPUP_CONFIRMED}, IDOK},
      {"Enter on Back/Continue", IDR_MENU_BACK_CONTINUE, VK_RETURN, {WM_POPUP_CONFIRMED}, IDOK},
      {"Back on Back/Continue", IDR_MENU_BACK_CONTINUE, VK_TSOFT1, {WM_POPUP_DISMISSED}, IDCANCEL},
      {"No soft key", IDR_MENU_NO_OK, VK_TSOFT1, {WM_POPUP_DISMISSED}, IDCANCEL},
      {"Ok soft key", IDR_MENU_NO_OK, VK_TSOFT2, {WM_POPUP_CONFIRMED}, IDOK},
      {"Enter on No/Ok", IDR_MENU_NO_OK, VK_RETURN, {WM_POPUP_CONFIRMED}, IDOK},
      {"Back key on Continue", IDR_MENU_CONTINUE, VK_TBACK, {WM_POPUP_DISMISSED}, IDCANCEL},
      {"Back key on Exit/Continue", IDR_MENU_EXIT_CONTINUE, VK_TBACK, {WM_POPUP_DISMISSED}, IDCANCEL},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder parent;
    // The parent must have acted before the box is gone.
    bool boxOpenWhenTold = false;
    // Called from inside the parent's message handler. A box that closed itself before telling the
    // parent would leave this false.
    parent.on_message = [&](UINT) { boxOpenWhenTold = FindOne<CPopupMsgDlg>() != nullptr; };
    Script script;
    script.Then([&] { core::InjectKeyPress(c.key); });
    script.Start();
    const INT_PTR result = ShowMessageBox(&parent, u"Title", u"Text", MESSAGE_BOX_INFO, c.menu);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(parent.received, c.parentHears);
    EXPECT_TRUE(boxOpenWhenTold);
  }
}

// Enter has no effect on the Back/Send menu: the box neither closes nor notifies. The second step
// runs after Enter was handled and still finds the box; the one message the parent holds at the
// end is from the Back key.
TEST_F(MessageBoxTest, EnterOutsideTheEnterTableIsIgnored) {
  Recorder parent;
  Script script;
  bool stillOpen = false;
  script.Then([] { core::InjectKeyPress(VK_RETURN); }).Then([&] {
    stillOpen = FindOne<CPopupMsgDlg>() != nullptr;
    core::InjectKeyPress(VK_TBACK);
  });
  script.Start();
  EXPECT_EQ(ShowMessageBox(&parent, u"Send", u"Text", MESSAGE_BOX_INFO, IDR_MENU_BACK_SEND), IDCANCEL);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(parent.received, std::vector<UINT>{WM_POPUP_DISMISSED});
}

// The answer follows what the box returns, 1 where the table above has IDOK and 0 where it has
// IDCANCEL. Exit therefore counts as 1 like Continue, and a caller that must tell them apart has
// to look at the message its parent gets.
TEST_F(MessageBoxTest, AskConfirmationIsOneOnlyForTheConfirmingAndClosingKeys) {
  struct Case {
    UINT menu;
    UINT key;
    int expected;
  };
  const Case cases[] = {
      {IDR_MENU_EXIT_CONTINUE, VK_TSOFT2, 1},  // Continue
      {IDR_MENU_NO_OK, VK_TSOFT2, 1},          // Ok
      {IDR_MENU_CLOSE, VK_TSOFT1, 1},          // Close
      {IDR_MENU_EXIT_CONTINUE, VK_TSOFT1, 1},  // Exit
      {IDR_MENU_BACK, VK_TSOFT1, 0},           // Back
      {IDR_MENU_NO_OK, VK_TSOFT1, 0},          // No
  };
  for (const Case& c : cases) {
    // Menu and key in one number: the last three decimal digits are the key, since key codes stay
    // below 256.
    SCOPED_TRACE(c.menu * 1000 + c.key);
    Recorder parent;
    Script script;
    script.Then([&] { core::InjectKeyPress(c.key); });
    script.Start();
    EXPECT_EQ(AskConfirmation(&parent, c.menu, u"Confirm", u"Sure?"), c.expected);
  }
}

std::u16string Lines(int count) {
  std::u16string text;
  for (int i = 1; i <= count; ++i) {
    if (i > 1) text += u"\n";
    text += u"Line " + std::u16string(1, static_cast<char16_t>(u'A' + (i - 1) % 26));
  }
  return text;
}

TEST_F(MessageBoxTest, ALongTextScrollsOneLinePerKeyUntilTheLastLineShows) {
  Recorder parent;
  Script script;
  const int total = 40;
  int visible = 0;
  script.Then([&] {
    CPopupMsgDlg* box = FindOne<CPopupMsgDlg>();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetLineCount(), total);
    // The first line shown is 0, so the last index plus one is how many fit.
    visible = box->GetLastVisibleLine() + 1;
    ASSERT_GT(visible, 1);
    ASSERT_LT(visible, total);
    EXPECT_EQ(box->GetFirstVisibleLine(), 0);
    EXPECT_TRUE(box->IsDownArrowShown());
    EXPECT_FALSE(box->IsUpArrowShown());
    // Each Down moves one line. If 12 of the 40 lines fitted, 28 presses would bring the first
    // line to 28 and the last to 39.
    for (int i = 0; i < total - visible; ++i) core::InjectKeyPress(VK_DOWN);
  });
  script.Then([&] {
    CPopupMsgDlg* box = FindOne<CPopupMsgDlg>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetLastVisibleLine(), total - 1);
    EXPECT_EQ(box->GetFirstVisibleLine(), total - visible);
    EXPECT_FALSE(box->IsDownArrowShown());
    EXPECT_TRUE(box->IsUpArrowShown());
    core::InjectKeyPress(VK_DOWN);  // nothing more below
  });
  script.Then([&] {
    CPopupMsgDlg* box = FindOne<CPopupMsgDlg>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetLastVisibleLine(), total - 1);
    core::InjectKeyPress(VK_UP);
  });
  script.Then([&] {
    CPopupMsgDlg* box = FindOne<CPopupMsgDlg>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetLastVisibleLine(), total - 2);
    EXPECT_TRUE(box->IsDownArrowShown());
    ::SendMessage(box->GetSafeHwnd(), WM_FIELD_ACTIVATED, CPopupMsgDlg::kDownArrowId, 0);
    // SendMessage returns after the box has handled the arrow's message, so the move can be
    // checked at once, without another step.
    EXPECT_EQ(box->GetLastVisibleLine(), total - 1);
    core::InjectKeyPress(VK_RETURN);
  });
  script.Start();
  ShowMessageBox(&parent, u"Long", Lines(total).c_str(), MESSAGE_BOX_ERROR, IDR_MENU_BACK);
  EXPECT_TRUE(script.Done());
}

TEST_F(MessageBoxTest, RotatingTheScreenMovesTheArrowsWithTheBox) {
  Recorder parent;
  Script script;
  std::vector<CRect> arrowsOutside;
  // Compares both arrow windows with the rectangles ClientArrowRects gives for the client area as
  // it is now, so the same check serves either orientation.
  auto checkArrows = [&](CPopupMsgDlg* box) {
    CRect client;
    box->GetClientRect(&client);
    RECT up{};
    RECT down{};
    popup::ClientArrowRects(client, &up, &down);
    for (auto [id, want] : {std::pair{CPopupMsgDlg::kUpArrowId, up}, std::pair{CPopupMsgDlg::kDownArrowId, down}}) {
      CRect arrow;
      box->GetDlgItem(static_cast<int>(id))->GetWindowRect(&arrow);
      box->ScreenToClient(&arrow);
      EXPECT_EQ(arrow, CRect(want));
      if (!client.PtInRect(arrow.TopLeft())) arrowsOutside.push_back(arrow);
    }
  };
  script.Then([&] {
    CPopupMsgDlg* box = FindOne<CPopupMsgDlg>();
    ASSERT_NE(box, nullptr);
    // The arrows are measured after each of two turns, and Settle comes first so that the box has
    // taken up its new layout.
    core::RotateScreen();
    display::Settle();
    EXPECT_TRUE(box->IsDownArrowShown());
    checkArrows(box);
    core::RotateScreen();
    display::Settle();
    checkArrows(box);
    core::InjectKeyPress(VK_RETURN);
  });
  script.Start();
  ShowMessageBox(&parent, u"Long", Lines(40).c_str(), MESSAGE_BOX_ERROR, IDR_MENU_BACK);
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(arrowsOutside.empty());
}

// Up is handled before the second step looks, so a first line of 0 there means the key did not
// move the text. One line makes the first and the last visible index both 0.
TEST_F(MessageBoxTest, AShortTextShowsNoArrowAndUpDoesNothing) {
  Recorder parent;
  Script script;
  script.Then([] { core::InjectKeyPress(VK_UP); }).Then([] {
    CPopupMsgDlg* box = FindOne<CPopupMsgDlg>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->IsUpArrowShown());
    EXPECT_FALSE(box->IsDownArrowShown());
    EXPECT_EQ(box->GetFirstVisibleLine(), 0);
    EXPECT_EQ(box->GetLastVisibleLine(), 0);
    core::InjectKeyPress(VK_RETURN);
  });
  script.Start();
  ShowMessageBox(&parent, u"Short", u"One line.", MESSAGE_BOX_INFO, IDR_MENU_CLOSE);
  EXPECT_TRUE(script.Done());
}

TEST_F(MessageBoxTest, BlankLinesAreKeptAsEmptyLinesOfTheWrap) {
  // The same three lines whether the text breaks them with LF or CR LF.
  for (const char16_t* text : {u"First\n\nThird", u"First\r\n\r\nThird"}) {
    Recorder parent;
    Script script;
    script.Then([] {
      CPopupMsgDlg* box = FindOne<CPopupMsgDlg>();
      ASSERT_NE(box, nullptr);
      const auto& lines = box->GetLines();
      // A count of 3 means each CR LF was one break and the blank line was kept; taken as four
      // breaks they would give 5 lines.
      ASSERT_EQ(lines.size(), 3u);
      EXPECT_EQ(lines[0], u"First");
      EXPECT_TRUE(lines[1].IsEmpty());
      EXPECT_EQ(lines[2], u"Third");
      core::InjectKeyPress(VK_RETURN);
    });
    script.Start();
    ShowMessageBox(&parent, u"Blank", text, MESSAGE_BOX_FULL, IDR_MENU_CLOSE);
    EXPECT_TRUE(script.Done());
  }
}

TEST_F(MessageBoxTest, TheAboutBoxShowsTheVersionFromTheSettingsFirst) {
  Recorder parent;
  Script script;
  CString text;
  CString title;
  int style = -1;
  script.Then([&] {
    CPopupMsgDlg* box = FindOne<CPopupMsgDlg>();
    ASSERT_NE(box, nullptr);
    text = box->GetText();
    title = box->GetTitle();
    style = box->GetStyle();
    core::InjectKeyPress(VK_RETURN);  // Close
  });
  script.Start();
  EXPECT_EQ(ShowAboutBox(&parent), IDOK);
  EXPECT_EQ(style, MESSAGE_BOX_ABOUT);
  EXPECT_EQ(title, u"About zintu");
  // The expected version is read from the settings, not written out here. Find gives the position
  // or -1, so 0 below means the text starts with this line, and 0 or more means the label is
  // somewhere in it.
  const CString firstLine = u"Ver:" + ReadSystemVersion() + u"\r\n";
  EXPECT_EQ(text.Find(firstLine), 0) << text.ToUtf8();
  EXPECT_GE(text.Find(u"Web:"), 0);
  EXPECT_GE(text.Find(u"Wap:"), 0);
  EXPECT_EQ(parent.received, std::vector<UINT>{WM_POPUP_DISMISSED});
}

// Choosing the about style fills in the version text by itself, so a caller's own text has to be
// set after the style. No window is needed for either.
TEST_F(MessageBoxTest, ATextGivenAfterTheAboutStyleReplacesTheAboutText) {
  CPopupMsgDlg box(nullptr);
  box.SetStyle(MESSAGE_BOX_ABOUT);
  EXPECT_EQ(box.GetText().Find(u"Ver:"), 0);
  box.SetText(u"Own text");
  EXPECT_EQ(box.GetText(), u"Own text");
}

TEST_F(MessageBoxTest, ConnectionBoxesAreErrorsWithTheBackKey) {
  struct Case {
    INT_PTR (*show)(CWnd*);
    UINT text;
  };
  for (const Case& c :
       {Case{&ShowConnectionError, IDS_CONNECTION_ERROR}, Case{&ShowConnectionLost, IDS_CONNECTION_LOST}}) {
    Recorder parent;
    Script script;
    CString title, text;
    int style = -1;
    UINT menu = 0;
    script.Then([&] {
      CPopupMsgDlg* box = FindOne<CPopupMsgDlg>();
      ASSERT_NE(box, nullptr);
      title = box->GetTitle();
      text = box->GetText();
      style = box->GetStyle();
      menu = box->GetMenuId();
      core::InjectKeyPress(VK_RETURN);
    });
    script.Start();
    EXPECT_EQ(c.show(&parent), IDCANCEL);
    EXPECT_EQ(title, u"Error");
    EXPECT_EQ(text, res::LoadStringResource(c.text));
    EXPECT_EQ(style, MESSAGE_BOX_ERROR);
    EXPECT_EQ(menu, IDR_MENU_BACK);
  }
  EXPECT_EQ(res::LoadStringResource(IDS_CONNECTION_LOST), u"Connection to sever is lost. Please reconnect.");
}

TEST_F(MessageBoxTest, PopupStylesSitInThePopupRectWithTheirBandColour) {
  struct Case {
    int style;
    COLORREF band;
    bool popup;
  };
  for (const Case& c :
       {Case{MESSAGE_BOX_ERROR, RGB(255, 153, 153), true}, Case{MESSAGE_BOX_INFO, RGB(166, 202, 240), true},
        Case{MESSAGE_BOX_FULL, RGB(166, 202, 240), false}}) {
    SCOPED_TRACE(c.style);
    Recorder parent;
    Script script;
    RECT placed{};
    COLORREF band = 0, shadow = 0;
    script.Then([&] {
      CPopupMsgDlg* box = FindOne<CPopupMsgDlg>();
      ASSERT_NE(box, nullptr);
      box->UpdateWindow();
      box->GetWindowRect(&placed);
      band = display::ScreenPixel(placed.left + 10, placed.top + 10);
      // One column in from the right edge, where the popup styles have their shadow; the full
      // style is not held to this value.
      shadow = display::ScreenPixel(placed.right - 2, placed.bottom - 20);
      core::InjectKeyPress(VK_RETURN);
    });
    script.Start();
    ShowMessageBox(&parent, u"Title", u"Text", c.style, IDR_MENU_CLOSE);
    EXPECT_EQ(band, c.band);
    if (c.popup) {
      // 240 x 320 with the caption 24 and the bar 26: (15, 47), 213 wide, 223 high.
      EXPECT_EQ(placed.left, 15);
      EXPECT_EQ(placed.top, 47);
      EXPECT_EQ(placed.right - placed.left, 213);
      EXPECT_EQ(placed.bottom - placed.top, 223);
      EXPECT_EQ(shadow, RGB(153, 153, 153));
    } else {
      EXPECT_EQ(placed.left, 0);
      EXPECT_EQ(placed.top, 24);
    }
  }
}

TEST_F(MessageBoxTest, AnAmpersandInTheTextIsShownAsIs) {
  // "Tom & Jerry" must not lose its ampersand to prefix processing: the box
  // draws it the same whether the text fits or scrolls.
  Recorder parent;
  Script script;
  script.Then([] {
    CPopupMsgDlg* box = FindOne<CPopupMsgDlg>();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetLines().size(), 1u);
    EXPECT_EQ(box->GetLines()[0], u"Tom & Jerry");
    core::InjectKeyPress(VK_RETURN);
  });
  script.Start();
  ShowMessageBox(&parent, u"Names", u"Tom & Jerry", MESSAGE_BOX_INFO, IDR_MENU_CLOSE);
}

// A word wider than the box (a long user name in the registration's
// welcome) is broken at the text area's edge, as the wrap broke it, not
// drawn whole and cut at both sides: each wrapped line is a row of ink, and
// nothing of the text reaches beside the text area.
TEST_F(MessageBoxTest, AWordWiderThanTheBoxIsBrokenAtItsEdge) {
  Recorder parent;
  Script script;
  std::vector<CString> lines;
  std::vector<int> rowsWithoutInk;
  // Starts at -1 so that a count never taken cannot pass for 0. The strips it covers begin 2
  // pixels inside the left edge and stop 6 before the right one, which keeps the shadow column at
  // right - 2 out of the count.
  int outside = -1;
  script.Then([&] {
    CPopupMsgDlg* box = FindOne<CPopupMsgDlg>();
    ASSERT_NE(box, nullptr);
    lines = box->GetLines();
    display::Settle();
    CRect placed;
    box->GetWindowRect(&placed);
    const CRect text = box->GetTextRect();
    // The bottom left corner of the text area is taken as bare background, and the pixels counted
    // below are judged against this colour.
    const COLORREF paper = display::ScreenPixel(placed.left + text.left, placed.top + text.bottom - 1);
    // Counts the pixels that differ from paper, in screen coordinates; right and bottom are
    // excluded.
    const auto inked = [&](int left, int right, int top, int bottom) {
      int n = 0;
      for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) n += display::ScreenPixel(x, y) != paper;
      }
      return n;
    };
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
      // The 1 skips the title band's line, then each row adds one line height. With a height of
      // 14, row 2 starts 1 + 28 = 29 below the text area's top and 13 pixel rows are searched,
      // which stops short of row 3.
      const int top = placed.top + text.top + 1 + i * box->GetLineHeight();
      if (inked(placed.left + text.left, placed.left + text.right, top, top + box->GetLineHeight() - 1) == 0) {
        rowsWithoutInk.push_back(i);
      }
    }
    // Below the title band's line, which is at the text area's top.
    outside = inked(placed.left + 2, placed.left + text.left, placed.top + text.top + 1, placed.top + text.bottom) +
              inked(placed.left + text.right, placed.right - 6, placed.top + text.top + 1, placed.top + text.bottom);
    core::InjectKeyPress(VK_RETURN);
  });
  script.Start();
  ShowMessageBox(&parent, u"Success",
                 u"Welcome, abcdefghijklmnopqrstuvwxyz0123456789abcdefghij. Your account is ready.", MESSAGE_BOX_INFO,
                 IDR_MENU_CLOSE);
  ASSERT_TRUE(script.Done());
  // One line for the greeting, two for the 46 character name and one for the sentence after it.
  EXPECT_GE(lines.size(), 4u) << "the name takes two lines of its own";
  EXPECT_EQ(rowsWithoutInk, std::vector<int>{});
  EXPECT_EQ(outside, 0) << "pixels of the text beside the text area";
}

// Checks only that each image was written; what it shows is for the eye.
TEST_F(MessageBoxTest, SnapshotsForAPersonToLookAt) {
  struct Case {
    const char* file;
    int style;
    const char16_t* title;
    const char16_t* text;
    UINT menu;
  };
  const Case cases[] = {
      {"message_box_error.png", MESSAGE_BOX_ERROR, u"Error",
       u"Connection Error. Please check the settings and try again.", IDR_MENU_BACK},
      {"message_box_info_scrolling.png", MESSAGE_BOX_INFO, u"Info",
       u"A long text that does not fit the box scrolls by lines.\n\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12",
       IDR_MENU_NO_OK},
      {"message_box_full.png", MESSAGE_BOX_FULL, u"zintu",
       u"Starting zintu for the first time. We are about to perform a few tests to ensure that the "
       u"phone is configured correctly",
       IDR_MENU_EXIT_CONTINUE},
  };
  for (const Case& c : cases) {
    Recorder parent;
    Script script;
    bool written = false;
    script.Then([&] {
      display::Settle();
      written = display::WriteSnapshot(dialog_test::SnapshotFolder() / c.file);
      core::InjectKeyPress(VK_TBACK);
    });
    script.Start();
    ShowMessageBox(&parent, c.title, c.text, c.style, c.menu);
    EXPECT_TRUE(written) << c.file;
  }
}

}  // namespace
