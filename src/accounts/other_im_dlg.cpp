#include "accounts/other_im_dlg.h"

#include "accounts/im_gateway.h"
#include "accounts/sign_im_dlg.h"
#include "afx/cdc.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "shell/menu_bar.h"
#include "ui/form_keys.h"
#include "ui/form_layout.h"

BEGIN_MESSAGE_MAP(COtherIMDlg, CStackedDialog)
ON_COMMAND(ID_BACKSELECT_SELECT, &COtherIMDlg::OnSelect)
ON_COMMAND(ID_BACKSELECT_BACK, &COtherIMDlg::OnBack)
ON_WM_HOTKEY()
ON_WM_KEYDOWN()
ON_WM_LBUTTONUP()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

COtherIMDlg::COtherIMDlg(CWnd* parent) : CStackedDialog(IDD_OTHER_IM, parent, DIALOG_KIND_NORMAL) {
  std::vector<CString> rows;
  for (int i = 0; i < kImGatewayCount; ++i) rows.emplace_back(ImGatewayAt(i).name);
  m_list.SetRows(std::move(rows));
}

BOOL COtherIMDlg::OnInitDialog() {
  CStackedDialog::OnInitDialog();
  ImPopupList::PlaceWindow(*this);
  HideDoneButton(m_hWnd, 0);
  HWND bar = CreateSoftKeyBar(m_hWnd, IDR_MENU_BACK_SELECT, 20);
  if (bar) OverrideBackKey(bar);
  return TRUE;
}

BOOL COtherIMDlg::PreTranslateMessage(MSG* msg) {
  return DispatchFormKey(msg) ? TRUE : CStackedDialog::PreTranslateMessage(msg);
}

void COtherIMDlg::OnSelect() { OpenSignInMenu(); }

void COtherIMDlg::OnBack() { OnCancel(); }

void COtherIMDlg::OnHotKey(UINT, UINT, UINT vk) {
  if (vk == VK_TBACK) OnBack();
}

void COtherIMDlg::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  if (ch == VK_RETURN) {
    OpenSignInMenu();
  } else if (!m_list.StepOnKey(*this, ch)) {
    CStackedDialog::OnKeyDown(ch, repeat, flags);
  }
}

void COtherIMDlg::OnLButtonUp(UINT, CPoint point) {
  const int row = m_list.HitTest(point);
  if (row < 0) return;
  m_list.SetSelection(row);
  OpenSignInMenu();
}

void COtherIMDlg::OpenSignInMenu() {
  CSignIMDlg actions(this);
  actions.SetIm(ImGatewayAt(m_list.GetSelection()).stringId);
  const INT_PTR result = actions.DoModal();
  if (!m_hWnd) return;
  m_list.SetSelection(0);
  ImPopupList::PlaceWindow(*this);
  Invalidate(FALSE);
  // A lost session closes every screen with IDCANCEL, and this one with it.
  if (result == IDCANCEL) OnOK();
}

BOOL COtherIMDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void COtherIMDlg::OnPaint() {
  ImPopupList::PlaceWindow(*this);
  m_list.Paint(*this, res::LoadStringResource(IDS_IMS));
}
