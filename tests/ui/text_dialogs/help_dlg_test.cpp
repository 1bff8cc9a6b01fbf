/*
 * Runs the scrolling help viewer modally and drives it with scripted keys, checking its lines,
 * arrows, painted pixels and result. RunHelp sets the title and text, starts the script and blocks
 * in DoModal while the steps run inside it. Injected keys are judged in a later step, whereas
 * pixels are read only after the display has settled. Line numbers count from 0 and refer to lines
 * after wrapping. Most steps check the viewer directly, and those that measure painted output keep
 * it in captured locals for the checks after the run.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/main_dlg.h"
#include "core/screen.h"
#include "display/headless_display.h"
#include "res/resource_ids.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/help_dlg.h"
#include "ui/screen_metrics.h"

namespace {

using dialog_test::FindOne;
using dialog_test::Recorder;
using dialog_test::Script;

class HelpDlgTest : public dialog_test::DialogFixture {
 protected:
  // A main dialog object (its window is never made) so the viewer has an
  // open-dialog stack to register on.
  CMainDlg main_;
};

std::u16string NumberedLines(int count) {
  std::u16string text;
  for (int i = 1; i <= count; ++i) {
    if (i > 1) text += u"\n";
    text += u"Line " + std::u16string(1, static_cast<char16_t>(u'A' + (i - 1) % 26));
  }
  return text;
}

// Runs a viewer over a recorder with the steps given; returns its result.
INT_PTR RunHelp(Recorder* parent, Script* script, const std::u16string& title, const std::u16string& text) {
  CHelpDlg help(parent);
  help.SetTitle(title.c_str());
  help.SetText(text.c_str());
  // A viewer that the steps failed to close ends here instead of hanging
  // the test (with a result no key gives).
  script->Then([&help] {
    // Skipped once the viewer has closed, so the result given by a key stands.
    if (help.IsModalRunning()) help.EndDialog(-2);
  });
  // The script has to be running before DoModal, which does not return until a step has closed the
  // viewer.
  script->Start();
  return help.DoModal();
}

// Null when no viewer is open; looked up anew in each step instead of keeping a pointer across
// steps.
CHelpDlg* Viewer() { return FindOne<CHelpDlg>(); }

// The two keys close the viewer with different results. The soft key gives IDOK here, whereas the
// same key gives IDCANCEL in the text entry dialog.
TEST_F(HelpDlgTest, BackSoftKeyEndsWithOkAndTheBackKeyAlsoCloses) {
  struct Case {
    const char* name;
    UINT key;
    INT_PTR result;
  };
  for (const Case& c : {Case{"Back soft key", VK_TSOFT1, IDOK}, Case{"Back key", VK_TBACK, IDCANCEL}}) {
    SCOPED_TRACE(c.name);
    Recorder parent;
    Script script;
    bool registered = false;
    script.Then([&] {
      // The null check keeps an empty stack and a missing viewer from comparing equal.
      registered = main_.GetTopDialog() == Viewer() && Viewer() != nullptr;
      core::InjectKeyPress(c.key);
    });
    EXPECT_EQ(RunHelp(&parent, &script, u"Help", u"Short."), c.result);
    EXPECT_TRUE(registered);
    EXPECT_EQ(main_.GetTopDialog(), nullptr);  // taken off the stack on the way out
  }
}

// With a single line the first and last visible lines are both 0, and they must still be 0 after
// Down and Up.
TEST_F(HelpDlgTest, AShortTextShowsNoArrowsAndUpAndDownDoNothing) {
  Recorder parent;
  Script script;
  script.Then([] {
    core::InjectKeyPress(VK_DOWN);
    core::InjectKeyPress(VK_UP);
  });
  script.Then([] {
    CHelpDlg* help = Viewer();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->GetLineCount(), 1);
    EXPECT_FALSE(help->IsUpArrowShown());
    EXPECT_FALSE(help->IsDownArrowShown());
    EXPECT_EQ(help->GetFirstVisibleLine(), 0);
    EXPECT_EQ(help->GetLastVisibleLine(), 0);
    core::InjectKeyPress(VK_TSOFT1);
  });
  EXPECT_EQ(RunHelp(&parent, &script, u"Help", u"One short line."), IDOK);
}

TEST_F(HelpDlgTest, ALongTextScrollsOneLineAtATimeToTheEndAndBack) {
  Recorder parent;
  Script script;
  const int total = 40;
  // Set in the first step and used by the later ones, so the test depends on no particular font or
  // screen height.
  int visible = 0;
  script.Then([&] {
    CHelpDlg* help = Viewer();
    ASSERT_NE(help, nullptr);
    ASSERT_EQ(help->GetLineCount(), total);
    ASSERT_GT(help->GetLineHeight(), 0);
    visible = help->GetLastVisibleLine() + 1;
    // As many whole lines as the text area holds.
    EXPECT_EQ(visible, help->GetTextRect().Height() / help->GetLineHeight());
    ASSERT_LT(visible, total);
    EXPECT_FALSE(help->IsUpArrowShown());
    EXPECT_TRUE(help->IsDownArrowShown());
    core::InjectKeyPress(VK_DOWN);
  });
  script.Then([&] {
    CHelpDlg* help = Viewer();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->GetFirstVisibleLine(), 1);
    EXPECT_EQ(help->GetLastVisibleLine(), visible);
    EXPECT_TRUE(help->IsUpArrowShown());
    // Starts at 1 because one Down was already sent: total - visible presses in all bring the last
    // line into view.
    for (int i = 1; i < total - visible; ++i) core::InjectKeyPress(VK_DOWN);
  });
  script.Then([&] {
    CHelpDlg* help = Viewer();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->GetLastVisibleLine(), total - 1);
    EXPECT_FALSE(help->IsDownArrowShown());
    core::InjectKeyPress(VK_DOWN);  // nothing more below
  });
  script.Then([&] {
    CHelpDlg* help = Viewer();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->GetLastVisibleLine(), total - 1);
    // The arrows are fields too: activating one scrolls like the key.
    ::SendMessage(help->GetSafeHwnd(), WM_FIELD_ACTIVATED, CHelpDlg::kUpArrowId, 0);
    // SendMessage returns only after the viewer has handled the message, so the effect can be
    // checked in the same step, unlike that of an injected key.
    EXPECT_EQ(help->GetLastVisibleLine(), total - 2);
    EXPECT_TRUE(help->IsDownArrowShown());
    ::SendMessage(help->GetSafeHwnd(), WM_FIELD_ACTIVATED, CHelpDlg::kDownArrowId, 0);
    EXPECT_EQ(help->GetLastVisibleLine(), total - 1);
    for (int i = 0; i < total; ++i) core::InjectKeyPress(VK_UP);
  });
  script.Then([&] {
    CHelpDlg* help = Viewer();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->GetFirstVisibleLine(), 0);
    EXPECT_EQ(help->GetLastVisibleLine(), visible - 1);
    EXPECT_FALSE(help->IsUpArrowShown());
    EXPECT_TRUE(help->IsDownArrowShown());
    core::InjectKeyPress(VK_TSOFT1);
  });
  EXPECT_EQ(RunHelp(&parent, &script, u"Help", NumberedLines(total)), IDOK);
}

// Whether anything but the white background shows in a part of the screen.
bool HasInk(int left, int top, int right, int bottom) {
  // The right and bottom edges are not included, as in a CRect, and an empty area gives false. One
  // pixel that is not pure white is enough, so the display must have settled before the call.
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (display::ScreenPixel(x, y) != RGB(255, 255, 255)) return true;
    }
  }
  return false;
}

TEST_F(HelpDlgTest, ScrolledLinesArePaintedFromTheTopAndABlankLineTakesNoRow) {
  Recorder parent;
  Script script;
  // A wide first line, a blank line, then narrow ones.
  const std::u16string text = u"WWWWWWWWWWWW\n\n" + NumberedLines(30);
  // Each flag starts as the opposite of what is expected, so a step that never ran can't pass.
  bool wideFirst = false, wideAfter = true, narrowAfter = false, secondRowAfter = false;
  script.Then([&] {
    CHelpDlg* help = Viewer();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(help->IsDownArrowShown());
    ASSERT_TRUE(help->GetLines()[1].IsEmpty());
    display::Settle();
    CRect area = help->GetTextRect();
    help->ClientToScreen(&area);
    const int h = help->GetLineHeight();
    // Looks only at the part of the first row from 100 pixels in, which the wide line reaches and
    // "Line A" does not.
    wideFirst = HasInk(area.left + 100, area.top, area.right - 2, area.top + h);
    core::InjectKeyPress(VK_DOWN);
  });
  script.Then([&] {
    CHelpDlg* help = Viewer();
    ASSERT_NE(help, nullptr);
    ASSERT_EQ(help->GetFirstVisibleLine(), 1);  // the blank line
    display::Settle();
    CRect area = help->GetTextRect();
    help->ClientToScreen(&area);
    const int h = help->GetLineHeight();
    // "Line A" takes the first row: ink at the left only.
    wideAfter = HasInk(area.left + 100, area.top, area.right - 2, area.top + h);
    narrowAfter = HasInk(area.left, area.top, area.left + 60, area.top + h);
    // The second row must have ink as well, which shows that the lines after the blank one follow
    // without a gap.
    secondRowAfter = HasInk(area.left, area.top + h, area.left + 60, area.top + 2 * h);
    core::InjectKeyPress(VK_TSOFT1);
  });
  EXPECT_EQ(RunHelp(&parent, &script, u"Help", text), IDOK);
  EXPECT_TRUE(wideFirst);
  EXPECT_FALSE(wideAfter);
  EXPECT_TRUE(narrowAfter);
  EXPECT_TRUE(secondRowAfter);
}

TEST_F(HelpDlgTest, RotatingTheScreenReWrapsForTheNewWidthFromTheFirstLine) {
  Recorder parent;
  Script script;
  std::u16string text;
  // One long paragraph without line feeds, so the line count comes from wrapping alone and must
  // fall when the screen gets wider.
  for (int i = 0; i < 40; ++i) text += u"Words that wrap at the edge of the screen. ";
  int portraitLines = 0;
  int portraitWidth = 0;
  script.Then([&] {
    CHelpDlg* help = Viewer();
    ASSERT_NE(help, nullptr);
    portraitLines = help->GetLineCount();
    portraitWidth = help->GetTextRect().Width();
    ASSERT_TRUE(help->IsDownArrowShown());
    core::InjectKeyPress(VK_DOWN);
    core::InjectKeyPress(VK_DOWN);
  });
  script.Then([&] {
    CHelpDlg* help = Viewer();
    ASSERT_NE(help, nullptr);
    ASSERT_EQ(help->GetFirstVisibleLine(), 2);
    core::RotateScreen();
    display::Settle();
    // Both screen sizes are read after the turn, so their difference is the width gained: turning
    // 240 by 320 gives 320 - 240 = 80 pixels more.
    EXPECT_EQ(help->GetTextRect().Width(), portraitWidth + (GetScreenW() - GetScreenH()));
    EXPECT_LT(help->GetLineCount(), portraitLines);
    EXPECT_EQ(help->GetFirstVisibleLine(), 0);
    EXPECT_FALSE(help->IsUpArrowShown());
    EXPECT_TRUE(help->IsDownArrowShown());
    // The arrows moved to the new right edge.
    CRect down;
    help->GetDlgItem(CHelpDlg::kDownArrowId)->GetWindowRect(&down);
    // The arrows keep 5 pixels from the right edge of the turned screen; left at their portrait
    // place, they would stand inside the wider text.
    EXPECT_EQ(down.right, GetScreenW() - 5);
    display::WriteSnapshot(dialog_test::SnapshotFolder() / "help_landscape.png");
    core::InjectKeyPress(VK_TSOFT1);
  });
  EXPECT_EQ(RunHelp(&parent, &script, u"Help", text), IDOK);
}

// An empty text gives no lines at all, not one empty line, and shows no arrow for more below.
TEST_F(HelpDlgTest, AnEmptyTextLeavesTheAreaUnderTheTitleBlank) {
  Recorder parent;
  Script script;
  // Not 0, which is the expected count, so the test fails if the step never gets as far as
  // counting.
  int dark = -1;
  COLORREF titlePixel = 0;
  script.Then([&] {
    CHelpDlg* help = Viewer();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->GetLineCount(), 0);
    EXPECT_FALSE(help->IsDownArrowShown());
    display::Settle();
    CRect client;
    help->GetClientRect(&client);
    help->ClientToScreen(&client);
    dark = 0;
    // Starts below the title bar and tests every second pixel both ways, a quarter of the area.
    for (int y = client.top + 21; y < client.bottom; y += 2) {
      for (int x = client.left; x < client.right; x += 2) {
        if (display::ScreenPixel(x, y) != RGB(255, 255, 255)) ++dark;
      }
    }
    // Taken inside the title bar: a screen that was never painted could be white all over and pass
    // the count of dark pixels.
    titlePixel = display::ScreenPixel(client.left + 2, client.top + 10);
    core::InjectKeyPress(VK_TSOFT1);
  });
  EXPECT_EQ(RunHelp(&parent, &script, u"Nothing here", u""), IDOK);
  EXPECT_EQ(dark, 0);
  EXPECT_NE(titlePixel, RGB(255, 255, 255));  // the title bar is there
}

// Both forms come back from GetText with "\r\n", so a bare "\n" is widened and an existing pair is
// not doubled. The blank line counts as a line of its own, and the "&" stays in the text instead
// of being taken as a shortcut mark.
TEST_F(HelpDlgTest, TextsAreShownAsWrittenWithTheirLineBreaks) {
  // Line breaks may come as "\n" or already as "\r\n"; both give the same
  // lines.
  for (const char16_t* text : {u"Tom & Jerry\n\nThird", u"Tom & Jerry\r\n\r\nThird"}) {
    Recorder parent;
    Script script;
    script.Then([] {
      CHelpDlg* help = Viewer();
      ASSERT_NE(help, nullptr);
      ASSERT_EQ(help->GetLines().size(), 3u);
      EXPECT_EQ(help->GetLines()[0], u"Tom & Jerry");
      EXPECT_TRUE(help->GetLines()[1].IsEmpty());
      EXPECT_EQ(help->GetLines()[2], u"Third");
      EXPECT_EQ(help->GetText(), u"Tom & Jerry\r\n\r\nThird");
      core::InjectKeyPress(VK_TSOFT1);
    });
    EXPECT_EQ(RunHelp(&parent, &script, u"Help", text), IDOK);
  }
}

// Checks only that the picture was written, not what it shows. The Down key has a step of its own,
// so the snapshot is taken after the scroll.
TEST_F(HelpDlgTest, SnapshotForAPersonToLookAt) {
  Recorder parent;
  Script script;
  bool written = false;
  std::u16string text =
      u"Registration\n\nChoose a user name of 4 to 16 letters or digits. Your password must have at least "
      u"6 characters.\n\nA code will be sent to your phone by SMS: enter it on the next screen to activate "
      u"your account.\n\n" +
      NumberedLines(12);
  script.Then([&] { core::InjectKeyPress(VK_DOWN); });
  script.Then([&] {
    display::Settle();
    written = display::WriteSnapshot(dialog_test::SnapshotFolder() / "help_dlg.png");
    core::InjectKeyPress(VK_TSOFT1);
  });
  EXPECT_EQ(RunHelp(&parent, &script, u"Help", text), IDOK);
  EXPECT_TRUE(written);
}

}  // namespace
