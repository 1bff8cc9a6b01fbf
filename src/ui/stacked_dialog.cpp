#include "ui/stacked_dialog.h"

#include "app/main_dlg.h"

CStackedDialog::CStackedDialog(UINT templateId, CWnd* parent, DialogKind kind)
    : CDialog(templateId, parent), m_dialogKind(kind) {}

CStackedDialog::~CStackedDialog() { RemoveFromDialogStack(); }

BOOL CStackedDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CMainDlg* main = GetMainDlg()) main->RegisterDialog(this, m_dialogKind);
  return TRUE;
}

void CStackedDialog::OnOK() {
  RemoveFromDialogStack();
  CDialog::OnOK();
}

void CStackedDialog::OnCancel() {
  RemoveFromDialogStack();
  CDialog::OnCancel();
}

void CStackedDialog::RemoveFromDialogStack() {
  if (CMainDlg* main = GetMainDlg()) main->UnregisterDialog(this);
}

LRESULT CStackedDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) RemoveFromDialogStack();
  return CDialog::WindowProc(message, wParam, lParam);
}
