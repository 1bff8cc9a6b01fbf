#include "ui/progress_dlg.h"

#include "afx/cdc.h"
#include "gdi/gdi.h"
#include "gdi/images.h"
#include "net/packet_types.h"
#include "res/resource_ids.h"
#include "shell/menu_bar.h"
#include "ui/app_messages.h"
#include "ui/dialog_stack.h"
#include "ui/form_layout.h"
#include "ui/message_box_popup.h"
#include "ui/palette.h"
#include "ui/popup_frame.h"
#include "ui/screen_metrics.h"

BEGIN_MESSAGE_MAP(CProgressDlg, CStackedDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_COMMAND(ID_BACK_BACK, &CProgressDlg::OnBack)
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg(CWnd* parent)
    : CStackedDialog(IDD_PROGRESS, parent, DIALOG_KIND_PROGRESS), m_menuId(IDR_MENU_BACK) {
  m_blockA = ::LoadBitmap(nullptr, MAKEINTRESOURCE(IDB_PROGRESS_BLOCK_A));
  m_blockB = ::LoadBitmap(nullptr, MAKEINTRESOURCE(IDB_PROGRESS_BLOCK_B));
}

CProgressDlg::~CProgressDlg() {
  // The window goes first: its paint and timers use the bitmaps.
  if (m_hWnd) DestroyWindow();
  if (m_blockA) ::DeleteObject(m_blockA);
  if (m_blockB) ::DeleteObject(m_blockB);
}

UINT CProgressDlg::TimeoutFor(int requestType) {
  switch (requestType) {
    case PKT_GET_CONTACT_LIST:
    case PKT_VOIP_CALL:
    case PKT_IM_SIGN_IN:
      return kLongTimeoutMs;
    default:
      return kTimeoutMs;
  }
}

void CProgressDlg::CopyLimited(CString& field, LPCTSTR text) {
  CString value = text ? text : u"";
  if (value.GetLength() >= kTextCapacity) value.Empty();
  field = value;
}

void CProgressDlg::SetTitle(LPCTSTR title) {
  m_texts.With([&](Texts& texts) { CopyLimited(texts.title, title); });
  if (m_hWnd) Invalidate(FALSE);
}

void CProgressDlg::SetText(LPCTSTR text) {
  m_texts.With([&](Texts& texts) { CopyLimited(texts.text, text); });
  if (m_hWnd) Invalidate(FALSE);
}

CString CProgressDlg::GetTitle() const {
  return m_texts.With([](const Texts& texts) { return texts.title; });
}

CString CProgressDlg::GetText() const {
  return m_texts.With([](const Texts& texts) { return texts.text; });
}

void CProgressDlg::SetRequestType(int requestType) {
  m_requestType = requestType;
  m_timeout.SetTimeout(TimeoutFor(requestType));
  if (m_timeout.IsRunning()) m_timeout.Restart();
}

void CProgressDlg::StartTimeout() {
  m_timeout.SetTimeout(TimeoutFor(m_requestType));
  m_timeout.Restart();
}

void CProgressDlg::SwitchSoftKeys() {
  m_menuId = IDR_MENU_NO_SOFT_KEYS;
  HWND bar = popup::CreateBar(m_hWnd, m_menuId, SHCMBF_HMENU);
  if (!bar && m_hWnd) {
    // There is no menu for this bar: the keys stay blank.
    SHMENUBARINFO info;
    info.cbSize = sizeof(info);
    info.hwndParent = m_hWnd;
    info.dwFlags = SHCMBF_EMPTYBAR;
    if (SHCreateMenuBar(&info)) bar = info.hwndMB;
  }
  m_softKeyBar = bar;
  // The hardware Back key is taken and dropped too: only the owner or the
  // time-out ends the wait now.
  if (m_softKeyBar) {
    ::SendMessage(m_softKeyBar, SHCMBM_OVERRIDEKEY, VK_TBACK, MAKELPARAM(SHMBOF_NODEFAULT, SHMBOF_NODEFAULT));
  }
}

BOOL CProgressDlg::OnInitDialog() {
  CStackedDialog::OnInitDialog();
  popup::HideDone(m_hWnd);
  PlaceWindow(Placement::kOpen);
  m_softKeyBar = popup::CreateBar(m_hWnd, m_menuId, SHCMBF_HMENU);
  SetTimer(TIMER_PROGRESS_STEP, kStepMs);
  m_stepRunning = 1;
  StartTimeout();
  return TRUE;
}

void CProgressDlg::PlaceWindow(Placement placement) {
  const RECT place = popup::PopupRect();
  // Only opening brings the window to the top and activates it. A repaint
  // (every step of the animation) just follows a rotation, so a box opened
  // over the waiting screen stays on top and keeps the keys.
  const UINT flags = placement == Placement::kOpen ? SWP_SHOWWINDOW : SWP_NOZORDER | SWP_NOACTIVATE;
  ::SetWindowPos(m_hWnd, HWND_TOP, place.left, place.top, place.right - place.left, place.bottom - place.top, flags);
  CRect client;
  GetClientRect(&client);
  const int w = client.Width();
  if (w > 0) m_blockCount = (w - 2 * (w / 20)) / kBlockPitch;
}

void CProgressDlg::OnBack() { Close(Ending::kCancelled); }

// IDCANCEL (the Back key without a soft key, or every screen being closed
// after a lost connection) takes the same road as Back, so the owner always
// hears that the wait is over and a modeless window is really destroyed.
void CProgressDlg::OnCancel() { Close(Ending::kCancelled); }

void CProgressDlg::Close(Ending ending) {
  HWND parent = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
  // The owner tells a time-out (no reply came) from the user giving up.
  const WPARAM how = ending == Ending::kTimedOut ? PROGRESS_TIMED_OUT : 0;
  if (parent) ::SendMessage(parent, WM_PROGRESS_CANCELLED, how, 0);
  if (!m_hWnd) return;
  if (m_modeless) {
    RemoveFromDialogStack();
    DestroyWindow();
  } else {
    CStackedDialog::OnOK();
  }
}

void CProgressDlg::OnTimer(UINT_PTR id) {
  if (id == TIMER_PROGRESS_STEP) {
    // Without room for a block the bar has nothing to animate.
    if (m_blockCount > 0) {
      ++m_step;
      if (m_step % m_blockCount == 0) {
        m_step = 1;
        m_phase = m_phase ? 0 : 1;
      }
      Invalidate(FALSE);
    }
  } else if (m_timeout.IsThis(id)) {
    m_timeout.Stop();
    Close(Ending::kTimedOut);
    return;
  }
  CStackedDialog::OnTimer(id);
}

void CProgressDlg::OnDestroy() {
  CStackedDialog::OnDestroy();
  if (m_stepRunning) {
    KillTimer(TIMER_PROGRESS_STEP);
    m_stepRunning = 0;
  }
  m_softKeyBar = nullptr;
}

BOOL CProgressDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CProgressDlg::OnPaint() {
  CPaintDC paintDc(this);
  PlaceWindow(Placement::kRepaint);
  CRect client;
  GetClientRect(&client);
  const int l = client.left;
  const int t = client.top;
  const int r = client.right;
  const int b = client.bottom;
  const int w = client.Width();

  CDC dc;
  dc.CreateCompatibleDC(&paintDc);
  CBitmap canvas;
  canvas.CreateCompatibleBitmap(&paintDc, w, client.Height());
  CBitmap* oldBitmap = dc.SelectObject(&canvas);
  DrawPopupFrame(dc, client);
  CRect band = DrawPopupBand(dc, client, t + 20, kInfoBand);

  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(kBlack);
  const CString title = GetTitle();
  const CString text = GetText();
  dc.DrawText(title, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  CRect textRect(l + 5, t + 22, r - 7, b - 20);
  dc.DrawText(text, &textRect, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);

  CDC blocks;
  blocks.CreateCompatibleDC(&paintDc);
  const int x0 = w / 20;
  const int y = b - 20;
  HBITMAP first = m_phase ? m_blockA : m_blockB;
  HBITMAP second = m_phase ? m_blockB : m_blockA;
  for (int i = 0; i < m_blockCount; ++i) {
    HBITMAP bitmap = i < m_step ? first : second;
    if (!bitmap) continue;
    CBitmap* old = blocks.SelectObject(CBitmap::FromHandle(bitmap));
    dc.BitBlt(x0 + kBlockPitch * i, y, kBlockSize, kBlockSize, &blocks, 0, 0, SRCCOPY);
    blocks.SelectObject(old);
  }

  paintDc.BitBlt(0, 0, w, client.Height(), &dc, 0, 0, SRCCOPY);
  dc.SelectObject(oldBitmap);
}

std::unique_ptr<CProgressDlg> OpenModelessProgress(CWnd* owner, const CString& title, const CString& text) {
  auto progress = std::make_unique<CProgressDlg>(owner);
  progress->SetModeless(1);
  progress->Create(IDD_PROGRESS, owner);
  progress->SetTitle(title);
  progress->SetText(text);
  return progress;
}

void CloseModelessProgress(CProgressDlg* progress) {
  if (!progress || !progress->m_hWnd) return;
  progress->DestroyWindow();
  if (DialogStack* stack = OpenDialogStack()) stack->Unregister(progress);
}
