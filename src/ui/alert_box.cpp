/*
 * Shows a modal alert box whose title band and text are drawn by its own paint code. ShowAlert
 * fills the box and runs it; OnInitDialog then places the window and builds the menu bar, and each
 * paint places it again before drawing. Continue and Close send the parent window a message with
 * the box id before the box ends, while Back ends it without one.
 */
#include "ui/alert_box.h"

#include "afx/cdc.h"
#include "gdi/gdi.h"
#include "res/resource_ids.h"
#include "shell/menu_bar.h"
#include "ui/app_messages.h"
#include "ui/message_box_popup.h"
#include "ui/palette.h"
#include "ui/popup_frame.h"
#include "ui/screen_metrics.h"

BEGIN_MESSAGE_MAP(CAlertMsgDlg, CStackedDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_KEYDOWN()
ON_COMMAND(ID_BACK_BACK, &CAlertMsgDlg::OnBack)
ON_COMMAND(ID_CONTINUE_CONTINUE, &CAlertMsgDlg::OnContinue)
ON_COMMAND(ID_CLOSE_CLOSE, &CAlertMsgDlg::OnCloseOrExit)
END_MESSAGE_MAP()

CAlertMsgDlg::CAlertMsgDlg(CWnd* parent)
    : CStackedDialog(IDD_ALERT, parent, DIALOG_KIND_ALERT),
      m_parentWindow(parent ? parent->GetSafeHwnd() : nullptr),
      m_boxId(NewPopupBoxId()) {}

CAlertMsgDlg::~CAlertMsgDlg() = default;

BOOL CAlertMsgDlg::OnInitDialog() {
  CStackedDialog::OnInitDialog();
  popup::HideDone(m_hWnd);
  PlaceWindow(this, m_type);
  popup::CreateBar(m_hWnd, m_menuId, SHCMBF_HMENU);
  return TRUE;
}

void CAlertMsgDlg::PlaceWindow(CWnd* box, int type, Placement placement) {
  // Opening shows the window and raises it to the top; a repaint keeps its place among the other
  // windows.
  const UINT flags = placement == Placement::kOpen ? SWP_SHOWWINDOW : SWP_NOZORDER;
  if (type == ALERT_TYPE_ERROR || type == ALERT_TYPE_INFO) {
    const RECT place = popup::PopupRect();
    ::SetWindowPos(box->GetSafeHwnd(), HWND_TOP, place.left, place.top, place.right - place.left,
                   place.bottom - place.top, flags);
  } else {
    ::SetWindowPos(box->GetSafeHwnd(), HWND_TOP, 0, GetCaptionH(), GetScreenW(), GetScreenH() - GetMenuH(), flags);
  }
}

void CAlertMsgDlg::PaintBox(CWnd* box, int type, const CString& title, const CString& text) {
  CPaintDC paintDc(box);
  // A rotated screen moves the box at its next paint.
  PlaceWindow(box, type, Placement::kRepaint);
  // Measured only after PlaceWindow, so the canvas has the size the box has now.
  CRect client;
  box->GetClientRect(&client);

  CDC dc;
  dc.CreateCompatibleDC(&paintDc);
  CBitmap canvas;
  canvas.CreateCompatibleBitmap(&paintDc, client.Width(), client.Height());
  CBitmap* oldBitmap = dc.SelectObject(&canvas);

  DrawPopupFrame(dc, client);
  CRect band = DrawPopupBand(dc, client, client.top + kBandBottom, type != ALERT_TYPE_ERROR ? kInfoBand : kErrorBand);

  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(kBlack);
  // Titles and texts come from the gateway: "&" is shown as it is.
  dc.DrawText(title, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // With a client area 240 wide from 0, the text wraps between 5 and 233.
  CRect textRect(client.left + 5, client.top + kBandBottom + 2, client.right - 7, client.bottom);
  dc.DrawText(text, &textRect, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);

  paintDc.BitBlt(0, 0, client.Width(), client.Height(), &dc, 0, 0, SRCCOPY);
  // The canvas is destroyed before dc, and GDI does not delete a bitmap that is still selected.
  dc.SelectObject(oldBitmap);
}

void CAlertMsgDlg::OnPaint() { PaintBox(this, m_type, m_title, m_text); }

// PaintBox covers the whole client area in one copy, so erasing first would only flicker.
BOOL CAlertMsgDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CAlertMsgDlg::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  if (ch == VK_RETURN) {
    // Enter only closes the box; the parent hears nothing of it.
    if (m_menuId == IDR_MENU_BACK) {
      OnCancel();
    } else if (m_menuId == IDR_MENU_CONTINUE || m_menuId == IDR_MENU_CLOSE) {
      OnOK();
    }
  }
  CStackedDialog::OnKeyDown(ch, repeat, flags);
}

void CAlertMsgDlg::NotifyParent(UINT message) {
  // The parent may be null or already destroyed. SendMessage returns only once the parent has
  // handled the message, so the box still exists meanwhile.
  if (m_parentWindow && ::IsWindow(m_parentWindow)) {
    ::SendMessage(m_parentWindow, message, static_cast<WPARAM>(m_boxId), 0);
  }
}

void CAlertMsgDlg::OnBack() { OnCancel(); }

void CAlertMsgDlg::OnContinue() {
  NotifyParent(WM_POPUP_CONFIRMED);
  OnOK();
}

void CAlertMsgDlg::OnCloseOrExit() {
  // Ends through OnOK as Continue does, so the message is what tells the two apart.
  NotifyParent(WM_POPUP_DISMISSED);
  OnOK();
}

INT_PTR ShowAlert(CWnd* parent, UINT menuId, LPCTSTR title, LPCTSTR text, int type) {
  CAlertMsgDlg box(parent);
  // Menu and type must be set before DoModal, because OnInitDialog uses both.
  box.SetMenuId(menuId);
  box.SetType(type);
  box.SetTitle(title);
  box.SetText(text);
  return box.DoModal();
}
