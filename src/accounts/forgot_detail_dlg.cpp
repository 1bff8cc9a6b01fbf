#include "accounts/forgot_detail_dlg.h"

#include <vector>

#include "accounts/register_connect.h"
#include "afx/cdc.h"
#include "afx/cstring_list.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/session_decoders.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "shell/menu_bar.h"
#include "store/settings_store.h"
#include "ui/app_messages.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/message_box.h"
#include "ui/progress_dlg.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"
#include "ui/text_utils.h"
#include "ui/title_bar.h"

namespace {

CString Text(UINT id) { return res::LoadStringResource(id); }

}  // namespace

BEGIN_MESSAGE_MAP(CForgotDetailDlg, CFormDialog)
// IDCANCEL means "sent" to the login screen; only the reply may end the
// screen that way.
ON_COMMAND(IDCANCEL, &CForgotDetailDlg::OnBack)
ON_MESSAGE(WM_GATEWAY_CONNECTED, &CForgotDetailDlg::OnGatewayConnected)
ON_MESSAGE(WM_GATEWAY_LOST, &CForgotDetailDlg::OnGatewayLost)
END_MESSAGE_MAP()

CForgotDetailDlg::CForgotDetailDlg(CWnd* parent)
    : CFormDialog(IDD_FORGOT_DETAILS, parent, DIALOG_KIND_NORMAL, Stacking::kOffStack) {}

CForgotDetailDlg::~CForgotDetailDlg() = default;

BOOL CForgotDetailDlg::OnInitDialog() {
  CFormDialog::OnInitDialog();
  BuildForm();
  return TRUE;
}

void CForgotDetailDlg::BuildForm() {
  const int formRight = GetFormWidth();
  // Every message goes straight to its window, as on the registration
  // screen.
  m_form.SetKeyFilter(KeyFilter::kEveryMessage);
  m_form.CreateTitle(Text(IDS_FORGOT_DETAILS));
  m_form.CreateArrows(kUpArrowId, kDownArrowId);

  // The explanation is measured by breaking it the way the label shows it:
  // a width-based estimate gives it too few lines at the phone's width and
  // cuts its end off.
  const CString hint = Text(IDS_FORGOT_DETAILS_HINT);
  RECT hintRect{};
  CStringList hintLines;
  {
    CClientDC dc(this);
    CFont font;
    const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
    font.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&font);
    WrapTextWithEdit(this, &dc, &hintRect, hint, 4, 20, formRight, &hintLines);
    dc.SelectObject(old);
  }

  // The label 3 pixels below the explanation, then 5 below each row.
  const int y = hintRect.bottom + 3;
  m_form.AddRows({
      LinesRow({4, 20, 4 + formRight, hintRect.bottom}, hint, hintLines, ITEM_TEXT),
      LabelRow({5, y, formRight, y + 17}, Text(IDS_MOBILE_NUMBER)),
      EditRow(ITEM_MOBILE, {5, y + 22, formRight, y + 46}, CString(), INPUT_NUMBER, Caret::kHere),
      ButtonRow(ITEM_CONTINUE, {5, y + 51, 65, y + 69}, Text(IDS_CONTINUE)),
  });
  m_form.UpdateArrows();
  m_form.SetLockedWhileBusy({ITEM_MOBILE});
  m_form.SetActsAt([](int index) { return index == ITEM_CONTINUE; });
  m_form.StartFocus(ITEM_MOBILE);
  m_form.SetSoftKeyMenus(IDR_MENU_BACK, IDR_MENU_BACK_CONTINUE);
}

CInputBox* CForgotDetailDlg::MobileEdit() const { return static_cast<CInputBox*>(m_form.RowControl(ITEM_MOBILE)); }

CString CForgotDetailDlg::GetMobileText() const {
  CInputBox* box = MobileEdit();
  return box ? box->GetText() : CString();
}

// ---- Keys and commands ------------------------------------------------------------------------

void CForgotDetailDlg::ActOnRow(int, ActedBy) { SendRequest(); }

void CForgotDetailDlg::OnBack() {
  if (m_form.IsBusy()) return;
  OnOK();
}

// ---- The request ------------------------------------------------------------------------------

void CForgotDetailDlg::SendRequest() {
  if (m_form.FocusIndex() != ITEM_CONTINUE || m_form.IsBusy()) return;
  CString trimmed = GetMobileText();
  trimmed.Trim();
  if (trimmed.IsEmpty()) {
    ShowAccountError(this, res::LoadStringResource(IDS_MOBILE_NUMBER_REQUIRED));
    return;
  }
  m_form.OpenProgress(Text(IDS_FORGOT_DETAILS), u"Requesting Info...");
  switch (ConnectForAccountScreen(this)) {
    case SelfConnect::kConnecting:
      m_awaitingConnection = true;
      break;
    case SelfConnect::kConnected:
      SendForgotDetails();
      break;
    case SelfConnect::kFailed:
      Fail(false);
      break;
  }
}

void CForgotDetailDlg::SendForgotDetails() {
  CTransport* transport = GetTransport();
  // The number goes as typed; only the check above ignores blanks.
  const SendResult queued =
      transport ? m_form.Request().Send(*transport, m_hWnd,
                                        [&] { return transport->SendForgotDetails(m_hWnd, GetMobileText()); })
                : SendResult::kNotConnected;
  if (!queued) Fail(true);
}

LRESULT CForgotDetailDlg::OnGatewayConnected(WPARAM, LPARAM) {
  if (!m_awaitingConnection) return 0;
  m_awaitingConnection = false;
  if (m_form.FocusIndex() == ITEM_CONTINUE) SendForgotDetails();
  return 0;
}

LRESULT CForgotDetailDlg::OnGatewayLost(WPARAM, LPARAM) {
  const bool waiting = m_awaitingConnection || m_form.Request().IsOpen();
  m_awaitingConnection = false;
  m_form.Request().Clear();
  m_form.CloseProgress();
  if (ReadConnectType() == TRANSPORT_TCP) {
    if (CTransport* transport = GetTransport()) transport->CloseSocket();
  }
  // Only a wait the user still has gets the error.
  if (waiting) ShowConnectionError(this);
  return 0;
}

void CForgotDetailDlg::ProgressCancelled() {
  // A reply to a request already sent is still acted on.
  m_awaitingConnection = false;
  CFormDialog::ProgressCancelled();
}

void CForgotDetailDlg::ReplyArrived(short type, std::vector<CPacket>& replies) {
  if (type == PKT_ERROR) {
    ShowAccountError(this, ErrorText(replies.front()));
  } else if (type == PKT_OK) {
    CDialog::OnCancel();  // sent; no message of its own
  }
}

void CForgotDetailDlg::Fail(bool closeSocket) {
  m_awaitingConnection = false;
  m_form.Request().Clear();
  m_form.CloseProgress();
  if (closeSocket) {
    if (CTransport* transport = GetTransport()) transport->CloseSocket();
  }
  ShowConnectionError(this);
}

void CForgotDetailDlg::OnPaint() { m_form.PaintBackground(TRUE); }
