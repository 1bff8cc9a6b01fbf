#include "pages/check_box_menu.h"

#include "res/resource_ids.h"
#include "shell/menu_bar.h"
#include "ui/app_messages.h"
#include "ui/form_keys.h"
#include "ui/form_layout.h"
#include "ui/screen_metrics.h"

namespace {

// A little right of the menus' place and narrower; a little shorter than
// their list.
CRect PickerPlace() {
  const int w = GetScreenW();
  const int s = GetScreenH();
  const int h = s - GetMenuH();
  const int y = GetCaptionH() + (2 * h) / 25;
  const int height = s > w ? y + (3 * h) / 5 - 15 : y + (11 * h) / 20 - 15;
  return CRect(w / 9, y, w / 9 + (2 * w) / 3 + w / 9, y + height);
}

ListMenuLook PickerLook() {
  ListMenuLook look;
  look.listTop = CCheckBoxMenu::kListTop;
  look.itemLeft = CCheckBoxMenu::kItemLeft;
  look.itemRightGap = CCheckBoxMenu::kItemRightGap;
  look.upArrowLift = CCheckBoxMenu::kUpArrowLift;
  look.shadow = false;
  look.place = &PickerPlace;
  return look;
}

}  // namespace

BEGIN_MESSAGE_MAP(CCheckBoxMenu, CStackedDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_KEYDOWN()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_FIELD_ACTIVATED, &CCheckBoxMenu::OnFieldActivated)
ON_COMMAND(ID_BACKSELECT_SELECT, &CCheckBoxMenu::OnSelectCommand)
ON_COMMAND(ID_BACKSELECT_BACK, &CCheckBoxMenu::OnBackCommand)
END_MESSAGE_MAP()

CCheckBoxMenu::CCheckBoxMenu(CWnd* parent)
    : CStackedDialog(kTemplateId, parent, DIALOG_KIND_NORMAL), m_list(*this, PickerLook()) {
  m_list.SetSelection(0);
}

CCheckBoxMenu::~CCheckBoxMenu() = default;

void CCheckBoxMenu::AddItem(const CString& text, int icon, int current) {
  // Usually added before the window exists (height and width still 0);
  // the items are re-stacked when it opens.
  m_list.AddMenuItem(text, CString(), icon, 1, 0);
  if (current) {
    m_initialSelection = m_list.GetCount() - 1;
    m_list.SetSelection(m_initialSelection);
  }
}

BOOL CCheckBoxMenu::OnInitDialog() {
  CStackedDialog::OnInitDialog();  // puts the picker on the open-dialog stack
  m_list.LayoutMenu();
  HideDoneButton(m_hWnd, FALSE);
  CreateSoftKeyBar(m_hWnd, IDR_MENU_BACK_SELECT, SHCMBF_HMENU | SHCMBF_HIDESIPBUTTON);
  m_list.MeasureItemHeight();
  m_list.CreateArrows();
  m_list.SetSelection(m_list.GetSelection());
  m_list.PositionItems(StackFrom::Top);
  m_list.ScrollToSelection();
  m_list.UpdateScrollArrows();
  // The picker itself takes the keys; left to the dialog manager, the
  // focus would land on an arrow and Up and Down would go there.
  SetFocus();
  return FALSE;
}

BOOL CCheckBoxMenu::PreTranslateMessage(MSG* msg) {
  return DispatchFormKey(msg) ? TRUE : CDialog::PreTranslateMessage(msg);
}

// ---- Input ---------------------------------------------------------------------------------

void CCheckBoxMenu::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  switch (ch) {
    case VK_RETURN:
      OnOK();
      return;
    case VK_UP:
      m_list.SelectPrevious();
      m_list.UpdateScrollArrows();
      break;
    case VK_DOWN:
      m_list.SelectNext();
      m_list.UpdateScrollArrows();
      break;
    default:
      break;
  }
  CStackedDialog::OnKeyDown(ch, repeat, flags);
}

LRESULT CCheckBoxMenu::OnFieldActivated(WPARAM wParam, LPARAM) {
  if (wParam == kUpArrowId) {
    m_list.SelectPrevious();
  } else if (wParam == kDownArrowId) {
    m_list.SelectNext();
  }
  return 0;
}

void CCheckBoxMenu::OnLButtonUp(UINT flags, CPoint point) {
  // A row that is not drawn (scrolled partly out of the list) cannot be
  // tapped: the user sees only white there and would pick blind.
  const int hit = m_list.HitTest(point);
  if (hit < 0 || !m_list.IsItemShown(hit)) {
    CStackedDialog::OnLButtonUp(flags, point);
    return;
  }
  m_list.SetSelection(hit);
  Invalidate(FALSE);
  OnOK();
}

void CCheckBoxMenu::OnSelectCommand() { OnOK(); }

void CCheckBoxMenu::OnBackCommand() { OnCancel(); }

// ---- Ending --------------------------------------------------------------------------------

void CCheckBoxMenu::WriteResult(int index) {
  if (m_resultText) *m_resultText = m_list.GetItemText(index);
  if (m_resultIndex) *m_resultIndex = index;
}

void CCheckBoxMenu::OnOK() {
  WriteResult(m_list.GetSelection());
  CStackedDialog::OnOK();  // takes the picker off the open-dialog stack
}

void CCheckBoxMenu::OnCancel() {
  // The caller reads both variables whatever the outcome: Back hands back
  // the option the picker opened with.
  WriteResult(m_initialSelection);
  CStackedDialog::OnCancel();
}

// ---- Painting ------------------------------------------------------------------------------

BOOL CCheckBoxMenu::OnEraseBkgnd(CDC*) { return TRUE; }

void CCheckBoxMenu::OnPaint() { m_list.OnPaint(); }
