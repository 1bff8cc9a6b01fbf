/*
 * Gives the IM popups their shared input, waiting and drawing; the derived class supplies the
 * rows, the title and what a row does. Enter, Select and a tap all end in RunSelected, and each
 * checks m_busy first. Opening the progress window sets that flag, and closing or cancelling it
 * clears it.
 */
#include "accounts/im_popup_dlg.h"

#include "afx/cdc.h"
#include "res/resource_ids.h"
#include "shell/menu_bar.h"
#include "ui/form_keys.h"
#include "ui/form_layout.h"
#include "ui/progress_dlg.h"

BEGIN_MESSAGE_MAP(CImPopupDlg, CWaitingDialog)
ON_COMMAND(ID_BACKSELECT_SELECT, &CImPopupDlg::OnSelect)
ON_COMMAND(ID_BACKSELECT_BACK, &CImPopupDlg::OnBack)
ON_WM_HOTKEY()
ON_WM_KEYDOWN()
ON_WM_LBUTTONUP()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

CImPopupDlg::CImPopupDlg(UINT templateId, CWnd* parent) : CWaitingDialog(templateId, parent, DIALOG_KIND_NORMAL) {}

// Members are destroyed in reverse order, so without the reset m_request would go before the
// progress window.
CImPopupDlg::~CImPopupDlg() { m_progress.reset(); }

BOOL CImPopupDlg::OnInitDialog() {
  CWaitingDialog::OnInitDialog();
  ImPopupList::PlaceWindow(*this);
  HideDoneButton(m_hWnd, 0);
  // The Back key reaches the popup as WM_HOTKEY and leaves it as the Back
  // soft key does.
  HWND bar = CreateSoftKeyBar(m_hWnd, IDR_MENU_BACK_SELECT, 20);
  if (bar) OverrideBackKey(bar);
  return TRUE;
}

BOOL CImPopupDlg::PreTranslateMessage(MSG* msg) {
  return DispatchFormKey(msg) ? TRUE : CWaitingDialog::PreTranslateMessage(msg);
}

// ---- Keys ------------------------------------------------------------------------------------

void CImPopupDlg::OnBack() {
  if (m_busy) return;
  OnCancel();
}

void CImPopupDlg::OnSelect() {
  if (!m_busy) RunSelected();
}

void CImPopupDlg::OnHotKey(UINT, UINT, UINT vk) {
  if (vk == VK_TBACK) OnBack();
}

void CImPopupDlg::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  if (m_busy) return;
  if (ch == VK_RETURN) {
    RunSelected();
  } else if (!m_list.StepOnKey(*this, ch)) {
    CWaitingDialog::OnKeyDown(ch, repeat, flags);
  }
}

// A tap moves the selection even while busy; only running the row is held back.
void CImPopupDlg::OnLButtonUp(UINT, CPoint point) {
  const int row = m_list.HitTest(point);
  if (row < 0) return;
  m_list.SetSelection(row);
  Invalidate(FALSE);
  if (!m_busy) RunSelected();
}

// ---- The wait --------------------------------------------------------------------------------

void CImPopupDlg::OpenProgressWindow(const CString& title, const CString& text) {
  m_busy = true;
  m_progress = OpenModelessProgress(this, title, text);
}

void CImPopupDlg::CloseProgressWindow() {
  // The object stays in m_progress after the close, until the next OpenProgressWindow replaces it
  // or the popup is destroyed.
  CloseModelessProgress(m_progress.get());
  m_busy = false;
}

// Only the flag changes: the pending request is not cleared here.
void CImPopupDlg::ProgressCancelled() { m_busy = false; }

// ---- Drawing ---------------------------------------------------------------------------------

BOOL CImPopupDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CImPopupDlg::OnPaint() {
  // Checked at each paint, so the popup follows a popup rectangle that has changed since it
  // opened.
  ImPopupList::PlaceWindow(*this);
  m_list.Paint(*this, Title());
}
