#include "calls/voip_rtc_dlg.h"

#include <algorithm>

#include "afx/cdc.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "ui/app_messages.h"
#include "ui/form_keys.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/message_box.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"
#include "voip/voip_engine.h"

namespace {

constexpr LPCTSTR kHoldTip = u"If you want to hold,please hold";
constexpr LPCTSTR kHangupTip = u"If you want hangup,please hangup";
constexpr LPCTSTR kHold = u"Hold";
constexpr LPCTSTR kUnHold = u"UnHold";
constexpr LPCTSTR kHangup = u"Hangup";
constexpr LPCTSTR kDisconnected = u"The call was disconnected.";

// The height a tip needs wrapped in the toolkit's font at this width (the
// label draws its text one pixel in from its left edge).
int WrappedHeight(CWnd* window, const CString& text, int width) {
  CClientDC dc(window);
  CFont font;
  const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
  font.CreateFontIndirect(&lf);
  CFont* old = dc.SelectObject(&font);
  CRect measure(0, 0, width - 1, 0);
  const int height = dc.DrawText(text, &measure, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  dc.SelectObject(old);
  return height;
}

}  // namespace

BEGIN_MESSAGE_MAP(VoIPRTCDlg, CFormDialog)
ON_MESSAGE(WM_VOIP_EVENT, &VoIPRTCDlg::OnVoipEvent)
END_MESSAGE_MAP()

VoIPRTCDlg::VoIPRTCDlg(CVoipEngine& engine, CWnd* parent) : CFormDialog(IDD_VOIP_STATUS, parent), m_engine(engine) {
  m_engine.SetCallWindowOpen(true);
}

VoIPRTCDlg::~VoIPRTCDlg() {
  m_engine.SetCallWindowOpen(false);
  m_engine.SetCallWindow(nullptr);
}

BOOL VoIPRTCDlg::OnInitDialog() {
  CFormDialog::OnInitDialog();
  m_engine.SetCallWindow(m_hWnd);
  CreateForm();
  return TRUE;
}

void VoIPRTCDlg::CreateForm() {
  const int w = GetFormWidth();
  m_form.CreateTitle(res::LoadStringResource(IDS_VOIP_CALL), static_cast<int>(kTitleBarId));
  m_form.CreateArrows(kUpArrowId, kDownArrowId);

  // One-line rows to start with; LayoutRows gives each tip the lines it needs.
  m_form.AddRows({
      LabelRow({5, 20, w, 37}, kHoldTip),
      ButtonRow(kHoldId, {6, 40, 65, 58}, kHold).StartsFocused(),
      LabelRow({5, 63, w, 80}, kHangupTip),
      ButtonRow(kHangupId, {6, 83, 68, 101}, kHangup),
  });
  LayoutRows();
  m_form.UpdateArrows();
  m_form.SetActsAt([](int index) { return index == ITEM_HOLD || index == ITEM_HANGUP; });
  m_form.StartFocus(ITEM_HOLD);
  m_form.SetSoftKeyMenus(IDR_MENU_CONTINUE, IDR_MENU_CONTINUE);
}

void VoIPRTCDlg::LayoutRows() {
  // A tip takes as many lines as it needs at the screen's width (in
  // portrait "...please hangup" wraps), and the rows below follow it:
  // each row starts 3 pixels below a tip and 5 below a button.
  m_orientation = GetScreenOrientation();
  const int w = GetFormWidth();
  int y = 20;
  for (int i = 0; i < ITEM_COUNT; ++i) {
    FormItem& row = m_form.Row(i);
    if (!row.control || !row.control->m_hWnd) continue;
    const bool tip = row.kind == FORM_LABEL;
    const int left = tip ? 5 : 6;
    const int right = tip ? w : (i == ITEM_HOLD ? 65 : 68);
    const CString text = tip ? static_cast<CTextLabel*>(row.control)->GetText() : CString();
    const int height = tip ? std::max(17, WrappedHeight(this, text, right - left)) : 18;
    row.left = left;
    row.top = y;
    row.right = right;
    row.bottom = y + height;
    row.control->MoveWindow(row.left, row.top, row.right - row.left, row.bottom - row.top, TRUE);
    y = row.bottom + (tip ? 3 : 5);
  }
}

CString VoIPRTCDlg::GetHoldCaption() const {
  auto* hold = static_cast<CInputBox*>(m_form.RowControl(ITEM_HOLD));
  return hold ? hold->GetText() : CString();
}

void VoIPRTCDlg::ToggleHold() {
  if (!m_engine.HasSession()) return;
  const bool hold = !m_held;
  if (m_engine.SetHold(hold)) {
    m_held = hold;
    m_status = hold ? u"Hold Success." : u"UnHold Success.";
    if (auto* button = static_cast<CInputBox*>(m_form.RowControl(ITEM_HOLD))) {
      button->SetText(hold ? kUnHold : kHold, 0, 0);
      button->Invalidate();
    }
  } else {
    m_status = hold ? u"Hold Fail." : u"UnHold Fail.";
  }
  Invalidate();
}

void VoIPRTCDlg::HangUp(bool close) {
  m_engine.HangUp();
  if (close) OnOK();
}

void VoIPRTCDlg::ActOnRow(int row, ActedBy by) {
  if (row == ITEM_HOLD) {
    ToggleHold();
  } else if (row == ITEM_HANGUP) {
    HangUp(by != ActedBy::kEnter);
  }
}

LRESULT VoIPRTCDlg::OnVoipEvent(WPARAM wParam, LPARAM) {
  if (wParam == static_cast<WPARAM>(VoipEvent::kCallEnded)) ShowDisconnected();
  return 0;
}

void VoIPRTCDlg::ShowDisconnected() {
  if (m_disconnectedShown) return;
  m_disconnectedShown = true;
  // The call is over however the box is closed.
  ShowInfoBox(this, IDR_MENU_CLOSE, res::LoadStringResource(IDS_VOIP_CALL), kDisconnected);
  if (m_hWnd) OnOK();
}

void VoIPRTCDlg::OnPaint() {
  if (GetScreenOrientation() != m_orientation) LayoutRows();
  m_form.PaintBackground(FALSE);
  if (m_status.IsEmpty()) return;
  CClientDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.SetBkMode(TRANSPARENT);
  // The status line sits below the buttons, wrapped rather than clipped.
  CRect area(client.left + 2, std::max(110, m_form.Row(ITEM_HANGUP).bottom + 9), client.right - 2, client.bottom);
  dc.DrawText(m_status, &area, DT_CENTER | DT_WORDBREAK);
}
