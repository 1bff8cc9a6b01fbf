#include "calls/accept_dlg.h"

#include "afx/cdc.h"
#include "res/resource_ids.h"
#include "shell/menu_bar.h"
#include "ui/app_messages.h"
#include "ui/form_layout.h"
#include "ui/screen_metrics.h"
#include "voip/voip_engine.h"

BEGIN_MESSAGE_MAP(CAcceptDlg, CStackedDialog)
ON_COMMAND(ID_ACCEPTREJECT_ACCEPT, &CAcceptDlg::OnAccept)
ON_COMMAND(ID_ACCEPTREJECT_REJECT, &CAcceptDlg::OnReject)
ON_WM_TIMER()
ON_WM_KEYDOWN()
ON_WM_HOTKEY()
ON_WM_PAINT()
ON_MESSAGE(WM_VOIP_EVENT, &CAcceptDlg::OnVoipEvent)
END_MESSAGE_MAP()

CAcceptDlg::CAcceptDlg(CVoipEngine& engine, CWnd* parent) : CStackedDialog(IDD_ACCEPT_CALL, parent), m_engine(engine) {}

CAcceptDlg::~CAcceptDlg() { m_engine.SetPrompt(nullptr); }

BOOL CAcceptDlg::OnInitDialog() {
  CStackedDialog::OnInitDialog();
  HideDoneButton(m_hWnd, 0);
  m_engine.SetPrompt(m_hWnd);
  if (HWND bar = CreateSoftKeyBar(m_hWnd, IDR_MENU_ACCEPT_REJECT, 16)) OverrideBackKey(bar);
  if (!m_timer) m_timer = SetTimer(kTimeoutTimer, kTimeoutMs, nullptr) != 0;
  return TRUE;
}

void CAcceptDlg::StopTimer() {
  if (m_timer && m_hWnd) KillTimer(kTimeoutTimer);
  m_timer = false;
}

void CAcceptDlg::OnOK() {
  StopTimer();
  CStackedDialog::OnOK();
}

void CAcceptDlg::OnCancel() {
  StopTimer();
  m_engine.DeclinePrompt();
  CStackedDialog::OnCancel();
}

void CAcceptDlg::OnAccept() { OnOK(); }

void CAcceptDlg::OnReject() {
  m_engine.SetCallRejected();
  OnCancel();
}

void CAcceptDlg::OnTimer(UINT_PTR) { OnCancel(); }

void CAcceptDlg::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  if (ch == VK_RETURN) {
    OnOK();
    return;
  }
  CStackedDialog::OnKeyDown(ch, repeat, flags);
}

void CAcceptDlg::OnHotKey(UINT id, UINT modifiers, UINT vk) {
  // Back turns the call down, as Reject does.
  if (vk == VK_TBACK && modifiers == 0) {
    OnReject();
    return;
  }
  CStackedDialog::OnHotKey(id, modifiers, vk);
}

LRESULT CAcceptDlg::OnVoipEvent(WPARAM wParam, LPARAM) {
  if (wParam == static_cast<WPARAM>(VoipEvent::kCallEnded)) OnCancel();
  return 0;
}

void CAcceptDlg::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  HBITMAP background = ::LoadBitmap(nullptr, MAKEINTRESOURCE(IDB_SPLASH));
  if (background) {
    DrawCentredBitmap(&dc, nullptr, background);
    ::DeleteObject(background);
  }
  dc.SetBkMode(TRANSPARENT);
  // Centred both ways; a long caller name wraps instead of being cut.
  CRect measure = client;
  const int height = dc.DrawText(m_text, &measure, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
  CRect area = client;
  area.top = client.top + (client.Height() - height) / 2;
  dc.DrawText(m_text, &area, DT_CENTER | DT_WORDBREAK);
}
