/*
 * Runs the text entry dialog modally and drives it with scripted input, checking what it shows,
 * what it sends to its parent and what it returns. A test queues steps on a script, then RunEntry
 * sets up the dialog, starts the script and blocks in DoModal while the steps type, press keys and
 * look at the dialog. The steps leave their findings in locals captured by reference, which are
 * compared once DoModal has returned. A recorder window as parent collects the texts sent with
 * WM_TEXT_ENTERED. Input injected in one step has its effect read in a later one, so the order and
 * the splitting of the steps matter.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "afx/cedit_messages.h"
#include "app/main_dlg.h"
#include "core/clock.h"
#include "core/screen.h"
#include "display/headless_display.h"
#include "res/resource_ids.h"
#include "shell/menu_bar.h"
#include "ui/dialogs/dialog_test_support.h"
#include "ui/edit_dialog.h"
#include "ui/screen_metrics.h"

namespace {

using dialog_test::FindOne;
using dialog_test::Script;

// A top-level window that keeps the texts it is sent.
class TextRecorder : public CWnd {
 public:
  TextRecorder() { CWnd::CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, 0, 24, 240, 270, nullptr, 0); }
  // The window goes while the object is still a TextRecorder; in the base destructor, messages
  // sent during the destruction would no longer reach the WindowProc below.
  ~TextRecorder() override {
    if (m_hWnd) DestroyWindow();
  }
  std::vector<std::u16string> texts;
  // True if the dialog could still be found while the latest text was being delivered, which shows
  // that the text is sent before the dialog ends.
  bool dialogOpenWhenTold = false;

 protected:
  // Copies the text out of lParam during the message, so the tests can compare it after the dialog
  // and its buffers are gone. The wParam check is an EXPECT because a gtest ASSERT returns without
  // a value and would not compile in a function that returns an LRESULT.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_TEXT_ENTERED) {
      EXPECT_EQ(wParam, 0u);
      texts.emplace_back(reinterpret_cast<LPCTSTR>(lParam));
      dialogOpenWhenTold = FindOne<CEditDialog>() != nullptr;
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class EditDialogTest : public dialog_test::DialogFixture {
 protected:
  // Supplies the stack of open dialogs that GetTopDialog reads. gtest builds a new fixture for
  // each test, so no entry is carried over from one test to the next.
  CMainDlg main_;
};

// Looks the dialog up anew on each call, so no step holds a pointer to one that has ended. The
// result is null when none is open, and steps that go on to use it check for that first.
CEditDialog* Entry() { return FindOne<CEditDialog>(); }

// Gives a marker text when there is no dialog or edit, so that a missing dialog can't pass for an
// empty field in tests that expect u"".
std::u16string FieldText() {
  CEditDialog* dlg = Entry();
  if (!dlg || !dlg->GetEdit()) return u"<no dialog>";
  // Room for 1023 characters and the terminator, well above the largest field limit tested here
  // (320), so GetWindowText does not cut the text.
  TCHAR buffer[1024] = {};
  ::GetWindowText(dlg->GetEdit(), buffer, 1024);
  return buffer;
}

// Differs from IDOK (1) and IDCANCEL (2), the results the tests expect, so a dialog that had to be
// forced shut fails the comparison of results.
constexpr int kLeftOpen = -2;

// Ends a dialog that the steps failed to close, so the test fails instead of
// hanging.
void EndLeftOpen() {
  // For the tests that call ShowEditDialog, where the dialog object is out of the test's reach and
  // has to be looked up. Does nothing if the dialog has already closed.
  if (CEditDialog* dlg = Entry()) dlg->EndDialog(kLeftOpen);
}

// Runs a dialog over the recorder with the steps given; returns its result.
struct EntrySetup {
  int mode = EDIT_MODE_TEXT;
  UINT menu = IDR_MENU_BACK_SEND;
  std::u16string initial;
  // Where the dialog copies the text on IDOK. Null in the runs that look only at the recorder or
  // the field.
  CString* result = nullptr;
};

// Adds its own last step to the caller's script, so the caller must have queued all its steps
// before the call. That step refers to the local dialog, so a script serves for one run only.
INT_PTR RunEntry(TextRecorder* parent, Script* script, const EntrySetup& run) {
  CEditDialog dialog(parent);
  dialog.SetTitle(u"Enter text");
  // The mode must be set before the text, because SetText groups by the mode in force: in the
  // phone mode "1234567890" is stored as "123 456 7890", in the other modes unchanged.
  dialog.SetMode(run.mode);
  dialog.SetText(run.initial.c_str());
  dialog.SetMenuId(run.menu);
  dialog.SetResult(run.result);
  // A dialog that the steps failed to close ends here instead of hanging
  // the test (with a result no key gives).
  script->Then([&dialog] {
    // Ends the dialog only while its modal loop runs, so the result of a dialog closed by a key is
    // not overwritten.
    if (dialog.IsModalRunning()) dialog.EndDialog(kLeftOpen);
  });
  // Must come before DoModal, which returns only after the dialog has ended, and it is the steps
  // that end it.
  script->Start();
  return dialog.DoModal();
}

// The second soft key under either menu and Enter are three ways to the same end: one message to
// the parent, the same text in the result, and IDOK.
TEST_F(EditDialogTest, TypedTextIsSentToTheParentAndCopiedToTheResult) {
  struct Case {
    const char* name;
    UINT menu;
    UINT key;
  };
  for (const Case& c :
       {Case{"Send soft key", IDR_MENU_BACK_SEND, VK_TSOFT2},
        Case{"Continue soft key", IDR_MENU_BACK_CONTINUE, VK_TSOFT2}, Case{"Enter", IDR_MENU_BACK_SEND, VK_RETURN}}) {
    SCOPED_TRACE(c.name);
    TextRecorder parent;
    Script script;
    // Starts with another text, so the later comparison proves that the dialog replaced it.
    CString result = u"old";
    bool registered = false;
    script.Then([&] {
      // Without the null check, an empty stack and a missing dialog would compare equal and count
      // as registered.
      registered = main_.GetTopDialog() == Entry() && Entry() != nullptr;
      core::InjectText(u"My Group");
    });
    script.Then([&] { core::InjectKeyPress(c.key); });
    EntrySetup run;
    run.menu = c.menu;
    run.result = &result;
    EXPECT_EQ(RunEntry(&parent, &script, run), IDOK);
    EXPECT_EQ(parent.texts, std::vector<std::u16string>{u"My Group"});
    EXPECT_TRUE(parent.dialogOpenWhenTold);
    EXPECT_EQ(result, u"My Group");
    EXPECT_TRUE(registered);
    // The dialog must also leave the stack when it ends, or GetTopDialog would go on returning a
    // dialog that no longer exists.
    EXPECT_EQ(main_.GetTopDialog(), nullptr);
  }
}

// An empty field and one of blanks only are both refused, by the soft key and by Enter alike. Both
// flags start as false, so a step that never ran fails the test too.
TEST_F(EditDialogTest, ABlankFieldIsNotSentAndTheDialogStays) {
  for (const char16_t* typed : {u"", u"   "}) {
    TextRecorder parent;
    Script script;
    bool stillOpen[2] = {false, false};
    script.Then([&] { core::InjectText(typed); });
    script.Then([] { core::InjectKeyPress(VK_TSOFT2); });
    script.Then([&] {
      // Read before Enter is injected, so this flag tells of the soft key alone and the next one
      // of Enter.
      stillOpen[0] = Entry() != nullptr;
      core::InjectKeyPress(VK_RETURN);
    });
    script.Then([&] {
      stillOpen[1] = Entry() != nullptr;
      core::InjectKeyPress(VK_TSOFT1);  // "Back"
    });
    EXPECT_EQ(RunEntry(&parent, &script, EntrySetup{}), IDCANCEL);
    EXPECT_TRUE(stillOpen[0]);
    EXPECT_TRUE(stillOpen[1]);
    EXPECT_TRUE(parent.texts.empty());
  }
}

// Blanks count only in deciding whether the field is empty; a text that has other characters is
// not trimmed, so two blanks in front and one behind arrive with it.
TEST_F(EditDialogTest, LeadingAndTrailingBlanksAreSentAsTyped) {
  TextRecorder parent;
  Script script;
  script.Then([] { core::InjectText(u"  hi there "); });
  script.Then([] { core::InjectKeyPress(VK_TSOFT2); });
  EXPECT_EQ(RunEntry(&parent, &script, EntrySetup{}), IDOK);
  EXPECT_EQ(parent.texts, std::vector<std::u16string>{u"  hi there "});
}

// The text mode uses an ES_MULTILINE edit, which by itself would take a return character as a line
// break. The character is injected on its own between "ab" and "c", and the field must read "abc".
TEST_F(EditDialogTest, EnterNeverPutsALineBreakIntoTheField) {
  TextRecorder parent;
  Script script;
  std::u16string field;
  script.Then([] {
    core::InjectText(u"ab");
    core::InjectChar(u'\r');
    core::InjectText(u"c");
  });
  script.Then([&] {
    field = FieldText();
    core::InjectKeyPress(VK_TSOFT1);
  });
  EXPECT_EQ(RunEntry(&parent, &script, EntrySetup{}), IDCANCEL);
  EXPECT_EQ(field, u"abc");
}

// Two different keys: VK_TBACK edits the field, turning "abc" into "ab", while VK_TSOFT1 closes
// the dialog with IDCANCEL and leaves the caller's result alone.
TEST_F(EditDialogTest, BackErasesInTheFieldAndTheBackSoftKeyLeavesWithoutSending) {
  TextRecorder parent;
  Script script;
  CString result = u"unchanged";
  std::u16string afterBack;
  script.Then([] { core::InjectText(u"abc"); });
  script.Then([] { core::InjectKeyPress(VK_TBACK); });
  script.Then([&] {
    afterBack = FieldText();
    // Shows that the erasing key did not close the dialog. A failed ASSERT leaves only this step;
    // the last step added by RunEntry then ends the dialog.
    ASSERT_NE(Entry(), nullptr);
    core::InjectKeyPress(VK_TSOFT1);
  });
  EntrySetup run;
  run.result = &result;
  EXPECT_EQ(RunEntry(&parent, &script, run), IDCANCEL);
  EXPECT_EQ(afterBack, u"ab");
  EXPECT_TRUE(parent.texts.empty());
  EXPECT_EQ(result, u"unchanged");
}

// Pressing the key down erases one character and holding it clears the rest: "hello" becomes
// "hell", then empty. In the password mode the hold adds nothing, so "secret" stops at "secre".
TEST_F(EditDialogTest, HoldingBackClearsTheFieldExceptInThePasswordMode) {
  struct Case {
    int mode;
    const char16_t* typed;
    const char16_t* afterHold;
  };
  for (const Case& c : {Case{EDIT_MODE_TEXT, u"hello", u""}, Case{EDIT_MODE_DIGITS, u"4711", u""},
                        Case{EDIT_MODE_PASSWORD, u"secret", u"secre"}}) {
    SCOPED_TRACE(c.mode);
    // Puts time under the test's control: the hold lasts as long as the Advance below says, with
    // no real waiting.
    core::ScopedVirtualClock clock;
    TextRecorder parent;
    Script script;
    std::u16string field;
    script.Then([&] { core::InjectText(c.typed); });
    script.Then([&] {
      core::InjectKey(VK_TBACK, core::KeyState::Down);  // erases one at once
    });
    script.Then([&] {
      clock.Advance(shell::kBackHoldMs);
      // Lets the elapsed hold take effect while the key is still down; releasing it first would
      // end the hold before the field is cleared.
      display::Settle();
      core::InjectKey(VK_TBACK, core::KeyState::Up);
    });
    script.Then([&] {
      field = FieldText();
      core::InjectKeyPress(VK_TSOFT1);
    });
    EntrySetup run;
    run.mode = c.mode;
    EXPECT_EQ(RunEntry(&parent, &script, run), IDCANCEL);
    EXPECT_EQ(field, c.afterHold);
  }
}

// The dialog holds three edits, of which exactly one is visible, has the focus and is returned by
// GetEdit. The phone and digit modes share IDC_EDIT_NUMBER.
TEST_F(EditDialogTest, EachModeShowsItsOwnEditWithItsLimit) {
  struct Case {
    int mode;
    UINT edit;
    int limit;
    DWORD style;
  };
  // The last row passes a bare 7 as the mode and expects the same edit, limit and style as the
  // digit mode.
  const Case cases[] = {
      {EDIT_MODE_PASSWORD, IDC_EDIT_PASSWORD, 20, ES_PASSWORD},
      {EDIT_MODE_PHONE, IDC_EDIT_NUMBER, 320, ES_NUMBER},
      {EDIT_MODE_TEXT, IDC_EDIT_TEXT, 320, ES_MULTILINE},
      {EDIT_MODE_DIGITS, IDC_EDIT_NUMBER, 320, ES_NUMBER},
      {7, IDC_EDIT_NUMBER, 320, ES_NUMBER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TextRecorder parent;
    Script script;
    script.Then([&] {
      CEditDialog* dlg = Entry();
      ASSERT_NE(dlg, nullptr);
      EXPECT_EQ(dlg->GetEdit(), ::GetDlgItem(dlg->GetSafeHwnd(), static_cast<int>(c.edit)));
      EXPECT_EQ(dlg->GetLimit(), c.limit);
      // The limit is held twice, by the dialog and by the edit control itself, and the two must
      // agree.
      EXPECT_EQ(::SendMessage(dlg->GetEdit(), EM_GETLIMITTEXT, 0, 0), c.limit);
      EXPECT_NE(::GetWindowLong(dlg->GetEdit(), GWL_STYLE) & c.style, 0);
      EXPECT_EQ(::GetFocus(), dlg->GetEdit());
      for (UINT id : {IDC_EDIT_PASSWORD, IDC_EDIT_TEXT, IDC_EDIT_NUMBER}) {
        // Comparing with FALSE turns the BOOL into a bool, so that it can be matched with the
        // result of id == c.edit.
        EXPECT_EQ(::IsWindowVisible(::GetDlgItem(dlg->GetSafeHwnd(), static_cast<int>(id))) != FALSE, id == c.edit)
            << id;
      }
      core::InjectKeyPress(VK_TSOFT1);
    });
    EntrySetup run;
    run.mode = c.mode;
    EXPECT_EQ(RunEntry(&parent, &script, run), IDCANCEL);
  }
}

TEST_F(EditDialogTest, TypingStopsAtTheLimitAndAFullFieldIsSentWhole) {
  struct Case {
    int mode;
    char16_t ch;
    std::size_t limit;
  };
  for (const Case& c :
       {Case{EDIT_MODE_PASSWORD, u'p', 20}, Case{EDIT_MODE_TEXT, u'x', 320}, Case{EDIT_MODE_DIGITS, u'7', 320}}) {
    SCOPED_TRACE(c.mode);
    TextRecorder parent;
    Script script;
    // Five characters more than fit: 25 typed in the password mode must send 20, and 325 in the
    // others must send 320.
    const std::u16string typed(c.limit + 5, c.ch);
    script.Then([&] { core::InjectText(typed.c_str()); });
    script.Then([] { core::InjectKeyPress(VK_RETURN); });
    EntrySetup run;
    run.mode = c.mode;
    EXPECT_EQ(RunEntry(&parent, &script, run), IDOK);
    ASSERT_EQ(parent.texts.size(), 1u);
    EXPECT_EQ(parent.texts[0], std::u16string(c.limit, c.ch));
  }
}

// Other characters are dropped one by one and the digits around them kept, so "a1b2-3" leaves
// "123".
TEST_F(EditDialogTest, DigitModesTakeOnlyDigits) {
  TextRecorder parent;
  Script script;
  std::u16string field;
  script.Then([] { core::InjectText(u"a1b2-3"); });
  script.Then([&] {
    field = FieldText();
    core::InjectKeyPress(VK_TSOFT1);
  });
  EntrySetup run;
  run.mode = EDIT_MODE_DIGITS;
  EXPECT_EQ(RunEntry(&parent, &script, run), IDCANCEL);
  EXPECT_EQ(field, u"123");
}

// Blanks go in after the third and sixth digits, but only once another digit follows: "123" stays,
// "123 4" gets one. Erasing the 4 takes its blank along and gives "123" again. The blanks belong
// to the display alone, so "123 456 7890" is sent and copied as "1234567890".
TEST_F(EditDialogTest, PhoneDigitsAreGroupedAsTypedAndSentWithoutBlanks) {
  TextRecorder parent;
  Script script;
  std::vector<std::u16string> seen;
  // Queued as a step of its own between two inputs, so each entry in seen shows the field after
  // the input before it has been handled.
  auto look = [&] { seen.push_back(FieldText()); };
  script.Then([] { core::InjectText(u"123"); });
  script.Then(look).Then([] { core::InjectText(u"4"); });
  script.Then(look).Then([] { core::InjectKeyPress(VK_TBACK); });
  script.Then(look).Then([] { core::InjectText(u"4567"); });
  script.Then(look).Then([] { core::InjectKeyPress(VK_TBACK); });
  script.Then(look).Then([] { core::InjectText(u"7890"); });
  script.Then([&] {
    look();
    // The caret stays at the end of the grouped text.
    DWORD start = 0, end = 0;
    ::SendMessage(Entry()->GetEdit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Ten digits and two blanks make 12; equal start and end mean a caret with nothing selected.
    EXPECT_EQ(start, 12u);
    EXPECT_EQ(end, 12u);
    core::InjectKeyPress(VK_TSOFT2);
  });
  CString result;
  EntrySetup run;
  run.mode = EDIT_MODE_PHONE;
  run.result = &result;
  EXPECT_EQ(RunEntry(&parent, &script, run), IDOK);
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"123", u"123 4", u"123", u"123 456 7", u"123 456", u"123 456 7890"}));
  EXPECT_EQ(parent.texts, std::vector<std::u16string>{u"1234567890"});
  EXPECT_EQ(result, u"1234567890");
}

// Typing leaves "123 456 7890" in the field; Home and "0" then put an eleventh digit in front. All
// eleven must arrive in order.
TEST_F(EditDialogTest, APhoneNumberEditedInTheMiddleStillSendsItsDigits) {
  // With the caret moved back, the blanks no longer sit at 3 and 7; the
  // number sent is still every digit and no blank.
  TextRecorder parent;
  Script script;
  script.Then([] { core::InjectText(u"1234567890"); });
  script.Then([] {
    core::InjectKeyPress(VK_HOME);
    core::InjectText(u"0");
  });
  script.Then([] { core::InjectKeyPress(VK_TSOFT2); });
  EntrySetup run;
  run.mode = EDIT_MODE_PHONE;
  EXPECT_EQ(RunEntry(&parent, &script, run), IDOK);
  ASSERT_EQ(parent.texts.size(), 1u);
  EXPECT_EQ(parent.texts[0], u"01234567890");
}

// The first part looks only at what SetText stores, with dialogs that are never shown. The initial
// text has a shorter limit than typing: 300 characters are cut to 259, while the field takes 320.
// A phone text of two digits has nothing to group and stays "12".
TEST_F(EditDialogTest, TheInitialTextIsCutAndGroupedOnlyInThePhoneMode) {
  struct Case {
    int modeBeforeText;
    std::u16string text;
    std::u16string stored;
  };
  const std::u16string longText(300, u'a');
  const Case cases[] = {
      {EDIT_MODE_TEXT, u"1234567890", u"1234567890"},   {EDIT_MODE_PHONE, u"1234567890", u"123 456 7890"},
      {EDIT_MODE_PHONE, u"12345", u"123 45"},           {EDIT_MODE_PHONE, u"12", u"12"},
      {EDIT_MODE_DIGITS, u"1234567890", u"1234567890"}, {EDIT_MODE_TEXT, longText, std::u16string(259, u'a')},
  };
  for (const Case& c : cases) {
    CEditDialog dlg(nullptr);
    dlg.SetMode(c.modeBeforeText);
    dlg.SetText(c.text.c_str());
    EXPECT_EQ(dlg.GetInitialText(), c.stored.c_str());
  }
  // The initial text is in the field with the caret after it.
  TextRecorder parent;
  Script script;
  std::u16string field;
  // If the initial text were selected, the typed character would replace it; "Hello!" shows a bare
  // caret at the end.
  script.Then([&] { core::InjectText(u"!"); });
  script.Then([&] {
    field = FieldText();
    core::InjectKeyPress(VK_TSOFT1);
  });
  EntrySetup run;
  run.initial = u"Hello";
  EXPECT_EQ(RunEntry(&parent, &script, run), IDCANCEL);
  EXPECT_EQ(field, u"Hello!");
}

// ShowEditDialog returns 1 when the text was sent and 0 when the user went back, not IDOK and
// IDCANCEL, and on 0 the caller's string keeps its old value.
TEST_F(EditDialogTest, ShowEditDialogReportsHowItEnded) {
  {
    Script script;
    CString result = u"before";
    script.Then([] { core::InjectKeyPress(VK_TSOFT1); }).Then(EndLeftOpen);
    script.Start();
    EXPECT_EQ(ShowEditDialog(&result, nullptr, u"Name", u"alice", EDIT_MODE_TEXT), 0);
    EXPECT_EQ(result, u"before");
  }
  {
    // The initial text is never grouped here, even in the phone mode.
    Script script;
    CString result;
    std::u16string field;
    CString title;
    script.Then([&] {
      field = FieldText();
      title = Entry() ? Entry()->GetTitle() : CString();
      core::InjectKeyPress(VK_TSOFT2);
    });
    script.Then(EndLeftOpen);
    script.Start();
    // The digits 3 and 7 stand just where the blanks of a grouped number would be. Removing
    // characters by position would give "01245689", so the blanks have to be found by what they
    // are.
    EXPECT_EQ(ShowEditDialog(&result, nullptr, u"Number", u"0123456789", EDIT_MODE_PHONE), 1);
    EXPECT_EQ(field, u"0123456789");
    EXPECT_EQ(title, u"Number");
    // No digit is lost for sitting where a group blank would be.
    EXPECT_EQ(result, u"0123456789");
  }
}

TEST_F(EditDialogTest, TheTitleBandAndTheFieldFollowTheScreen) {
  TextRecorder parent;
  Script script;
  const int c = GetCaptionH();
  // The title band is four fifths of the caption height, rounded down: a caption of 24 would give
  // 19.
  const int b = static_cast<int>(c * 0.8);
  COLORREF band = 0, topLine = 0, bandLine = 0, belowBand = 0;
  CRect edit, editLandscape, placedLandscape;
  script.Then([&] {
    CEditDialog* dlg = Entry();
    ASSERT_NE(dlg, nullptr);
    display::Settle();
    CRect placed;
    dlg->GetWindowRect(&placed);
    EXPECT_EQ(placed.top, c);
    band = display::ScreenPixel(200, placed.top + b / 2);
    topLine = display::ScreenPixel(200, placed.top);
    bandLine = display::ScreenPixel(200, placed.top + b);
    belowBand = display::ScreenPixel(200, placed.top + b + 3);
    ::GetWindowRect(dlg->GetEdit(), &edit);
    // Makes the rectangle relative to the top of the dialog, so it can be compared with sizes
    // worked out from the dialog's own height.
    edit.OffsetRect(0, -placed.top);
    display::WriteSnapshot(dialog_test::SnapshotFolder() / "edit_dialog.png");
    core::RotateScreen();
    display::Settle();
    dlg->GetWindowRect(&placedLandscape);
    ::GetWindowRect(dlg->GetEdit(), &editLandscape);
    editLandscape.OffsetRect(0, -placedLandscape.top);
    display::WriteSnapshot(dialog_test::SnapshotFolder() / "edit_dialog_landscape.png");
    core::InjectKeyPress(VK_TSOFT1);
  });
  EntrySetup run;
  run.initial = u"Friends from school";
  EXPECT_EQ(RunEntry(&parent, &script, run), IDCANCEL);
  EXPECT_EQ(band, RGB(178, 178, 178));
  EXPECT_EQ(topLine, RGB(255, 255, 255));
  EXPECT_EQ(bandLine, RGB(255, 255, 255));
  EXPECT_NE(belowBand, RGB(178, 178, 178));
  // The portrait screen size; for the turned screen the two change places, so h is the width and w
  // the height in the last two checks. The field starts one row under the line at b and keeps a
  // margin of one pixel at the sides and the bottom.
  const int w = 240, h = 320, m = GetMenuH();
  EXPECT_EQ(edit, CRect(1, b + 1, w - 1, (h - c - m) - 1));
  // Turned: the work area of the landscape screen, above the soft-key bar.
  EXPECT_EQ(placedLandscape, CRect(0, c, h, w - m));
  EXPECT_EQ(editLandscape, CRect(1, b + 1, h - 1, (w - c - m) - 1));
}

}  // namespace
