/*
 * Builds a fourteen-row form in code and records what a test's input does to it. OnInitDialog
 * fills items, one entry per FormRow, and the key handler moves focus through that array,
 * scrolling the new row into view. Enter, the soft keys and field activations only leave a trace
 * in public vectors and counters, which a test reads afterwards. OnInitDialog must have run before
 * any key arrives, because the handlers use the control pointers it stores.
 */
#include "test_form.h"

#include "afx/cdc.h"
#include "res/resource_ids.h"
#include "shell/menu_bar.h"
#include "ui/app_messages.h"
#include "ui/form_layout.h"
#include "ui/screen_metrics.h"

namespace test {

BEGIN_MESSAGE_MAP(TestForm, CDialog)
ON_WM_KEYDOWN()
ON_WM_HOTKEY()
ON_WM_PAINT()
ON_COMMAND(ID_BACKSEND_BACK, &TestForm::OnBack)
ON_COMMAND(ID_BACKSEND_SEND, &TestForm::OnSend)
ON_MESSAGE(WM_FIELD_ACTIVATED, &TestForm::OnFieldActivated)
END_MESSAGE_MAP()

TestForm::TestForm() = default;

TestForm::~TestForm() {
  // The window goes first, while the control objects in controls_ still exist, since destroying a
  // parent window also destroys its children. The handle is null if the dialog was never created
  // or is already gone.
  if (m_hWnd) DestroyWindow();
}

BOOL TestForm::OnInitDialog() {
  CDialog::OnInitDialog();
  RECT r;
  GetTitleRect(&r);
  CreateTitleBar(&title, r, this, 99, u"Sign in & chat", kFormControlStyle);
  RECT ur, dr;
  GetScreenArrowRects(&ur, &dr);
  CreateUpArrow(&up, ur, this, 100, kFormControlStyle);
  CreateDownArrow(&down, dr, this, 101, kFormControlStyle);

  const int l = 5, w = GetFormWidth();
  // items keeps a plain pointer and controls_ owns the object, so the pointer must be taken before
  // the move empties the unique_ptr. The third coordinate is a right edge, not a width: with w =
  // 240 a row spans x 5 to 240.
  auto add = [&](int row, std::unique_ptr<CWnd> control, int top, int bottom, FormItemKind kind) {
    items[row] = FormItem{control.get(), l, top, w, bottom, kind};
    controls_.push_back(std::move(control));
  };
  auto label = [&](int row, const char16_t* text, int top, int bottom) {
    auto c = std::make_unique<CTextLabel>();
    CreateLabel(c.get(), RECT{l, top, w, bottom}, this, kUnaddressedId, text, FALSE, FALSE, kFormControlStyle);
    add(row, std::move(c), top, bottom, FORM_LABEL);
  };
  auto edit = [&](int row, int type, BOOL focused, int top, int bottom) {
    auto c = std::make_unique<CInputBox>();
    // Control ids are 200 plus the row, so ROW_PASSWORD (3) gets 203. Only ROW_USER is created
    // focused, which must agree with the starting value of focus.
    CreateEditField(c.get(), RECT{l, top, w, bottom}, this, 200 + row, focused, type, FALSE, kFormControlStyle);
    add(row, std::move(c), top, bottom, FORM_EDIT);
  };
  label(ROW_USER_LABEL, u"Username:", 22, 40);
  edit(ROW_USER, INPUT_TEXT, TRUE, 40, 62);
  label(ROW_PASSWORD_LABEL, u"Password:", 64, 82);
  edit(ROW_PASSWORD, INPUT_PASSWORD, FALSE, 82, 104);
  label(ROW_PIN_LABEL, u"PIN (digits):", 106, 124);
  edit(ROW_PIN, INPUT_NUMBER, FALSE, 124, 146);
  {
    auto c = std::make_unique<CCheckBox>();
    CreateCheckBox(c.get(), RECT{l, 150, w, 168}, this, 200 + ROW_SAVE, u"Save password", FALSE, FALSE,
                   kFormControlStyle);
    add(ROW_SAVE, std::move(c), 150, 168, FORM_CHECKBOX);
  }
  {
    auto c = std::make_unique<CInputBox>();
    CreateButton(c.get(), RECT{l, 172, w, 194}, this, 200 + ROW_LOGIN, u"Login", FALSE, kFormControlStyle);
    add(ROW_LOGIN, std::move(c), 172, 194, FORM_BUTTON);
  }
  {
    auto c = std::make_unique<CInputBox>();
    CreateDropDown(c.get(), RECT{l, 198, w, 220}, this, 200 + ROW_NETWORK, u"Network: Tom & Jerry", FALSE,
                   kFormControlStyle);
    add(ROW_NETWORK, std::move(c), 198, 220, FORM_DROPDOWN);
  }
  {
    auto c = std::make_unique<CTextLabel>();
    CreateLabel(c.get(), RECT{l, 224, w, 242}, this, 200 + ROW_FORGOT, u"Forgot your details?", TRUE, FALSE,
                kFormControlStyle);
    add(ROW_FORGOT, std::move(c), 224, 242, FORM_LINK);
  }
  {
    auto c = std::make_unique<CInputBox>();
    CreatePicture(c.get(), RECT{l, 246, w, 278}, this, 200 + ROW_PICTURE, FALSE, kFormControlStyle);
    add(ROW_PICTURE, std::move(c), 246, 278, FORM_PICTURE);
  }
  {
    auto c = std::make_unique<CTextLabel>();
    CreateWrappedLabel(c.get(), RECT{l, 280, w, 316}, this, kUnaddressedId,
                       u"Wrapped label text that needs two lines here", FALSE, FALSE, kFormControlStyle);
    add(ROW_ABOUT, std::move(c), 280, 316, FORM_LABEL);
  }
  edit(ROW_NOTE, INPUT_TEXT_AREA, FALSE, 318, 360);
  {
    auto c = std::make_unique<CInputBox>();
    CreateButton(c.get(), RECT{l, 364, w, 386}, this, 200 + ROW_REGISTER, u"Register", FALSE, kFormControlStyle);
    add(ROW_REGISTER, std::move(c), 364, 386, FORM_BUTTON);
  }
  // Needs the first and last rows in place, so it follows the last add.
  UpdateFormArrows(items[0], items[ROW_COUNT - 1], &up, &down);

  bar = CreateSoftKeyBar(m_hWnd, IDR_MENU_BACK_SEND, SHCMBF_HMENU);
  OverrideBackKey(bar);
  HideDoneButton(m_hWnd, FALSE);
  orientation_ = GetScreenOrientation();
  return FALSE;  // the form gave the focus itself
}

void TestForm::OnKeyDown(UINT ch, UINT, UINT) {
  if (ch == VK_UP) {
    focus = PrevFocusableItem(items, ROW_COUNT, focus);
    FocusFormItem(items, ROW_COUNT, focus);
    RevealItemAbove(&up, &down, items, ROW_COUNT, focus);
  } else if (ch == VK_DOWN) {
    focus = NextFocusableItem(items, ROW_COUNT, focus);
    FocusFormItem(items, ROW_COUNT, focus);
    RevealItemBelow(&up, &down, items, ROW_COUNT, focus);
  } else if (ch == VK_RETURN) {
    // Records the row index (ROW_SAVE gives 6), not the control id 206.
    actions.push_back(focus);
    if (items[focus].kind == FORM_CHECKBOX) ToggleFormCheckBox(items, ROW_COUNT, focus);
  }
  Default();
}

// Packs the values back into the WM_HOTKEY lParam layout: modifiers in the low word, key in the
// high word.
void TestForm::OnHotKey(UINT id, UINT modifiers, UINT vk) { PassBackKeyToFocus(m_hWnd, id, MAKELPARAM(modifiers, vk)); }

void TestForm::OnPaint() {
  // Compares with the last orientation laid out, so one turn counts once however many paints
  // follow, and a turn undone before the next paint counts as none.
  if (GetScreenOrientation() != orientation_) {
    RelayoutFormItems(&up, &down, items, ROW_COUNT, FALSE);
    orientation_ = GetScreenOrientation();
    ++relayouts;
  }
  // Constructing the paint DC validates the update region; without it WM_PAINT would keep coming.
  CPaintDC dc(this);
  CRect c;
  GetClientRect(&c);
  dc.FillSolidRect(&c, RGB(255, 255, 255));
}

void TestForm::OnBack() { commands.push_back(ID_BACKSEND_BACK); }

void TestForm::OnSend() { commands.push_back(ID_BACKSEND_SEND); }

LRESULT TestForm::OnFieldActivated(WPARAM, LPARAM) {
  ++field_activations;
  return 0;
}

}  // namespace test
