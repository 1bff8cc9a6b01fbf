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

BEGIN_MESSAGE_MAP(CForgotDetailDlg, CDialog)
ON_COMMAND(ID_BACKCONTINUE_CONTINUE, &CForgotDetailDlg::OnContinue)
ON_COMMAND(ID_BACKCONTINUE_BACK, &CForgotDetailDlg::OnBack)
ON_COMMAND(ID_BACK_BACK, &CForgotDetailDlg::OnBack)
// IDCANCEL means "sent" to the login screen; only the reply may end the
// screen that way.
ON_COMMAND(IDCANCEL, &CForgotDetailDlg::OnBack)
ON_WM_HOTKEY()
ON_WM_KEYDOWN()
ON_MESSAGE(WM_FIELD_ACTIVATED, &CForgotDetailDlg::OnFieldActivated)
ON_MESSAGE(WM_GATEWAY_CONNECTED, &CForgotDetailDlg::OnGatewayConnected)
ON_MESSAGE(WM_GATEWAY_LOST, &CForgotDetailDlg::OnGatewayLost)
ON_MESSAGE(WM_PROGRESS_CANCELLED, &CForgotDetailDlg::OnProgressCancelled)
ON_MESSAGE(WM_PACKET_ARRIVED, &CForgotDetailDlg::OnPacketArrived)
ON_WM_PAINT()
END_MESSAGE_MAP()

CForgotDetailDlg::CForgotDetailDlg(CWnd* parent) : CDialog(IDD_FORGOT_DETAILS, parent) {}

CForgotDetailDlg::~CForgotDetailDlg() = default;

BOOL CForgotDetailDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  HideDoneButton(m_hWnd, 0);
  BuildForm();
  return TRUE;
}

BOOL CForgotDetailDlg::PreTranslateMessage(MSG* msg) {
  // Every message goes straight to its window, as on the registration
  // screen.
  return m_form.FilterKey(msg) ? TRUE : CDialog::PreTranslateMessage(msg);
}

void CForgotDetailDlg::BuildForm() {
  const int formRight = GetFormWidth();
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

void CForgotDetailDlg::OnContinue() {
  if (!m_form.IsBusy()) SendRequest();
}

void CForgotDetailDlg::OnBack() {
  if (m_form.IsBusy()) return;
  OnOK();
}

void CForgotDetailDlg::OnHotKey(UINT id, UINT modifiers, UINT vk) {
  m_form.OnBackHotKey(id, modifiers, vk, [this] { OnBack(); });
}

void CForgotDetailDlg::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  m_form.OnKey(ch, [this] { SendRequest(); });
  CDialog::OnKeyDown(ch, repeat, flags);
}

LRESULT CForgotDetailDlg::OnFieldActivated(WPARAM wParam, LPARAM) {
  m_form.OnFieldActivated(static_cast<int>(wParam), [this](int) { SendRequest(); });
  return 0;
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

LRESULT CForgotDetailDlg::OnProgressCancelled(WPARAM, LPARAM) {
  // A reply to a request already sent is still acted on.
  m_awaitingConnection = false;
  m_form.SetBusy(false);
  return 0;
}

LRESULT CForgotDetailDlg::OnPacketArrived(WPARAM wParam, LPARAM lParam) {
  CTransport* transport = GetTransport();
  if (!transport) return 0;
  std::vector<CPacket> replies;
  if (!m_form.Request().TakeReplies(*transport, m_hWnd, wParam, lParam, replies)) return 0;
  m_form.Request().Clear();
  m_form.CloseProgress();
  const short type = static_cast<short>(wParam);
  if (type == PKT_ERROR) {
    ShowAccountError(this, ErrorText(replies.front()));
  } else if (type == PKT_OK) {
    CDialog::OnCancel();  // sent; no message of its own
  }
  return 0;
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
