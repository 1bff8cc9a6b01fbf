// The edit control as a window: messages, notifications, typing through
// the message loop, painting, and its line breaking against the text
// utilities' wrap.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/cdc.h"
#include "afx/cedit_control.h"
#include "afx/cedit_messages.h"
#include "afx/cstring_list.h"
#include "core/input.h"
#include "core/platform_reset.h"
#include "core/window.h"
#include "gdi/framebuffer.h"
#include "gdi/gdi_state.h"
#include "ui/text_utils.h"

namespace {

// Stands in for the dialog that owns the edits. It records each WM_COMMAND, with the control id
// from the low word and the notification code from the high word, then passes the message on to
// the class procedure.
class Parent : public core::WindowHandler {
 public:
  std::vector<std::pair<int, UINT>> commands;  // (id, code)
  LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_COMMAND) commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
    return core::CallClassProc(hwnd, msg, wParam, lParam);
  }
  // Counts over all edits of the test since it began; the list is never cleared, so later
  // expectations include the earlier notifications.
  int Count(UINT code) const {
    int n = 0;
    for (auto& c : commands) n += c.second == code;
    return n;
  }
};

// The caller owns the returned font and has to delete it.
HFONT MakeFont(int height = 17) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  lf.lfQuality = 1;
  const std::u16string face = u"System";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  return CreateFontIndirect(&lf);
}

class EditWindow : public ::testing::Test {
 protected:
  // The order matters: the reset comes first so nothing registered or created here is lost, and
  // the edit class must be registered before a test calls Edit(). The parent is visible so that
  // its child edits can be painted.
  void SetUp() override {
    core::ResetPlatformForTests();
    gdi::ResetScreen();
    afx::edit::RegisterEditClass();
    parent_ = core::CreateWindowWithHandler(&parent_handler_, 0, nullptr, u"", WS_POPUP | WS_VISIBLE,
                                            RECT{0, 0, 240, 320}, nullptr, 0, nullptr);
    font_ = MakeFont();
  }
  void TearDown() override {
    core::ResetPlatformForTests();
    // WM_SETFONT does not hand over ownership, so the fixture deletes the font, and only after the
    // reset, because the test's edits were told to use it.
    DeleteObject(font_);
  }
  // Takes a rectangle by its edges and turns it into position and size: {10, 10, 200, 30} makes an
  // edit 190 wide and 20 high. For a child window the menu argument carries the control id, which
  // comes back in the parent's commands.
  HWND Edit(DWORD style, RECT r, int id = 7, const char16_t* text = u"") {
    HWND h = CreateWindowEx(0, kEditClassName, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, parent_, reinterpret_cast<void*>(std::intptr_t{id}), nullptr, nullptr);
    SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), 0);
    return h;
  }
  static std::u16string Text(HWND h) {
    // GetWindowText counts the terminator in its capacity, hence one more than the length; the
    // resize then cuts it off again.
    std::u16string s(static_cast<std::size_t>(GetWindowTextLength(h)) + 1, u'\0');
    s.resize(static_cast<std::size_t>(GetWindowText(h, s.data(), static_cast<int>(s.size()))));
    return s;
  }
  static std::vector<std::u16string> Lines(HWND h) {
    std::vector<std::u16string> out;
    const int n = static_cast<int>(SendMessage(h, EM_GETLINECOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      const auto start = SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
      // EM_LINELENGTH takes a character index, not a line number, so the line's start has to be
      // looked up first.
      const auto len = SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
      std::u16string buf(static_cast<std::size_t>(std::max<LRESULT>(len, 1)) + 1, u'\0');
      // EM_GETLINE reads its capacity from the first unit of the buffer and then overwrites it
      // with text. It writes no terminator, so the returned count alone gives the length; an empty
      // line passes capacity 0 and yields an empty string.
      buf[0] = static_cast<char16_t>(len);
      const auto got = SendMessage(h, EM_GETLINE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
      buf.resize(static_cast<std::size_t>(got));
      out.push_back(buf);
    }
    return out;
  }
  Parent parent_handler_;
  HWND parent_ = nullptr;
  HFONT font_ = nullptr;
};

TEST_F(EditWindow, TypingThroughTheLoopRaisesEnChangeAndSetTextDoesNot) {
  HWND e = Edit(ES_AUTOHSCROLL, RECT{10, 10, 200, 30}, 42);
  SetFocus(e);
  core::InjectText(u"Hi there");
  core::PumpPending();
  EXPECT_EQ(Text(e), u"Hi there");
  // One notification for each of the eight characters of "Hi there".
  EXPECT_EQ(parent_handler_.Count(EN_CHANGE), 8);
  EXPECT_EQ(parent_handler_.commands.back().first, 42);
  EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));

  SetWindowText(e, u"set by the program");
  EXPECT_EQ(parent_handler_.Count(EN_CHANGE), 8);
  EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
  // Keys that type characters go through TranslateMessage.
  SendMessage(e, EM_SETSEL, 100, 100);
  // The 7 is typed at the end, the first Backspace removes it and the second takes the final m.
  // That makes three changes, so the count goes from 8 to 11.
  core::InjectKeyPress('7');
  core::InjectKeyPress(VK_BACK);
  core::InjectKeyPress(VK_BACK);
  core::PumpPending();
  EXPECT_EQ(Text(e), u"set by the progra");
  EXPECT_EQ(parent_handler_.Count(EN_CHANGE), 11);
}

TEST_F(EditWindow, NumberLowerCaseAndLimitThroughTheLoop) {
  HWND num = Edit(ES_NUMBER | ES_AUTOHSCROLL, RECT{0, 0, 200, 20}, 1);
  SendMessage(num, EM_LIMITTEXT, 4, 0);
  SetFocus(num);
  // Refused letters do not use up the limit: 1, 2, 3 and 4 fill it, and the 5 is dropped.
  core::InjectText(u"12ab345");
  core::PumpPending();
  EXPECT_EQ(Text(num), u"1234");

  HWND low = Edit(ES_LOWERCASE | ES_AUTOHSCROLL, RECT{0, 30, 200, 50}, 2);
  SetFocus(low);
  core::InjectText(u"MiXeD");
  core::PumpPending();
  EXPECT_EQ(Text(low), u"mixed");
  // The limit is for typing only.
  SetWindowText(num, u"123456789");
  EXPECT_EQ(Text(num), u"123456789");
}

TEST_F(EditWindow, BackHotKeyErasesAndAHoldClearsOnlyWithTheExtendedStyle) {
  HWND e = Edit(ES_AUTOHSCROLL, RECT{0, 0, 200, 20});
  SetWindowText(e, u"abc");
  SendMessage(e, EM_SETSEL, 4, 4);
  // The low word of the parameter holds the modifiers and the high word the key, so 0 is a plain
  // press.
  SendMessage(e, WM_HOTKEY, 0, MAKELPARAM(0, VK_TBACK));
  EXPECT_EQ(Text(e), u"ab");
  SendMessage(e, WM_HOTKEY, 0, MAKELPARAM(MOD_HOLD, VK_TBACK));
  EXPECT_EQ(Text(e), u"ab");
  // The first value is the mask of bits to change, the second their new state; the result is the
  // previous style, here 0.
  EXPECT_EQ(SendMessage(e, EM_SETEXTENDEDSTYLE, ES_EX_CLEARONBACKPRESSHOLD, ES_EX_CLEARONBACKPRESSHOLD), 0);
  EXPECT_EQ(SendMessage(e, EM_GETEXTENDEDSTYLE, 0, 0), static_cast<LRESULT>(ES_EX_CLEARONBACKPRESSHOLD));
  SendMessage(e, WM_HOTKEY, 0, MAKELPARAM(MOD_HOLD, VK_TBACK));
  EXPECT_EQ(Text(e), u"");
  // The press and the clearing hold count; the ignored hold and SetWindowText add nothing.
  EXPECT_EQ(parent_handler_.Count(EN_CHANGE), 2);
  // Another hot key is not the Back key.
  SetWindowText(e, u"x");
  SendMessage(e, EM_SETSEL, 1, 1);
  SendMessage(e, WM_HOTKEY, 0, MAKELPARAM(0, VK_LEFT));
  EXPECT_EQ(Text(e), u"x");
}

TEST_F(EditWindow, GetLineCopiesNoMoreThanTheCapacityAndNoTerminator) {
  HWND e = Edit(ES_MULTILINE, RECT{0, 0, 200, 50}, 3, u"first\r\n\r\nthird line");
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 3);
  // "first" takes 0 to 4 and its break 5 and 6, so the empty line starts at 7, its own break takes
  // 7 and 8, and the third line starts at 9.
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 2, 0), 9);
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 3, 0), -1);
  EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 7, 0), 0);  // the empty line
  // The first unit announces room for three characters; the marks behind it show whether the
  // control writes past them, even a terminator.
  char16_t buf[8] = {3, u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
  EXPECT_EQ(SendMessage(e, EM_GETLINE, 2, reinterpret_cast<LPARAM>(buf)), 3);
  EXPECT_EQ(std::u16string(buf, 5), u"thi##");
  EXPECT_EQ(Lines(e), (std::vector<std::u16string>{u"first", u"", u"third line"}));
  // An empty edit has one line.
  SetWindowText(e, u"");
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(EditWindow, MultiLineCountDoesNotDependOnHeight) {
  const char16_t* text = u"A rather long sentence that has to wrap over several lines of a narrow edit";
  // Both edits have the same width, so the wrap must agree although the first shows far fewer of
  // its lines.
  HWND low = Edit(ES_MULTILINE, RECT{0, 0, 90, 20}, 1, text);
  HWND high = Edit(ES_MULTILINE, RECT{0, 0, 90, 600}, 2, text);
  const auto n = SendMessage(low, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(n, 3);
  EXPECT_EQ(n, SendMessage(high, EM_GETLINECOUNT, 0, 0));
  EXPECT_EQ(Lines(low), Lines(high));
}

// The one wrap rule: an edit of the wrap width with 1-pixel margins and the
// DC's font breaks exactly where the text utilities say.
TEST_F(EditWindow, WrapMatchesTheTextUtilitiesOnATableOfTexts) {
  const std::u16string texts[] = {
      u"",
      u"short",
      u"The quick brown fox jumps over the lazy dog",
      u"Supercalifragilisticexpialidocious is a long word indeed",
      u"trailing blanks stay    on    the line      ",
      u"   leading blanks",
      u"line one\r\nline two\r\n\r\nafter an empty line\r\n",
      u"http://www.example.com/a/very/long/address/that/cannot/break/at/blanks?x=1&y=2",
      u"Mixed \u00E9\u00E8\u00EA accents and \u4E2D\u6587 wide characters in one text",
      u"a b c d e f g h i j k l m n o p q r s t u v w x y z",
  };
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CFont* font = CFont::FromHandle(font_);
  CFont* old = dc.SelectObject(font);
  for (int width : {40, 90, 150, 233}) {
    for (const auto& t : texts) {
      CStringList expected;
      RECT r;
      // Gives the expected line count and fills the list with the lines, measured with the font
      // selected into the DC.
      const int n = WrapTextWithEdit(nullptr, &dc, &r, CString(t), 0, 0, width, &expected);
      HWND e = Edit(ES_MULTILINE, RECT{0, 0, width, 50}, 9, t.c_str());
      // One pixel on each side, left in the low word and right in the high word. Other margins
      // would change the room for text and with it the breaks.
      SendMessage(e, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(1, 1));
      const auto got = Lines(e);
      // Must stop the test on a mismatch, because the loop below indexes the edit's lines by the
      // expected list's positions.
      ASSERT_EQ(static_cast<int>(got.size()), n) << "width " << width << " text " << CString(t).ToUtf8();
      int i = 0;
      for (POSITION p = expected.GetHeadPosition(); p; ++i) {
        EXPECT_EQ(got[static_cast<std::size_t>(i)], expected.GetNext(p).str()) << "width " << width;
      }
      // Four widths and ten texts make 40 edits in the same place, so each goes before the next is
      // made.
      DestroyWindow(e);
    }
  }
  // The DC gets its first font back, so the fixture's font is no longer selected when it is
  // deleted.
  dc.SelectObject(old);
}

TEST_F(EditWindow, AutoScrollKeepsTheCaretInViewAndWithoutItTypingStops) {
  HWND scrolls = Edit(ES_AUTOHSCROLL, RECT{0, 0, 60, 20}, 1);
  SetFocus(scrolls);
  core::InjectText(u"a text much wider than the edit");
  core::PumpPending();
  EXPECT_EQ(Text(scrolls), u"a text much wider than the edit");
  EXPECT_GT(afx::edit::XScrollForTests(scrolls), 0);
  RECT caret = afx::edit::CaretRectForTests(scrolls);
  EXPECT_GE(caret.left, 0);
  EXPECT_LT(caret.left, 60);
  // Home scrolls back to the start.
  core::InjectKeyPress(VK_HOME);
  core::PumpPending();
  EXPECT_EQ(afx::edit::XScrollForTests(scrolls), 0);

  // Without ES_AUTOHSCROLL a character that no longer fits the width is refused. How many fit
  // depends on the font's widths, so the bounds below are loose: more than 3 and fewer than 20 of
  // the 31 characters.
  HWND fixed = Edit(0, RECT{0, 30, 60, 50}, 2);
  SetFocus(fixed);
  core::InjectText(u"a text much wider than the edit");
  core::PumpPending();
  const std::u16string kept = Text(fixed);
  EXPECT_LT(kept.size(), 20u);
  EXPECT_GT(kept.size(), 3u);
  EXPECT_EQ(afx::edit::XScrollForTests(fixed), 0);
}

TEST_F(EditWindow, CaretShowsOnlyWithTheFocus) {
  HWND a = Edit(ES_AUTOHSCROLL, RECT{0, 0, 100, 20}, 1);
  HWND b = Edit(ES_AUTOHSCROLL, RECT{0, 30, 100, 50}, 2);
  SetFocus(a);
  EXPECT_TRUE(afx::edit::HasCaretForTests(a));
  SetFocus(b);
  EXPECT_FALSE(afx::edit::HasCaretForTests(a));
  EXPECT_TRUE(afx::edit::HasCaretForTests(b));
  // Focus arrives twice, at a and then at b, but leaves only once, from a.
  EXPECT_EQ(parent_handler_.Count(EN_SETFOCUS), 2);
  EXPECT_EQ(parent_handler_.Count(EN_KILLFOCUS), 1);
}

TEST_F(EditWindow, PasswordPaintsStars) {
  HWND pw = Edit(ES_PASSWORD | ES_AUTOHSCROLL, RECT{0, 0, 120, 20}, 1, u"abc");
  HWND stars = Edit(ES_AUTOHSCROLL, RECT{0, 40, 120, 60}, 2, u"***");
  // Lets the pending paints run before the pixels are read. Neither edit is given the focus, so no
  // caret can make the two differ.
  core::PumpPending();
  const auto screen = gdi::ScreenSurface();
  int inked = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 120; ++x) {
      // The second edit has the same size and lies 40 pixels lower, so each pixel must equal the
      // one 40 rows below it.
      EXPECT_EQ(screen->Get(x, y), screen->Get(x, y + 40)) << x << "," << y;
      inked += screen->Get(x, y) != gdi::kWhite;
    }
  }
  // Two blank edits would match as well, so some pixel has to differ from white.
  EXPECT_GT(inked, 0);
  // The text itself is still the real one.
  EXPECT_EQ(Text(pw), u"abc");
  (void)stars;
}

}  // namespace
