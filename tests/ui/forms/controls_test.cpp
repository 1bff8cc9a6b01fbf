// The field control, check box, text label and title bar one by one: their
// messages to the parent, their state rules and what they paint.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "afx/cdc.h"
#include "afx/cedit_control.h"
#include "core/input.h"
#include "core/platform_reset.h"
#include "core/screen.h"
#include "display/headless_display.h"
#include "gdi/framebuffer.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "ui/app_messages.h"
#include "ui/check_box.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/input_edit.h"
#include "ui/palette.h"
#include "ui/text_label.h"
#include "ui/title_bar.h"

namespace {

struct Got {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

class Parent : public core::WindowHandler {
 public:
  std::vector<Got> got;
  LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_KEYDOWN || msg >= WM_USER) got.push_back({msg, wParam, lParam});
    return core::CallClassProc(hwnd, msg, wParam, lParam);
  }
  int Count(UINT msg) const {
    int n = 0;
    for (auto& g : got) n += g.msg == msg;
    return n;
  }
};

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetPlatformForTests();
    gdi::ResetScreen();
    res::RegisterAppResources();
    hwnd_ = core::CreateWindowWithHandler(&parent_, 0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 24, 240, 294},
                                          nullptr, 0, nullptr);
    SetActiveWindow(hwnd_);
    parent_wnd_ = CWnd::FromHandle(hwnd_);
  }
  void TearDown() override { core::ResetPlatformForTests(); }

  // Screen pixel at client point (x, y) of a control.
  static COLORREF At(CWnd& w, int x, int y) {
    POINT p{x, y};
    w.ClientToScreen(&p);
    return display::ScreenPixel(p.x, p.y);
  }
  static int Ink(CWnd& w, const CRect& r, COLORREF background = kWhite) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(w, x, y) != background;
    return n;
  }

  Parent parent_;
  HWND hwnd_ = nullptr;
  CWnd* parent_wnd_ = nullptr;
};

TEST_F(Controls, SetTextCutsByInputTypeInEditModeOnly) {
  const CString long_text(u'x', 200);
  struct Case {
    int type;
    int kept;
  } cases[] = {
      {INPUT_PASSWORD, 160}, {INPUT_NUMBER, 160}, {INPUT_TEXT, 200}, {INPUT_PLAIN, 200}, {INPUT_TEXT_AREA, 200}};
  int id = 1;
  for (const Case& c : cases) {
    CInputBox box;
    ASSERT_TRUE(
        CreateEditField(&box, RECT{5, 20, 216, 42}, parent_wnd_, id++, FALSE, c.type, FALSE, kFormControlStyle));
    box.SetText(long_text, ALIGN_LEFT, 0);
    EXPECT_EQ(box.GetText().GetLength(), c.kept) << c.type;
  }
  CString over(u'y', 400);
  CInputBox area;
  CreateEditField(&area, RECT{5, 20, 216, 42}, parent_wnd_, 9, FALSE, INPUT_TEXT_AREA, FALSE, kFormControlStyle);
  area.SetText(over, ALIGN_LEFT, 0);
  EXPECT_EQ(area.GetText().GetLength(), 320);
  CInputBox button;
  CreateButton(&button, RECT{5, 50, 216, 72}, parent_wnd_, 10, long_text, FALSE, kFormControlStyle);
  EXPECT_EQ(button.GetText().GetLength(), 200);
}

TEST_F(Controls, FocusingShowsTheEditAndUnfocusingKeepsWhatWasTyped) {
  CInputBox box;
  ASSERT_TRUE(CreateEditFieldWithText(&box, RECT{5, 20, 216, 42}, parent_wnd_, 3, u"ab", TRUE, INPUT_TEXT, FALSE,
                                      kFormControlStyle));
  CInputEdit* edit = box.GetEdit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(::GetFocus(), edit->m_hWnd);
  EXPECT_TRUE(edit->IsWindowVisible());
  // Setting the text put the caret at the start; the focus look puts it
  // after the text.
  box.SetFocused(TRUE);
  core::InjectText(u"cd");
  display::Settle();
  // The caret went after the text, so typing appends.
  EXPECT_EQ(box.GetText(), CString(u"abcd"));  // before the field loses the focus
  box.SetFocused(FALSE);
  display::Settle();
  EXPECT_FALSE(edit->IsWindowVisible());
  EXPECT_EQ(box.GetText(), CString(u"abcd"));
  CRect inner;
  box.GetClientRect(&inner);
  inner.DeflateRect(3, 3);
  EXPECT_GT(Ink(box, inner), 0);  // the box paints the text itself now
  // The form moving the focus is not an activation.
  EXPECT_EQ(parent_.Count(WM_FIELD_ACTIVATED), 0);
}

TEST_F(Controls, TouchingTheEditReportsActivationUnlessLocked) {
  CInputBox a, b;
  CreateEditField(&a, RECT{5, 20, 216, 42}, parent_wnd_, 11, TRUE, INPUT_TEXT, FALSE, kFormControlStyle);
  CreateEditField(&b, RECT{5, 50, 216, 72}, parent_wnd_, 12, FALSE, INPUT_TEXT, FALSE, kFormControlStyle);
  // Focusing the focused field again must not leave a stale skip behind.
  a.SetFocused(TRUE);
  b.SetLocked(TRUE);
  b.SendMessage(WM_LBUTTONDOWN, 0, 0);  // shows b's edit and focuses it
  EXPECT_EQ(parent_.Count(WM_FIELD_PRESSED), 1);
  EXPECT_EQ(parent_.Count(WM_FIELD_ACTIVATED), 0);  // the locked edit said nothing
  EXPECT_FALSE(afx::edit::HasCaretForTests(b.GetEdit()->m_hWnd));
  b.SetLocked(FALSE);
  a.SendMessage(WM_LBUTTONDOWN, 0, 0);
  ASSERT_EQ(parent_.Count(WM_FIELD_ACTIVATED), 1);
  EXPECT_EQ(parent_.got.back().wParam, 11u);
  EXPECT_TRUE(a.IsFocused());
  a.SendMessage(WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(parent_.Count(WM_FIELD_ACTIVATED), 2);
}

TEST_F(Controls, RowKeysGoToTheDialogAndOtherKeysStayWithTheEdit) {
  CInputBox box;
  CreateEditField(&box, RECT{5, 20, 216, 42}, parent_wnd_, 4, TRUE, INPUT_TEXT, FALSE, kFormControlStyle);
  for (UINT vk : {static_cast<UINT>(VK_UP), static_cast<UINT>(VK_DOWN), static_cast<UINT>(VK_RETURN),
                  static_cast<UINT>('A'), static_cast<UINT>(VK_LEFT)}) {
    core::InjectKeyPress(vk);
  }
  // The phone's predictive input reports Down and Up as VK_PROCESSKEY.
  core::PostKeyToFocus(WM_KEYDOWN, VK_PROCESSKEY, MAKELPARAM(1, 106));
  core::PostKeyToFocus(WM_KEYDOWN, VK_PROCESSKEY, MAKELPARAM(1, 108));
  core::PostKeyToFocus(WM_KEYDOWN, VK_PROCESSKEY, MAKELPARAM(1, 50));
  display::Settle();
  std::vector<WPARAM> keys;
  for (auto& g : parent_.got) {
    if (g.msg == WM_KEYDOWN) keys.push_back(g.wParam);
  }
  EXPECT_EQ(keys, (std::vector<WPARAM>{VK_UP, VK_DOWN, VK_RETURN, VK_DOWN, VK_UP}));
  EXPECT_EQ(box.GetText(), CString(u"a"));
  // The Back key is swallowed before the field's own key handling.
  MSG back{box.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_TRUE(box.PreTranslateMessage(&back));
  MSG other{box.m_hWnd, WM_KEYDOWN, VK_DOWN, 0, 0, {}};
  EXPECT_FALSE(box.PreTranslateMessage(&other));
}

TEST_F(Controls, NarrowDropDownDrawsItsArrowAtTheLeftEdge) {
  CInputBox narrow;
  CreateDropDown(&narrow, RECT{5, 20, 19, 42}, parent_wnd_, 5, u"", FALSE, kFormControlStyle);
  CInputBox wide;
  CreateDropDown(&wide, RECT{5, 50, 105, 72}, parent_wnd_, 6, u"", FALSE, kFormControlStyle);
  display::Settle();
  CBitmap arrow;
  ASSERT_TRUE(arrow.LoadBitmap(IDB_ARROW_DOWN));
  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  CBitmap* old = mem.SelectObject(&arrow);
  int inked = 0;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(At(narrow, x, 3 + y), mem.GetPixel(x, y)) << x << "," << y;
      EXPECT_EQ(At(wide, 100 - 14 + x, 3 + y), mem.GetPixel(x, y)) << x << "," << y;
      inked += mem.GetPixel(x, y) != kWhite;
    }
  }
  mem.SelectObject(old);
  EXPECT_GT(inked, 0);
}

TEST_F(Controls, PicturesFallBackToThePlaceholders) {
  CInputBox picture;
  ASSERT_TRUE(CreatePicture(&picture, RECT{5, 20, 105, 80}, parent_wnd_, 7, TRUE, kFormControlStyle));
  EXPECT_TRUE(picture.IsCentredOnPage());
  display::Settle();
  EXPECT_GT(Ink(picture, CRect(0, 0, 100, 60)), 0);
  EXPECT_FALSE(picture.LoadPicture(u"\\Windows\\no-such-picture.gif"));
  FormItem row{&picture, 5, 20, 105, 80, FORM_PICTURE};
  SetFormPictureFailed(&row, 1, 0);
  display::Settle();
  EXPECT_GT(Ink(picture, CRect(0, 0, 100, 60)), 0);
}

TEST_F(Controls, CheckBoxReportsTapsInsideItsHitRectangleOnly) {
  CCheckBox box;
  ASSERT_TRUE(CreateCheckBox(&box, RECT{5, 20, 216, 38}, parent_wnd_, 8, u"", FALSE, FALSE, kFormControlStyle));
  display::Settle();
  box.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));  // no caption painted yet: no hit rectangle
  EXPECT_EQ(parent_.Count(WM_CHECKBOX_CLICKED), 0);
  box.State().SetText(u"Tom & Jerry", 0, 0);
  box.SetHighlight(TRUE);
  display::Settle();
  const CRect hit = box.GetHitRect();
  EXPECT_EQ(hit.left, 0);
  EXPECT_GT(hit.right, 17);
  box.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(hit.right + 2, 5));
  EXPECT_EQ(parent_.Count(WM_CHECKBOX_CLICKED), 0);
  box.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(hit.right - 1, 5));
  ASSERT_EQ(parent_.Count(WM_CHECKBOX_CLICKED), 1);
  EXPECT_EQ(parent_.got.back().wParam, 8u);
  EXPECT_EQ(parent_.got.back().lParam, 1);  // it had the focus look
  EXPECT_FALSE(box.State().IsChecked());    // it never toggles itself
  // Multi-line: a tap anywhere in the control counts.
  box.SetMultiLine(TRUE);
  box.SetHighlight(FALSE);
  display::Settle();
  box.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(200, 15));
  EXPECT_EQ(parent_.Count(WM_CHECKBOX_CLICKED), 2);
  EXPECT_EQ(parent_.got.back().lParam, 0);
}

TEST_F(Controls, CheckBoxLinesAppendAndShareTheHeight) {
  CCheckBox box;
  CreateCheckBox(&box, RECT{5, 20, 216, 74}, parent_wnd_, 9, u"", TRUE, FALSE, kFormControlStyle);
  box.SetMultiLine(TRUE);
  CStringList first, second;
  first.AddTail(u"One");
  first.AddTail(u"Two");
  second.AddTail(u"Three");
  box.SetLines(first);
  box.SetLines(second);
  display::Settle();
  // Three lines in 54 pixels: one band of 18 each, each with text in it.
  for (int band = 0; band < 3; ++band) {
    EXPECT_GT(Ink(box, CRect(17, band * 18, 211, band * 18 + 16)), 0) << band;
  }
}

TEST_F(Controls, TextLabelWithLinesButNoTextIsBlankAndALinkStaysPressed) {
  CTextLabel blank;
  CreateLabel(&blank, RECT{5, 20, 216, 60}, parent_wnd_, -1, u"", FALSE, FALSE, kFormControlStyle);
  CStringList lines;
  lines.AddTail(u"hidden");
  blank.SetLines(lines);
  EXPECT_EQ(blank.GetLineCount(), 1);
  CTextLabel link;
  CreateLabel(&link, RECT{5, 70, 216, 88}, parent_wnd_, 21, u"Open", TRUE, FALSE, kFormControlStyle);
  display::Settle();
  EXPECT_EQ(Ink(blank, CRect(0, 0, 211, 40)), 0);
  link.SendMessage(WM_LBUTTONDOWN, 0, 0);
  link.SendMessage(WM_LBUTTONUP, 0, 0);
  EXPECT_TRUE(link.IsPressed());
  ASSERT_EQ(parent_.Count(WM_LINK_CLICKED), 1);
  EXPECT_EQ(parent_.got.back().wParam, 21u);
  EXPECT_EQ(parent_.got.back().lParam, 21);
  display::Settle();
  // The pressed look: light fill and a frame of 2-pixel dashes every 3.
  const COLORREF black = RGB(0, 0, 0), fill = RGB(221, 221, 255);
  EXPECT_EQ(At(link, 0, 0), fill);
  EXPECT_EQ(At(link, 1, 0), black);
  EXPECT_EQ(At(link, 2, 0), black);
  EXPECT_EQ(At(link, 3, 0), fill);
  EXPECT_EQ(At(link, 4, 17), black);
  EXPECT_EQ(At(link, 0, 1), black);
  EXPECT_EQ(At(link, 210, 2), black);
  EXPECT_EQ(At(link, 210, 3), fill);
  link.SetPressed(FALSE);
  display::Settle();
  EXPECT_EQ(At(link, 1, 0), kWhite);
}

// Widths given for the phone's font may be too narrow for ours: every
// captioned control grows to the right until its caption fits, clear of its
// frame; a width that is wide enough stays as given.
TEST_F(Controls, CaptionsAreNeverCutByTheGivenWidth) {
  struct Case {
    const char* name;
    int givenWidth;
    std::function<CWnd*(RECT)> make;
  };
  std::vector<std::unique_ptr<CWnd>> keep;
  auto box = [&](int mode, const char16_t* text, int alignment) {
    return [&keep, mode, text, alignment](RECT r) -> CWnd* {
      auto b = std::make_unique<CInputBox>();
      CInputBox* p = b.get();
      keep.push_back(std::move(b));
      if (mode == BOX_BUTTON) {
        CreateButton(p, r, CWnd::FromHandle(GetActiveWindow()), 30, text, FALSE, kFormControlStyle);
      } else if (mode == BOX_DROPDOWN) {
        CreateDropDown(p, r, CWnd::FromHandle(GetActiveWindow()), 31, text, FALSE, kFormControlStyle);
      } else {
        CreateFramedLabel(p, r, CWnd::FromHandle(GetActiveWindow()), 32, FALSE, kFormControlStyle);
        p->SetMode(mode);
        p->SetText(text, alignment, 0);
      }
      return p;
    };
  };
  const std::vector<Case> cases = {
      {"button", 115, box(BOX_BUTTON, u"Connection Type", ALIGN_CENTRE)},
      {"short button", 53, box(BOX_BUTTON, u"Manual", ALIGN_CENTRE)},
      {"framed label", 40, box(BOX_LABEL, u"Remind me later", ALIGN_LEFT)},
      {"plain text", 40, box(BOX_PLAIN_TEXT, u"Remind me later", ALIGN_LEFT)},
      {"drop-down", 60, box(BOX_DROPDOWN, u"Connection Type", ALIGN_LEFT)},
      {"check box", 60,
       [&keep](RECT r) -> CWnd* {
         auto c = std::make_unique<CCheckBox>();
         CreateCheckBox(c.get(), r, CWnd::FromHandle(GetActiveWindow()), 33, u"Show offline contacts", FALSE, FALSE,
                        kFormControlStyle);
         keep.push_back(std::move(c));
         return keep.back().get();
       }},
      {"label", 50,
       [&keep](RECT r) -> CWnd* {
         auto l = std::make_unique<CTextLabel>();
         CreateLabel(l.get(), r, CWnd::FromHandle(GetActiveWindow()), -1, u"Connect to:", FALSE, FALSE,
                     kFormControlStyle);
         keep.push_back(std::move(l));
         return keep.back().get();
       }},
  };
  int top = 0;  // seven pairs of rows fill the parent's 270 pixels
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWnd* narrow = c.make(RECT{6, top, 6 + c.givenWidth, top + 18});
    CWnd* roomy = c.make(RECT{6, top + 20, 6 + 230, top + 38});
    top += 38;
    display::Settle();
    CRect n, r;
    narrow->GetClientRect(&n);
    roomy->GetClientRect(&r);
    EXPECT_EQ(230, r.Width());  // the given width stays when the caption fits
    EXPECT_GT(n.Width(), c.givenWidth);
    EXPECT_EQ(18, n.Height());
    // The caption's ink in the grown control is what the roomy one shows,
    // so nothing of it was cut.
    int inkNarrow = 0, inkRoomy = 0, lastInk = -1;
    for (int x = 0; x < r.Width(); ++x) {
      for (int y = 3; y < 15; ++y) {
        // Text is black; frames and bands are not.
        if (At(*roomy, x, y) == RGB(0, 0, 0)) ++inkRoomy;
        if (x < n.Width() && At(*narrow, x, y) == RGB(0, 0, 0)) {
          ++inkNarrow;
          lastInk = x;
        }
      }
    }
    EXPECT_GT(inkRoomy, 0);
    EXPECT_EQ(inkRoomy, inkNarrow);
    EXPECT_LT(lastInk, n.Width() - 2);  // clear of the right edge
  }
}

// A label given wrapped lines keeps the blanks hanging at their ends (as
// the edit control's wrapping does); they draw nothing, so a line whose
// words fit does not widen the label past its given width.
TEST_F(Controls, HangingBlanksOfWrappedLinesTakeNoRoom) {
  CTextLabel label;
  ASSERT_TRUE(CreateLabel(&label, RECT{4, 0, 4 + 100, 36}, parent_wnd_, -1, u"Connect to the gateway", FALSE, FALSE,
                          kFormControlStyle));
  CStringList lines;
  lines.AddTail(CString(u"Connect                          "));
  lines.AddTail(CString(u"to the"));
  label.SetLines(lines);
  display::Settle();
  CRect r;
  label.GetClientRect(&r);
  EXPECT_EQ(100, r.Width());
}

TEST_F(Controls, TitleBarsFollowRotationAtTheirNextPaint) {
  CTitleBar full, inner;
  ASSERT_TRUE(CreateTitleBar(&full, RECT{0, 0, 240, 20}, parent_wnd_, 30, u"Title", kFormControlStyle));
  ASSERT_TRUE(CreateTitleBar(&inner, RECT{1, 30, 236, 50}, parent_wnd_, 31, u"Popup", kFormControlStyle));
  EXPECT_TRUE(full.IsFullWidth());
  EXPECT_FALSE(inner.IsFullWidth());
  display::Settle();
  EXPECT_EQ(At(full, 5, 5), RGB(166, 202, 240));
  EXPECT_EQ(At(full, 5, 19), RGB(0, 0, 0));  // the line on the bottom row
  EXPECT_EQ(At(full, 0, 5), kWhite);
  // The screen turns; the parent (not full screen) keeps its size.
  core::RotateScreen();
  CRect r;
  full.GetWindowRect(&r);
  EXPECT_EQ(r.Width(), 240);  // nothing moves before the paint
  display::Settle();
  full.GetWindowRect(&r);
  EXPECT_EQ(r.Width(), 320);
  inner.GetWindowRect(&r);
  parent_wnd_->ScreenToClient(&r);
  EXPECT_EQ(r, CRect(1, 1, 236, 21));  // 5 narrower than the parent's client
  // Format 0 draws at the top left, the centred format in the middle.
  CTitleBar status;
  CreateTitleBar(&status, RECT{0, 100, 320, 120}, parent_wnd_, 32, u"Status", kFormControlStyle);
  status.SetFormat(0);
  status.Invalidate();
  display::Settle();
  const COLORREF fill = RGB(166, 202, 240);
  EXPECT_GT(Ink(status, CRect(1, 1, 40, 19), fill), 0);
  EXPECT_EQ(Ink(status, CRect(140, 1, 180, 19), fill), 0);
  EXPECT_EQ(Ink(full, CRect(1, 1, 40, 19), fill), 0);
  EXPECT_GT(Ink(full, CRect(140, 1, 180, 19), fill), 0);
}

}  // namespace
