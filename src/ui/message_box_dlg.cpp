/*
 * Runs a modal box with a title band, scrollable text and a soft-key bar, in a popup or
 * full-screen frame. The opener sets menu, style, title and text before DoModal; OnInitDialog then
 * places the window, makes the bar and wraps the text before it creates and updates the arrows.
 * Soft keys, Enter and the Back key lead to OnContinue, OnCloseOrExit or OnBack, which answer the
 * parent first and close the box second. Up, Down and the arrow windows move the same m_scroll
 * that OnPaint draws.
 */
#include "ui/message_box_dlg.h"

#include "afx/cdc.h"
#include "gdi/gdi.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "shell/menu_bar.h"
#include "store/settings_store.h"
#include "ui/app_messages.h"
#include "ui/form_layout.h"
#include "ui/message_box_popup.h"
#include "ui/palette.h"
#include "ui/popup_frame.h"
#include "ui/screen_metrics.h"

namespace {

// The notice that closes the About text.
constexpr const char16_t* kMakerNotice = u"(c) zintu. All rights reserved.";

}  // namespace

BEGIN_MESSAGE_MAP(CPopupMsgDlg, CStackedDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_KEYDOWN()
ON_WM_HOTKEY()
ON_COMMAND(ID_EXITCONTINUE_CONTINUE, &CPopupMsgDlg::OnContinue)
ON_COMMAND(ID_BACKCONTINUE_CONTINUE, &CPopupMsgDlg::OnContinue)
ON_COMMAND(ID_CONTINUE_CONTINUE, &CPopupMsgDlg::OnContinue)
ON_COMMAND(ID_NOOK_OK, &CPopupMsgDlg::OnContinue)
ON_COMMAND(ID_EXITCONTINUE_EXIT, &CPopupMsgDlg::OnCloseOrExit)
ON_COMMAND(ID_CLOSE_CLOSE, &CPopupMsgDlg::OnCloseOrExit)
ON_COMMAND(ID_BACKCONTINUE_BACK, &CPopupMsgDlg::OnBack)
ON_COMMAND(ID_BACK_BACK, &CPopupMsgDlg::OnBack)
ON_COMMAND(ID_NOOK_NO, &CPopupMsgDlg::OnBack)
ON_MESSAGE(WM_FIELD_ACTIVATED, &CPopupMsgDlg::OnFieldActivated)
END_MESSAGE_MAP()

CPopupMsgDlg::CPopupMsgDlg(CWnd* parent) : CStackedDialog(IDD_MESSAGE_BOX, parent, DIALOG_KIND_NORMAL) {}

CPopupMsgDlg::~CPopupMsgDlg() = default;

void CPopupMsgDlg::SetStyle(int style) {
  m_style = style;
  // Other styles leave the text alone, so a later change of style does not take the About text
  // away.
  if (style == MESSAGE_BOX_ABOUT) m_scroll.SetText(MakeAboutText());
}

CString CPopupMsgDlg::MakeAboutText() {
  CString text;
  text.Format(u"Ver:%s", static_cast<LPCTSTR>(ReadSystemVersion()));
  text += u"\n\nWeb:";
  text += CString(res::WebSiteAddress());
  text += u"\n\nWap:";
  text += CString(res::WapSiteAddress());
  text += u"\n\n";
  text += kMakerNotice;
  return text;
}

BOOL CPopupMsgDlg::OnInitDialog() {
  CStackedDialog::OnInitDialog();
  popup::HideDone(m_hWnd);
  PlaceWindow();
  HWND bar = popup::CreateBar(m_hWnd, m_menuId, SHCMBF_HMENU);
  // The Back key answers the box as its Back soft key does, so the parent
  // always hears how the box ended.
  if (bar) {
    ::SendMessage(bar, SHCMBM_OVERRIDEKEY, VK_TBACK,
                  MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
  }
  m_scroll.Wrap(true);
  m_scroll.CreateArrows(WS_CHILD | WS_VISIBLE);
  m_scroll.UpdateArrows();
  return TRUE;
}

void CPopupMsgDlg::PlaceWindow() {
  if (!IsPopupStyle()) return;
  const RECT place = popup::PopupRect();
  SetWindowPos(nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top, SWP_NOZORDER);
}

void CPopupMsgDlg::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  if (ch == VK_RETURN) {
    // Enter stands for one soft key of the menu in use: Continue rather than Exit or Back, OK
    // rather than No. With a menu not listed here it gives no answer.
    switch (m_menuId) {
      case IDR_MENU_EXIT_CONTINUE:
      case IDR_MENU_BACK_CONTINUE:
      case IDR_MENU_CONTINUE:
      case IDR_MENU_NO_OK:
        OnContinue();
        break;
      case IDR_MENU_BACK:
        OnBack();
        break;
      case IDR_MENU_CLOSE:
        OnCloseOrExit();
        break;
      default:
        break;
    }
  } else if (ch == VK_UP) {
    m_scroll.ScrollUp();
  } else if (ch == VK_DOWN) {
    m_scroll.ScrollDown();
  }
  CStackedDialog::OnKeyDown(ch, repeat, flags);
}

void CPopupMsgDlg::OnHotKey(UINT id, UINT modifiers, UINT vk) {
  // Only a notification without modifier bits counts, so the release of the key does not answer a
  // second time.
  if (vk == VK_TBACK && modifiers == 0) OnBack();
  CStackedDialog::OnHotKey(id, modifiers, vk);
}

LRESULT CPopupMsgDlg::OnFieldActivated(WPARAM wParam, LPARAM) {
  if (wParam == kUpArrowId) {
    m_scroll.ScrollUp();
  } else if (wParam == kDownArrowId) {
    m_scroll.ScrollDown();
  }
  return 0;
}

// SendMessage returns only after the parent's handler has run, so the parent acts on the answer
// while the box is still open.
void CPopupMsgDlg::NotifyParent(UINT message) {
  // Only the window that opened the box hears its answer.
  // The box's id tells the parent which of its questions this answers.
  if (m_pParentWnd && m_pParentWnd->GetSafeHwnd()) {
    ::SendMessage(m_pParentWnd->GetSafeHwnd(), message, static_cast<WPARAM>(m_boxId), 0);
  }
}

void CPopupMsgDlg::OnContinue() {
  NotifyParent(WM_POPUP_CONFIRMED);
  OnOK();
}

// The two answers differ here: the parent hears a dismissal, but the modal result is that of OnOK,
// the same as for Continue.
void CPopupMsgDlg::OnCloseOrExit() {
  NotifyParent(WM_POPUP_DISMISSED);
  OnOK();
}

void CPopupMsgDlg::OnBack() {
  NotifyParent(WM_POPUP_DISMISSED);
  OnCancel();
}

BOOL CPopupMsgDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CPopupMsgDlg::OnPaint() {
  CPaintDC paintDc(this);
  // Repeated at each paint so that a popup follows a changed PopupRect. It comes before
  // GetClientRect because the canvas and the frame take their size from the client area.
  PlaceWindow();
  CRect client;
  GetClientRect(&client);

  CDC dc;
  dc.CreateCompatibleDC(&paintDc);
  CBitmap canvas;
  // Made from the paint DC: a bitmap compatible with the fresh memory DC would have one bit per
  // pixel.
  canvas.CreateCompatibleBitmap(&paintDc, client.Width(), client.Height());
  CBitmap* oldBitmap = dc.SelectObject(&canvas);

  const int l = client.left;
  const int t = client.top;
  const int r = client.right;
  const int b = client.bottom;
  const COLORREF bandColour = m_style == MESSAGE_BOX_ERROR ? kErrorBand : kInfoBand;
  CRect band;
  if (IsPopupStyle()) {
    DrawPopupFrame(dc, client);
    band = DrawPopupBand(dc, client, t + 20, bandColour);
  } else {
    // Full screen: the outline runs along every edge and has no shadow.
    dc.FillSolidRect(&client, kWhite);
    DrawLine(&dc, l, t, r, t, 1, kBlack);
    // The client's right and bottom lie one past the last pixel, hence the - 1: in a client 240
    // wide the right edge is drawn at x = 239.
    DrawLine(&dc, l, b - 1, r, b - 1, 1, kBlack);
    DrawLine(&dc, l, t, l, b, 1, kBlack);
    DrawLine(&dc, r - 1, t, r - 1, b, 1, kBlack);
    // With l and t at 0 and r at 240, the fill covers x 2 to 238 and y 2 to 19, and the dividing
    // line below takes y = 20.
    band.SetRect(l + 2, t + 2, r - 1, t + 20);
    dc.FillSolidRect(&band, bandColour);
    DrawLine(&dc, l + 1, t + 20, band.right, t + 20, 1, kBlack);
  }

  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(kBlack);
  // Titles and texts are data (names, server texts): "&" is shown as it is.
  dc.DrawText(m_title, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  m_scroll.FollowRotation();
  m_scroll.Draw(&dc, IsPopupStyle() ? DT_CENTER : 0);

  paintDc.BitBlt(0, 0, client.Width(), client.Height(), &dc, 0, 0, SRCCOPY);
  // The canvas leaves the DC before either is destroyed, since a bitmap that is still selected
  // cannot be deleted.
  dc.SelectObject(oldBitmap);
}
