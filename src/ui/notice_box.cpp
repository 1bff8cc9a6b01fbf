/*
 * Shows one notice modally and hands back DoModal's result. ShowNoticeBox fills a local box before
 * DoModal, because OnInitDialog already needs the kind to place the window. Placement and painting
 * both go through CAlertMsgDlg, and the Return key and the Back soft key end the box by the same
 * OnCancel.
 */
#include "ui/notice_box.h"

#include "afx/cdc.h"
#include "res/resource_ids.h"
#include "shell/menu_bar.h"
#include "ui/alert_box.h"
#include "ui/message_box_popup.h"

BEGIN_MESSAGE_MAP(CImSessionDlg, CStackedDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_KEYDOWN()
ON_COMMAND(ID_BACK_BACK, &CImSessionDlg::OnBack)
END_MESSAGE_MAP()

CImSessionDlg::CImSessionDlg(CWnd* parent) : CStackedDialog(IDD_IM_SESSION, parent, DIALOG_KIND_IM_SESSION) {}

CImSessionDlg::~CImSessionDlg() = default;

BOOL CImSessionDlg::OnInitDialog() {
  CStackedDialog::OnInitDialog();
  popup::HideDone(m_hWnd);
  CAlertMsgDlg::PlaceWindow(this, m_kind);
  popup::CreateBar(m_hWnd, IDR_MENU_BACK, SHCMBF_HMENU);
  return TRUE;
}

void CImSessionDlg::OnPaint() { CAlertMsgDlg::PaintBox(this, m_kind, m_title, m_text); }

// TRUE tells Windows the background is done, so nothing is filled in before OnPaint draws.
BOOL CImSessionDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CImSessionDlg::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  if (ch == VK_RETURN) OnCancel();
  CStackedDialog::OnKeyDown(ch, repeat, flags);
}

void CImSessionDlg::OnBack() { OnCancel(); }

INT_PTR ShowNoticeBox(CWnd* parent, LPCTSTR title, LPCTSTR text, int kind) {
  CImSessionDlg box(parent);
  box.SetKind(kind);
  box.SetTitle(title);
  box.SetText(text);
  return box.DoModal();
}
