/*
 * Creates a form's controls, keeps its array of rows in step with their windows, and sets up the
 * soft-key bar. The row rectangles are the record of where things stand: scrolling and re-layout
 * change them first and then move windows to match. The two arrow windows double as the scroll
 * state, since a scroll runs only while the arrow on its side is visible, and each scroll ends by
 * working out both arrows again from the first and last row. Rows therefore have to be ordered
 * from top to bottom, and the arrows need an update once the rows are in place. StepFormFocus
 * joins the two halves, moving the focus and then scrolling until its row is in view.
 */
#include "ui/form_layout.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "afx/cedit_messages.h"
#include "afx/cwnd.h"
#include "core/window.h"
#include "shell/menu_bar.h"
#include "ui/check_box.h"
#include "ui/input_box.h"
#include "ui/input_panel.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"
#include "ui/title_bar.h"

namespace {

// A row at 30 is brought down to 53 by one step, while a row at 43 already stays where it is.
constexpr int kRevealAboveLimit = 43;
constexpr int kRevealBelowMargin = 4;
// Enough steps of 23 pixels for any screen of the phone.
constexpr int kMaxRevealSteps = 32;
constexpr int kBottomBarHeight = 20;
constexpr int kTopBarLimit = 18;

// The shared first step of the creating helpers. Class name and window name are null, so any text
// goes in afterwards through the control's own setters. A null control gives FALSE, which makes
// each helper return before it touches the pointer.
BOOL CreateControl(CWnd* control, const RECT& rect, CWnd* parent, int id, DWORD style) {
  if (!control) return FALSE;
  return control->Create(nullptr, nullptr, style, rect, parent, static_cast<UINT>(id));
}

// The three casts give null for a missing control or one of another class, so each use tests the
// result. The kind alone does not settle the class: a FORM_LABEL row may hold an input box whose
// text is shown but not edited.
CInputBox* BoxOf(const FormItem& item) { return dynamic_cast<CInputBox*>(item.control); }
CCheckBox* CheckOf(const FormItem& item) { return dynamic_cast<CCheckBox*>(item.control); }
CTextLabel* LabelOf(const FormItem& item) { return dynamic_cast<CTextLabel*>(item.control); }

// The kinds handled here have to match IsFocusableKind. A kind added only there could hold the
// focus index without showing it; rows of other kinds fall through untouched, so callers may pass
// any row.
void SetFocusLook(const FormItem& item, BOOL focused) {
  switch (item.kind) {
    case FORM_BUTTON:
    case FORM_EDIT:
    case FORM_DROPDOWN:
      if (CInputBox* box = BoxOf(item)) box->SetFocused(focused, FALSE);
      break;
    case FORM_CHECKBOX:
      if (CCheckBox* check = CheckOf(item)) check->SetHighlight(focused);
      break;
    case FORM_LINK:
    case FORM_ACTION_LINK:
      if (CTextLabel* label = LabelOf(item)) label->SetPressed(focused);
      break;
    default:
      break;
  }
}

// The arrow's own visibility: a form built before its dialog is shown
// scrolls too.
bool ArrowShows(CInputBox* arrow) { return arrow && arrow->m_hWnd && (arrow->GetStyle() & WS_VISIBLE); }

// An arrow that is null or has no window yet is skipped. What is set here is read back by
// ArrowShows as the permission for the next scroll.
void ShowArrow(CInputBox* arrow, bool show) {
  if (arrow && arrow->m_hWnd) arrow->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Callers rely on this before they use items[0] and items[count - 1].
bool Valid(const FormItem* items, int count) { return items && count > 0; }

enum class Bar { Without, With };

void FinishScroll(CInputBox* up, CInputBox* down, FormItem* items, int count, Bar bar) {
  if (bar == Bar::With) {
    UpdateFormArrowsWithBar(items[0], items[count - 1], up, down);
  } else {
    UpdateFormArrows(items[0], items[count - 1], up, down);
  }
}

// A positive dy moves the rows down and so uncovers what lies above. The rows move first because
// the arrows are worked out from their new positions.
void ScrollBy(CInputBox* up, CInputBox* down, FormItem* items, int count, int dy, Bar bar) {
  MoveFormItems(items, count, dy);
  FinishScroll(up, down, items, count, bar);
}

void RevealAbove(CInputBox* up, CInputBox* down, FormItem* items, int count, int index, Bar bar) {
  if (!Valid(items, count) || index < 0 || index >= count) return;
  if (items[index].top < kRevealAboveLimit && ArrowShows(up)) ScrollBy(up, down, items, count, kFormScrollStep, bar);
}

void RevealBelow(CInputBox* up, CInputBox* down, FormItem* items, int count, int index, Bar bar) {
  if (!Valid(items, count) || index < 0 || index >= count) return;
  // With a screen height of 320 and a menu of 26 the limit is 290 without the bar. A row ending at
  // 270 is then moved to 247, since 270 + 23 is past 290: the test scrolls one step early, so the
  // row does not end up right at the edge.
  const int limit = GetScreenH() - GetMenuH() - (bar == Bar::With ? kBottomBarHeight : kRevealBelowMargin);
  if (items[index].bottom + kFormScrollStep > limit && ArrowShows(down)) {
    ScrollBy(up, down, items, count, -kFormScrollStep, bar);
  }
}

}  // namespace

bool IsFocusableKind(std::int32_t kind) {
  return kind == FORM_BUTTON || kind == FORM_EDIT || kind == FORM_CHECKBOX || kind == FORM_DROPDOWN ||
         kind == FORM_LINK || kind == FORM_ACTION_LINK;
}

// ---- Creating controls -------------------------------------------------------------

BOOL CreateEditField(CInputBox* box, RECT rect, CWnd* parent, int id, BOOL focused, int input_type, BOOL lower_case,
                     DWORD style) {
  // On failure none of the settings below is applied, and the caller gets FALSE with the box
  // unconfigured.
  if (!CreateControl(box, rect, parent, id, style)) return FALSE;
  box->SetInputType(input_type);
  box->SetLowerCase(lower_case);
  box->SetMode(BOX_EDIT);
  box->SetFocused(focused, FALSE);
  return TRUE;
}

BOOL CreateEditFieldWithText(CInputBox* box, RECT rect, CWnd* parent, int id, const CString& text, BOOL focused,
                             int input_type, BOOL lower_case, DWORD style) {
  if (!CreateEditField(box, rect, parent, id, focused, input_type, lower_case, style)) return FALSE;
  box->SetText(text, ALIGN_LEFT, 0);
  return TRUE;
}

BOOL CreateFramedLabel(CInputBox* box, RECT rect, CWnd* parent, int id, BOOL focused, DWORD style) {
  if (!CreateControl(box, rect, parent, id, style)) return FALSE;
  box->SetMode(BOX_LABEL);
  box->SetFocused(focused, FALSE);
  return TRUE;
}

BOOL CreateButton(CInputBox* box, RECT rect, CWnd* parent, int id, const CString& text, BOOL focused, DWORD style) {
  if (!CreateControl(box, rect, parent, id, style)) return FALSE;
  box->SetMode(BOX_BUTTON);
  box->SetText(text, ALIGN_CENTRE, 1);
  box->SetFocused(focused, FALSE);
  return TRUE;
}

BOOL CreateDropDown(CInputBox* box, RECT rect, CWnd* parent, int id, const CString& text, BOOL focused, DWORD style) {
  if (!CreateControl(box, rect, parent, id, style)) return FALSE;
  box->SetMode(BOX_DROPDOWN);
  box->SetText(text, ALIGN_LEFT, 1);
  box->SetFocused(focused, FALSE);
  return TRUE;
}

BOOL CreateUpArrow(CInputBox* box, RECT rect, CWnd* parent, int id, DWORD style) {
  if (!CreateControl(box, rect, parent, id, style)) return FALSE;
  box->SetMode(BOX_UP_ARROW);
  return TRUE;
}

BOOL CreateDownArrow(CInputBox* box, RECT rect, CWnd* parent, int id, DWORD style) {
  if (!CreateControl(box, rect, parent, id, style)) return FALSE;
  box->SetMode(BOX_DOWN_ARROW);
  return TRUE;
}

BOOL CreatePicture(CInputBox* box, RECT rect, CWnd* parent, int id, BOOL centred_on_page, DWORD style) {
  if (!CreateControl(box, rect, parent, id, style)) return FALSE;
  box->SetMode(BOX_PICTURE);
  // The placeholder is off at the start; SetFormPictureFailed turns it on later.
  box->SetPlaceholderPicture(FALSE);
  box->SetCentredOnPage(centred_on_page);
  return TRUE;
}

BOOL CreateWrappedLabel(CTextLabel* label, RECT rect, CWnd* parent, int id, const CString& text, BOOL link_style,
                        BOOL underline, DWORD style) {
  if (!CreateControl(label, rect, parent, id, style)) return FALSE;
  label->SetWrappedText(text);
  // Both looks are only ever switched on here; FALSE leaves the label as it already was.
  if (link_style) label->SetLinkStyle(TRUE);
  if (underline) label->SetUnderline(TRUE);
  return TRUE;
}

BOOL CreateLabel(CTextLabel* label, RECT rect, CWnd* parent, int id, const CString& text, BOOL link_style,
                 BOOL underline, DWORD style) {
  if (!CreateControl(label, rect, parent, id, style)) return FALSE;
  label->SetText(text);
  if (link_style) label->SetLinkStyle(TRUE);
  if (underline) label->SetUnderline(TRUE);
  return TRUE;
}

BOOL CreateCheckBox(CCheckBox* box, RECT rect, CWnd* parent, int id, const CString& caption, BOOL checked,
                    BOOL highlighted, DWORD style) {
  if (!CreateControl(box, rect, parent, id, style)) return FALSE;
  box->State().SetText(caption, 0, 0);
  box->SetCheck(checked);
  box->SetHighlight(highlighted);
  return TRUE;
}

BOOL CreateTitleBar(CTitleBar* bar, RECT rect, CWnd* parent, int id, const CString& title, DWORD style) {
  if (!CreateControl(bar, rect, parent, id, style)) return FALSE;
  bar->SetTitle(title);
  // Assigned either way, so a popup's narrower bar stays inside its popup
  // after a rotation.
  bar->SetFullWidth(rect.right - rect.left == GetScreenW());
  return TRUE;
}

// ---- Geometry ---------------------------------------------------------------------------

int GetFormWidth() { return GetScreenW() * 9 / 10; }

void GetTitleRect(RECT* out) {
  if (out) *out = RECT{0, 0, GetScreenW(), 20};
}

void GetTitleRectInClient(const RECT& rect, RECT* out) {
  if (out) *out = RECT{rect.left + 1, rect.top + 1, rect.right - 4, rect.top + 21};
}

// On a 240 by 320 screen with caption and menu 26 high, up is (227, 31, 235, 35) and down is (227,
// 233, 235, 237).
void GetScreenArrowRects(RECT* up, RECT* down) {
  const int w = GetScreenW(), h = GetScreenH(), c = GetCaptionH(), m = GetMenuH();
  if (up) *up = RECT{w - 13, c + 5, w - 5, c + 9};
  if (down) *down = RECT{w - 13, h - 2 * c - m - 9, w - 5, h - 2 * c - m - 5};
}

void GetClientArrowRects(const RECT& rect, RECT* up, RECT* down) {
  // The arrow starts two pixels below the title that GetTitleRectInClient places, which ends at
  // top + 21.
  if (up) *up = RECT{rect.right - 13, rect.top + 23, rect.right - 5, rect.top + 27};
  if (down) *down = RECT{rect.right - 13, rect.bottom - 12, rect.right - 5, rect.bottom - 8};
}

void GetPopupRect(RECT* out) {
  if (!out) return;
  const int w = GetScreenW(), h = GetScreenH();
  // For a 240 by 320 screen with caption and menu of 26, hp is 294, x is 15, y is 26 + 23 = 49,
  // the width is 213 and the height 49 + 176 = 225, so the popup is (15, 49, 228, 274). The
  // products are formed before the integer divisions to keep the rounding loss under a pixel each.
  const int hp = h - GetMenuH();
  const int x = w / 16;
  const int y = GetCaptionH() + (2 * hp) / 25;
  const int width = (8 * w) / 9;
  // The height includes y itself; a square screen takes the landscape
  // formula.
  const int height = w < h ? y + (3 * hp) / 5 : y + (11 * hp) / 20;
  *out = RECT{x, y, x + width, y + height};
}

// ---- Focus ----------------------------------------------------------------------------------

int NextFocusableItem(const FormItem* items, int count, int index) {
  if (!Valid(items, count)) return index;
  // An index of -1 starts the search at row 0, which finds the first focusable row of a form.
  for (int i = std::max(index + 1, 0); i < count; ++i) {
    if (IsFocusableKind(items[i].kind)) return i;
  }
  return index;
}

int PrevFocusableItem(const FormItem* items, int count, int index) {
  if (!Valid(items, count)) return index;
  // An index at or past count starts at the last row.
  for (int i = std::min(index - 1, count - 1); i >= 0; --i) {
    if (IsFocusableKind(items[i].kind)) return i;
  }
  return index;
}

// An n outside the rows, such as -1, takes the look from every row and gives it to none.
void FocusFormItem(FormItem* items, int count, int n) {
  if (!Valid(items, count)) return;
  // Take the look first and give it last, so the edit that gets the focus
  // is not hidden again by the row that loses it.
  for (int i = 0; i < count; ++i) {
    if (i != n) SetFocusLook(items[i], FALSE);
  }
  if (n >= 0 && n < count) SetFocusLook(items[n], TRUE);
}

void MoveFormFocus(FormItem* items, int count, int new_index, int old_index, BOOL keep) {
  if (!Valid(items, count)) return;
  // The new row gains the look before the old one loses it, the reverse of FocusFormItem, so equal
  // indexes leave that row without the look. An index out of range skips just its own half.
  if (!keep && new_index >= 0 && new_index < count) SetFocusLook(items[new_index], TRUE);
  if (old_index >= 0 && old_index < count) SetFocusLook(items[old_index], FALSE);
}

void ToggleFormCheckBox(FormItem* items, int count, int n) {
  if (!Valid(items, count) || n < 0 || n >= count || items[n].kind != FORM_CHECKBOX) return;
  // The tick is kept in the control, not in the row, so the current state is read from there.
  if (CCheckBox* check = CheckOf(items[n])) check->SetCheck(!check->State().IsChecked());
}

void SetFormPictureFile(FormItem* items, int count, int n, const CString& path) {
  if (!Valid(items, count) || n < 0 || n >= count || items[n].kind != FORM_PICTURE) return;
  if (CInputBox* box = BoxOf(items[n])) box->LoadPicture(path);
}

void SetFormPictureFailed(FormItem* items, int count, int n) {
  if (!Valid(items, count) || n < 0 || n >= count || items[n].kind != FORM_PICTURE) return;
  if (CInputBox* box = BoxOf(items[n])) box->SetPlaceholderPicture(TRUE);
}

// ---- Scrolling ----------------------------------------------------------------------------------

void MoveFormItems(FormItem* items, int count, int dy) {
  if (!Valid(items, count)) return;
  // Only shown controls are moved and repainted, each on its own, and the
  // form behind them once: a long form with most of its controls hidden
  // scrolls as fast as a short one. A hidden control keeps its old place
  // until whoever shows it again puts it where its item says. The form's
  // controls are children of its dialog, whose list of shown children names
  // the shown ones; the rows are matched to them by their control objects,
  // so the hidden rows are neither asked about nor even touched.
  HWND parent = nullptr;
  // The first row with a window supplies the parent for all of them. If no row has a window yet,
  // parent stays null and only the rectangles move.
  for (int i = 0; i < count && !parent; ++i) {
    if (items[i].control && items[i].control->m_hWnd) parent = ::GetParent(items[i].control->m_hWnd);
  }
  std::vector<const CWnd*> shown;
  if (parent) {
    for (HWND h : core::GetVisibleChildren(parent)) {
      // This finds only windows that already have a lasting CWnd object and makes no temporary
      // ones. Children that belong to no row, such as the arrows, may enter the list but match
      // nothing below.
      if (const CWnd* control = CWnd::FromHandlePermanent(h)) shown.push_back(control);
    }
  }
  // The binary search below needs the pointers in order.
  std::sort(shown.begin(), shown.end());
  bool moved = false;
  for (int i = 0; i < count; ++i) {
    FormItem& it = items[i];
    // The rectangle moves even for a hidden or missing control, so the distances between rows stay
    // the same and the arrow tests on the first and last row hold.
    it.top += dy;
    it.bottom += dy;
    if (!it.control || !std::binary_search(shown.begin(), shown.end(), it.control)) continue;
    it.control->MoveWindow(it.left, it.top, it.right - it.left, it.bottom - it.top, FALSE);
    // With its own children: a field's edit window moves with it and must
    // not keep showing what stood on its new place before.
    it.control->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    moved = true;
  }
  // A moved row implies a parent, because shown is filled only when there is one. That matters:
  // InvalidateRect with a null window would repaint every window on the screen.
  if (moved) ::InvalidateRect(parent, nullptr, TRUE);
}

void UpdateFormArrows(const FormItem& first, const FormItem& last, CInputBox* up, CInputBox* down) {
  ShowArrow(up, first.top < 0);
  // With a height of 320 and caption and menu of 26, a last row ending at 268 hides the arrow and
  // one ending at 269 shows it.
  ShowArrow(down, last.bottom + GetCaptionH() > GetScreenH() - GetMenuH());
}

void UpdateFormArrowsWithBar(const FormItem& first, const FormItem& last, CInputBox* up, CInputBox* down) {
  ShowArrow(up, first.top < kTopBarLimit);
  // Unlike the version without the bar, equality counts here: with the same measures the arrow
  // shows from a bottom of 248 on.
  ShowArrow(down, last.bottom + GetCaptionH() + kBottomBarHeight >= GetScreenH() - GetMenuH());
}

int InputPanelVisibleBottom(const CWnd& wnd) {
  CRect client;
  wnd.GetClientRect(&client);
  const std::optional<RECT> panel = InputPanelCover();
  if (!panel) return client.bottom;
  POINT panelTop{panel->left, panel->top};
  // The panel's rectangle is in screen coordinates. With the client area starting at screen row
  // 26, a panel top of 214 becomes 188. A panel that starts at or above the client area gives zero
  // or less, so callers must not take the result for a positive height.
  wnd.ScreenToClient(&panelTop);
  return std::min<int>(client.bottom, panelTop.y);
}

// The function sets the direction and the sign of step is dropped. The step is not shortened at
// the end of the form: a first row at -5 goes to 18 with a step of 23, and the arrow then hides.
void ScrollFormUp(CInputBox* up, CInputBox* down, FormItem* items, int count, int step) {
  if (Valid(items, count) && ArrowShows(up)) ScrollBy(up, down, items, count, std::abs(step), Bar::Without);
}

void ScrollFormDown(CInputBox* up, CInputBox* down, FormItem* items, int count, int step) {
  if (Valid(items, count) && ArrowShows(down)) ScrollBy(up, down, items, count, -std::abs(step), Bar::Without);
}

void ScrollFormUpWithBar(CInputBox* up, CInputBox* down, FormItem* items, int count, int step) {
  if (Valid(items, count) && ArrowShows(up)) ScrollBy(up, down, items, count, std::abs(step), Bar::With);
}

void ScrollFormDownWithBar(CInputBox* up, CInputBox* down, FormItem* items, int count, int step) {
  if (Valid(items, count) && ArrowShows(down)) ScrollBy(up, down, items, count, -std::abs(step), Bar::With);
}

void RevealItemAbove(CInputBox* up, CInputBox* down, FormItem* items, int count, int index) {
  RevealAbove(up, down, items, count, index, Bar::Without);
}

void RevealItemBelow(CInputBox* up, CInputBox* down, FormItem* items, int count, int index) {
  RevealBelow(up, down, items, count, index, Bar::Without);
}

void RevealItemAboveWithBar(CInputBox* up, CInputBox* down, FormItem* items, int count, int index) {
  RevealAbove(up, down, items, count, index, Bar::With);
}

void RevealItemBelowWithBar(CInputBox* up, CInputBox* down, FormItem* items, int count, int index) {
  RevealBelow(up, down, items, count, index, Bar::With);
}

int StepFormFocus(FormItem* items, int count, int index, FocusStep step, CInputBox* up, CInputBox* down) {
  const bool back = step == FocusStep::kPrevious;
  // With no further focusable row the index stays the same, and that row is still focused and
  // revealed again.
  index = back ? PrevFocusableItem(items, count, index) : NextFocusableItem(items, count, index);
  FocusFormItem(items, count, index);
  // The newly focused row comes wholly into view with this key press: one
  // step of the form would leave a row further out than a step off screen
  // until the next press. Each step moves the form; it stops once the row is
  // in view or the arrow on that side hides.
  for (int steps = 0; steps < count + kMaxRevealSteps && Valid(items, count); ++steps) {
    // Each scroll shifts the first row, so an unchanged top means the last call did nothing and
    // the loop can end. With a limit of 290, a row ending at 330 goes to 307, 284 and 261, and the
    // fourth round finds nothing to do.
    const int before = items[0].top;
    if (back) {
      RevealItemAbove(up, down, items, count, index);
    } else {
      RevealItemBelow(up, down, items, count, index);
    }
    if (items[0].top == before) break;
  }
  return index;
}

void PlaceScrollArrows(CInputBox* up, CInputBox* down) {
  if (!up || !down || !up->m_hWnd || !down->m_hWnd) return;
  RECT u, d;
  GetScreenArrowRects(&u, &d);
  up->MoveWindow(&u, TRUE);
  down->MoveWindow(&d, TRUE);
}

// Only right edges change, so the rows keep their order and scroll position; buttons, drop-downs
// and check boxes keep their width. Hidden controls are moved too, unlike in MoveFormItems, as
// long as they have a window.
void RelayoutFormItems(CInputBox* up, CInputBox* down, FormItem* items, int count, BOOL full_width_labels) {
  if (Valid(items, count)) {
    for (int i = 0; i < count; ++i) {
      FormItem& it = items[i];
      if (!it.control || !it.control->m_hWnd) continue;
      if (it.kind == FORM_EDIT) {
        it.right = GetFormWidth();
        it.control->MoveWindow(it.left, it.top, it.right - it.left, it.bottom - it.top, TRUE);
        // This comes after the move, when the box already has its new size.
        if (CInputBox* box = BoxOf(it)) box->LayoutEdit();
      } else if (it.kind == FORM_LABEL) {
        it.right = full_width_labels ? GetScreenW() : GetFormWidth();
        it.control->MoveWindow(it.left, it.top, it.right - it.left, it.bottom - it.top, TRUE);
      }
    }
  }
  PlaceScrollArrows(up, down);
  // This uses the rule without the bottom bar, so a form with that bar has to call
  // UpdateFormArrowsWithBar afterwards.
  if (Valid(items, count)) UpdateFormArrows(items[0], items[count - 1], up, down);
}

// ---- Soft keys ---------------------------------------------------------------------------------------

HWND CreateSoftKeyBar(HWND hwnd, UINT menu_id, DWORD flags) {
  SHMENUBARINFO info;
  info.cbSize = 36;
  info.hwndParent = hwnd;
  info.dwFlags = flags;
  info.nToolBarId = menu_id;
  info.hInstRes = nullptr;
  // hwndMB is filled in by the call, so it is read only on success.
  return SHCreateMenuBar(&info) ? info.hwndMB : nullptr;
}

BOOL OverrideBackKey(HWND bar) {
  if (!bar) return FALSE;
  // The message takes a mask of the flags to change and their new values; passing the same pair in
  // both halves turns both on. One stops the key's default action, the other has it reported to
  // the owner.
  const UINT both = SHMBOF_NODEFAULT | SHMBOF_NOTIFY;
  return static_cast<BOOL>(::SendMessage(bar, SHCMBM_OVERRIDEKEY, VK_TBACK, MAKELPARAM(both, both)));
}

HWND CreateFormSoftKeyBar(HWND form, UINT menu_id) {
  HWND bar = CreateSoftKeyBar(form, menu_id, SHCMBF_HMENU);
  // The result is ignored, so the caller gets the bar even if the key could not be overridden.
  if (bar) OverrideBackKey(bar);
  return bar;
}

BOOL PassBackKeyToFocus(HWND form, WPARAM wParam, LPARAM lParam) {
  // WM_HOTKEY carries the virtual key in the high word of lParam.
  if (HIWORD(lParam) != VK_TBACK) return FALSE;
  const HWND focus = GetFocus();
  // IsChild accepts descendants at any depth, which is needed because a field's edit window is a
  // child of the field and not of the form.
  if (!focus || focus == form || !IsChild(form, focus)) return FALSE;
  // Only an edit field has a use for Back (it erases there); with a
  // button or a check box focused the form's own Back runs.
  TCHAR className[16];
  // A failed class lookup counts as not being an edit. Case is ignored, as Windows does for class
  // names.
  if (GetClassName(focus, className, 16) == 0 || CString(className).CompareNoCase(kEditClassName) != 0) return FALSE;
  SHSendBackToFocusWindow(WM_HOTKEY, wParam, lParam);
  return TRUE;
}

// The flag runs against the name: FALSE hides the button, TRUE asks the shell to show it.
void HideDoneButton(HWND hwnd, BOOL show) {
  if (show) {
    SHDoneButton(hwnd, SHDB_SHOW);
    return;
  }
  const LONG style = GetWindowLong(hwnd, GWL_STYLE);
  // The style tells the shell that this window wants no Done button, and the call below hides the
  // one already up. It is written only when the bit is missing, and the other style bits are kept.
  if (!(style & static_cast<LONG>(WS_NONAVDONEBUTTON))) {
    SetWindowLong(hwnd, GWL_STYLE, style | static_cast<LONG>(WS_NONAVDONEBUTTON));
  }
  SHDoneButton(hwnd, SHDB_HIDE);
}
