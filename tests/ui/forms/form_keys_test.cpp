// A small form driven with keys, as a person would use it: the focus moves
// and the form scrolls, fields fill, the action key acts, Back erases and a
// hold clears, soft keys send their commands, and a rotation re-lays the
// form out. Snapshots go under the build folder for a person to look at.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "afx/cdc.h"
#include "afx/cedit_control.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/platform_reset.h"
#include "core/screen.h"
#include "display/headless_display.h"
#include "gdi/framebuffer.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "shell/menu_bar.h"
#include "test_form.h"
#include "ui/form_layout.h"
#include "ui/input_edit.h"
#include "ui/screen_metrics.h"

namespace {

std::filesystem::path SnapshotDir() {
  const char* env = std::getenv("ZINTU_BINARY_DIR");
  return std::filesystem::path(env ? env : ZINTU_BINARY_DIR) / "snapshots" / "forms";
}

class FormKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetPlatformForTests();
    gdi::ResetScreen();
    clock_ = std::make_unique<core::ScopedVirtualClock>();
    res::RegisterAppResources();
    ASSERT_TRUE(form_.Create(9999, nullptr));
    display::Settle();
  }
  void TearDown() override {
    form_.DestroyWindow();
    core::ResetPlatformForTests();
    clock_.reset();
  }
  void Press(UINT vk) {
    core::InjectKeyPress(vk);
    display::Settle();
  }
  void Type(const char16_t* text) {
    core::InjectText(text);
    display::Settle();
  }
  void HoldBack() {
    core::InjectKey(VK_TBACK, core::KeyState::Down);
    display::Settle();
    static_cast<core::VirtualClock*>(core::CurrentClock().get())->Advance(shell::kBackHoldMs);
    display::Settle();
    core::InjectKey(VK_TBACK, core::KeyState::Up);
    display::Settle();
  }
  HWND EditOf(int row) { return form_.Box(row)->GetEdit()->m_hWnd; }
  CRect ScreenRectOf(CWnd* w) {
    CRect r;
    w->GetWindowRect(&r);
    return r;
  }

  std::unique_ptr<core::ScopedVirtualClock> clock_;
  test::TestForm form_;
};

TEST_F(FormKeys, StartsOnTheFirstFieldWithOnlyTheDownArrow) {
  EXPECT_EQ(form_.focus, test::ROW_USER);
  EXPECT_EQ(::GetFocus(), EditOf(test::ROW_USER));
  EXPECT_TRUE(form_.Box(test::ROW_USER)->IsFocused());
  EXPECT_FALSE(form_.up.IsWindowVisible());
  EXPECT_TRUE(form_.down.IsWindowVisible());
  EXPECT_EQ(SHFindMenuBar(form_.m_hWnd), form_.bar);
  // The dialog fills the work area; the bar sits in the strip below it.
  const CRect dlg = ScreenRectOf(&form_);
  EXPECT_EQ(dlg, CRect(0, 24, 240, 294));
}

TEST_F(FormKeys, TypingFillsFieldsPasswordShowsStarsNumberRefusesLetters) {
  Type(u"alice");
  EXPECT_EQ(form_.Box(test::ROW_USER)->GetText(), CString(u"alice"));
  Press(VK_DOWN);  // over the label to the password
  EXPECT_EQ(form_.focus, test::ROW_PASSWORD);
  EXPECT_EQ(::GetFocus(), EditOf(test::ROW_PASSWORD));
  EXPECT_FALSE(form_.Box(test::ROW_USER)->IsFocused());
  EXPECT_FALSE(::IsWindowVisible(EditOf(test::ROW_USER)));
  Type(u"s3cret");
  Press(VK_DOWN);
  EXPECT_EQ(form_.focus, test::ROW_PIN);
  Type(u"12ab34");
  EXPECT_EQ(form_.Box(test::ROW_PIN)->GetText(), CString(u"1234"));
  EXPECT_EQ(form_.Box(test::ROW_PASSWORD)->GetText(), CString(u"s3cret"));
  // Moving the focus by keys is not an activation.
  EXPECT_EQ(form_.field_activations, 0);

  // The password box, unfocused, paints one "*" per character and never
  // the text: its text area matches "******" drawn the same way.
  CInputBox* pw = form_.Box(test::ROW_PASSWORD);
  const CRect r = ScreenRectOf(pw);
  CRect inner(0, 0, r.Width(), r.Height());
  inner.DeflateRect(3, 3);
  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateBitmap(r.Width(), r.Height(), 1, 32, nullptr);
  CBitmap* old = mem.SelectObject(&bmp);
  const CRect all(0, 0, r.Width(), r.Height());
  mem.FillSolidRect(&all, RGB(255, 255, 255));
  CFont font;
  const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
  font.CreateFontIndirect(&lf);
  CFont* old_font = mem.SelectObject(&font);
  mem.SetBkMode(TRANSPARENT);
  CRect text = inner;
  mem.DrawText(CString(u"******"), &text, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
  int differing = 0, inked = 0;
  for (int y = inner.top; y < inner.bottom; ++y) {
    for (int x = inner.left; x < inner.right; ++x) {
      const COLORREF want = mem.GetPixel(x, y);
      differing += display::ScreenPixel(r.left + x, r.top + y) != want;
      inked += want != RGB(255, 255, 255);
    }
  }
  mem.SelectObject(old_font);
  mem.SelectObject(old);
  EXPECT_GT(inked, 0);
  EXPECT_EQ(differing, 0);
}

TEST_F(FormKeys, BackErasesOneCharacterAndAHoldClears) {
  Type(u"bob");
  Press(VK_TBACK);
  EXPECT_EQ(form_.Box(test::ROW_USER)->GetText(), CString(u"bo"));
  HoldBack();
  EXPECT_EQ(form_.Box(test::ROW_USER)->GetText(), CString(u""));
  // Back never left the form: the soft key does that.
  EXPECT_TRUE(form_.IsWindowVisible());
  EXPECT_TRUE(form_.commands.empty());
}

TEST_F(FormKeys, ActionKeyTogglesTheCheckBoxAndPressesButtons) {
  for (int i = 0; i < 3; ++i) Press(VK_DOWN);
  EXPECT_EQ(form_.focus, test::ROW_SAVE);
  EXPECT_TRUE(form_.Check(test::ROW_SAVE)->State().IsHighlighted());
  // The focus left the edits: no field shows a caret.
  for (int row : {test::ROW_USER, test::ROW_PASSWORD, test::ROW_PIN}) {
    EXPECT_FALSE(afx::edit::HasCaretForTests(EditOf(row))) << row;
  }
  Press(VK_RETURN);
  EXPECT_TRUE(form_.Check(test::ROW_SAVE)->State().IsChecked());
  Press(VK_RETURN);
  EXPECT_FALSE(form_.Check(test::ROW_SAVE)->State().IsChecked());
  Press(VK_DOWN);
  EXPECT_TRUE(form_.Box(test::ROW_LOGIN)->IsFocused());
  EXPECT_FALSE(form_.Check(test::ROW_SAVE)->State().IsHighlighted());
  Press(VK_RETURN);
  EXPECT_EQ(form_.actions, (std::vector<int>{test::ROW_SAVE, test::ROW_SAVE, test::ROW_LOGIN}));
  Press(VK_DOWN);
  Press(VK_DOWN);
  EXPECT_EQ(form_.focus, test::ROW_FORGOT);
  EXPECT_TRUE(form_.Label(test::ROW_FORGOT)->IsPressed());
}

TEST_F(FormKeys, DownAndUpScrollTheFormInStepsAndStopAtTheEnds) {
  const int first_top = form_.items[0].top;
  for (int i = 0; i < 20; ++i) Press(VK_DOWN);
  // The last focusable row keeps the focus and Down still asks to reveal it.
  EXPECT_EQ(form_.focus, test::ROW_REGISTER);
  const int moved = first_top - form_.items[0].top;
  EXPECT_GT(moved, 0);
  EXPECT_EQ(moved % kFormScrollStep, 0);
  EXPECT_TRUE(form_.up.IsWindowVisible());
  EXPECT_FALSE(form_.down.IsWindowVisible());
  // The last row is now in view above the soft-key bar.
  const FormItem& last = form_.items[test::ROW_COUNT - 1];
  EXPECT_LE(last.bottom + GetCaptionH(), GetScreenH() - GetMenuH());
  // Every control stands where its row says.
  for (const FormItem& it : form_.items) {
    CRect r;
    it.control->GetWindowRect(&r);
    form_.ScreenToClient(&r);
    EXPECT_EQ(r.top, it.top);
    EXPECT_EQ(r.bottom, it.bottom);
  }
  std::filesystem::create_directories(SnapshotDir());
  EXPECT_TRUE(display::WriteSnapshot(SnapshotDir() / "form_scrolled_to_end.png"));

  for (int i = 0; i < 20; ++i) Press(VK_UP);
  EXPECT_EQ(form_.focus, test::ROW_USER);
  EXPECT_EQ(form_.items[0].top, first_top);
  EXPECT_FALSE(form_.up.IsWindowVisible());
  EXPECT_TRUE(form_.down.IsWindowVisible());
  EXPECT_EQ(::GetFocus(), EditOf(test::ROW_USER));
}

TEST_F(FormKeys, SoftKeysSendTheirCommands) {
  Press(VK_TSOFT2);
  Press(VK_TSOFT1);
  EXPECT_EQ(form_.commands, (std::vector<UINT>{ID_BACKSEND_SEND, ID_BACKSEND_BACK}));
  char16_t text[16];
  EXPECT_EQ(std::u16string(shell::SoftKeyText(form_.bar, 0, text, 16)), u"Back");
}

TEST_F(FormKeys, RotationReLaysTheFormOutAndSnapshotsShowIt) {
  Type(u"alice");
  Press(VK_DOWN);
  Type(u"pw");
  std::filesystem::create_directories(SnapshotDir());
  EXPECT_TRUE(display::WriteSnapshot(SnapshotDir() / "form_portrait.png"));

  core::RotateScreen();
  display::Settle();
  EXPECT_EQ(form_.relayouts, 1);
  EXPECT_EQ(ScreenRectOf(&form_), CRect(0, 24, 320, 214));
  for (int row : {test::ROW_USER, test::ROW_PASSWORD, test::ROW_PIN, test::ROW_NOTE}) {
    EXPECT_EQ(form_.items[row].right, 288) << row;
    CRect r;
    form_.Box(row)->GetWindowRect(&r);
    EXPECT_EQ(r.Width(), 288 - 5) << row;
    // The edit inside follows its box.
    CRect e;
    ::GetWindowRect(EditOf(row), &e);
    EXPECT_EQ(e.Width(), 288 - 5 - 6) << row;
  }
  EXPECT_EQ(form_.items[test::ROW_USER_LABEL].right, 288);
  // Buttons keep their rectangles.
  EXPECT_EQ(form_.items[test::ROW_LOGIN].right, 216);
  EXPECT_EQ(ScreenRectOf(&form_.title).Width(), 320);
  CRect up;
  form_.up.GetWindowRect(&up);
  EXPECT_EQ(up.left, 320 - 13);
  // The bar moved to the new strip.
  CRect bar;
  ::GetWindowRect(form_.bar, &bar);
  EXPECT_EQ(bar, CRect(0, 240 - 26, 320, 240));
  // Typing still reaches the focused field.
  Type(u"x");
  EXPECT_EQ(form_.Box(test::ROW_PASSWORD)->GetText(), CString(u"pwx"));
  EXPECT_TRUE(display::WriteSnapshot(SnapshotDir() / "form_landscape.png"));
  EXPECT_TRUE(std::filesystem::file_size(SnapshotDir() / "form_landscape.png") > 0);
}

}  // namespace
