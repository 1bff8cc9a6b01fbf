/*
 * Sends a request for a new activation code to the number in the edit, which starts out as the
 * account's own. Continue leads to SendResendRequest, which opens the progress window, queues the
 * packet and starts the reply timer only when queuing worked. IsReplyType picks the packets that
 * answer it, and ReplyArrived either closes the dialog on PKT_OK or shows the error and leaves the
 * form up for another try.
 */
#include "accounts/resend_dlg.h"

#include <algorithm>
#include <vector>

#include "afx/cdc.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/session_decoders.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "shell/menu_bar.h"
#include "ui/app_messages.h"
#include "ui/form_keys.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/message_box.h"
#include "ui/progress_dlg.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"
#include "ui/text_utils.h"
#include "ui/title_bar.h"

namespace {

constexpr LPCTSTR kTitle = u"Resend Code";
constexpr LPCTSTR kIntro = u"This is your mobile number.Please change it if it is incorrect.";

void ShowError(CWnd* parent, const CString& text) {
  ShowMessageBox(parent, res::LoadStringResource(IDS_ERROR), text, MESSAGE_BOX_ERROR, IDR_MENU_BACK);
}

// The height the explanation needs to show every line, in either
// orientation: the label's own word-wrapped drawing measured at the
// narrower form width (the label draws from its second pixel).
int IntroHeight(CDC* dc, const CString& intro) {
  // The smaller side stands for the width in both orientations: a 240 by 320 screen gives 240 * 9
  // / 10 - 4 - 1 = 211 pixels.
  const int narrowScreen = std::min(GetScreenW(), GetScreenH());
  CRect need(0, 0, narrowScreen * 9 / 10 - 4 - 1, 0);
  // DT_CALCRECT draws nothing and only grows the rectangle, using the font selected in dc, so the
  // caller must select the label's font first.
  dc->DrawText(intro, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  return need.Height();
}

}  // namespace

CReSendDlg::CReSendDlg(CWnd* parent) : CFormDialog(IDD_RESEND_CODE, parent) {
  UseReplyTimer(kReplyTimer, kReplyTimeoutMs);
}

CReSendDlg::~CReSendDlg() = default;

BOOL CReSendDlg::OnInitDialog() {
  CFormDialog::OnInitDialog();
  BuildForm();
  return TRUE;
}

void CReSendDlg::BuildForm() {
  CSession* session = GetSession();
  const CString mobile = session ? session->Account().mobileNumber : CString();
  const int formRight = GetFormWidth();

  m_form.CreateTitle(kTitle, static_cast<int>(kTitleBarId));
  m_form.CreateArrows(kUpArrowId, kDownArrowId);

  const CString intro(kIntro);
  RECT introRect{};
  {
    CClientDC dc(this);
    CFont font;
    const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
    font.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&font);
    MeasureWrappedLabel(&dc, &introRect, intro, 4, 20, formRight);
    // Both bottoms count from the top at 20, and the larger wins. A text 48 pixels high gives at
    // least 68, so the mobile label starts at 73.
    introRect.bottom = std::max<LONG>(introRect.bottom, 20 + IntroHeight(&dc, intro));
    // The font is destroyed before dc at the end of this block, so it must be out of the device
    // context by then.
    dc.SelectObject(old);
  }
  // The label 5 pixels below the explanation, then 3 below a label and 5
  // below an edit.
  const int y = introRect.bottom + 5;
  // The rows must stay in the order of Item, whose values serve as row indexes below and in
  // GetMobileText.
  m_form.AddRows({
      LabelRow(introRect, intro),
      LabelRow({5, y, formRight, y + 17}, res::LoadStringResource(IDS_MOBILE_NUMBER)),
      EditRow(kMobileEditId, {4, y + 20, formRight, y + 44}, mobile, INPUT_PLAIN),
      ButtonRow(kContinueId, {6, y + 49, 84, y + 67}, res::LoadStringResource(IDS_CONTINUE)).StartsFocused(),
  });
  m_form.UpdateArrows();
  m_form.SetLockedWhileBusy({ITEM_MOBILE});
  m_form.StartFocus(ITEM_CONTINUE);
  // One bar throughout; Back arrives as WM_HOTKEY and erases in the mobile
  // number.
  m_form.SetSoftKeyMenus(IDR_MENU_BACK_CONTINUE, IDR_MENU_BACK_CONTINUE);
}

CString CReSendDlg::GetMobileText() const {
  // The cast holds only while ITEM_MOBILE is an EditRow. A missing control reads as an empty
  // number, which SendResendRequest refuses.
  auto* box = static_cast<CInputBox*>(m_form.RowControl(ITEM_MOBILE));
  return box ? box->GetText() : CString();
}

// ---- Keys and commands -----------------------------------------------------------------------

void CReSendDlg::ActOnRow(int row, ActedBy) {
  if (row == ITEM_CONTINUE) SendResendRequest();
}

// ---- The request -----------------------------------------------------------------------------

void CReSendDlg::SendResendRequest() {
  const CString mobile = GetMobileText();
  if (mobile.IsEmpty()) {
    ShowError(this, res::LoadStringResource(IDS_MOBILE_NUMBER_REQUIRED));
    return;
  }
  CTransport* transport = GetTransport();
  m_form.OpenProgress(kTitle, res::LoadStringResource(IDS_PROCESSING));
  // A missing transport takes the same path as a failed send.
  const SendResult queued =
      transport
          ? m_form.Request().Send(*transport, m_hWnd,
                                  [&] { return transport->SendStringPacket(m_hWnd, PKT_RESEND_AUTH_CODE, mobile); })
          : SendResult::kNotConnected;
  if (!queued) {
    // The progress window was opened before the send, so it has to go before the connection error
    // is shown.
    m_form.CloseProgress();
    ShowConnectionError(this);
    return;
  }
  Timer().Start();
}

bool CReSendDlg::IsReplyType(short type) const { return type == PKT_ERROR || type == PKT_OK; }

void CReSendDlg::ReplyArrived(short type, std::vector<CPacket>& replies) {
  if (type == PKT_ERROR) {
    ShowError(this, ErrorText(replies.front()));
    return;
  }
  OnOK();
}
