/*
 * Registers a dialog once, in OnInitDialog, while OnOK, OnCancel, WM_DESTROY and the destructor
 * all lead to the same removal, so Unregister can run several times for one dialog.
 */
#include "ui/stacked_dialog.h"

CStackedDialog::CStackedDialog(UINT templateId, CWnd* parent, DialogKind kind, Stacking stacking)
    : CDialog(templateId, parent), m_dialogKind(kind), m_stacking(stacking) {}

CStackedDialog::~CStackedDialog() { RemoveFromDialogStack(); }

BOOL CStackedDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // An off-stack dialog skips just the registering; it still goes through every removal path.
  if (m_stacking == Stacking::kOffStack) return TRUE;
  if (DialogStack* stack = OpenDialogStack()) stack->Register(this, m_dialogKind);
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
  if (DialogStack* stack = OpenDialogStack()) stack->Unregister(this);
}

LRESULT CStackedDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) RemoveFromDialogStack();
  return CDialog::WindowProc(message, wParam, lParam);
}
