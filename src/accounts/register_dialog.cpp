/*
 * Runs the registration form, where Submit and Help each bring up a connection and send one
 * request. Over TCP the request waits in m_pending until the connected message arrives; over HTTP
 * it is sent at once. SendRequest checks the fields, opens the progress window and restarts the
 * timer, and the reply, a lost connection or the timer ends the wait. Loss and timeout both clear
 * m_pending and the open request, so the user can try again. Success stores the new account's
 * settings and ends with IDCANCEL, while Back ends with IDOK.
 */
#include "accounts/register_dialog.h"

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
#include "ui/check_box.h"
#include "ui/form_layout.h"
#include "ui/help_dlg.h"
#include "ui/input_box.h"
#include "ui/input_edit.h"
#include "ui/message_box.h"
#include "ui/progress_dlg.h"
#include "ui/screen_metrics.h"
#include "ui/text_label.h"
#include "ui/text_utils.h"
#include "ui/title_bar.h"

namespace {

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE;

// Where a row's right edge is measured from.
enum class RightFrom { kScreenLeft, kFormWidth };

// One row as it is laid out: kind, caption, left edge, right edge (from the
// screen's left or as an offset from the form width R), height, gap below.
struct RowSpec {
  FormItemKind kind;
  // 0 where no string resource is used: the edits have no caption and the agreement's is built by
  // AgreementCaption.
  UINT textId;
  int left;
  RightFrom rightFrom;
  // An offset from the form width or a plain x position, as rightFrom says.
  int right;
  int height;
  int gap;
};
// Indexed by the item enum, so the order must match it. The agreement's height is that of one
// line; BuildForm multiplies it by the number of wrapped lines.
constexpr RowSpec kRows[CRegisterDialog::ITEM_COUNT] = {
    {FORM_LABEL, IDS_USERNAME, 5, RightFrom::kFormWidth, 0, 17, 3},
    {FORM_EDIT, 0, 4, RightFrom::kFormWidth, -4, 24, 3},
    {FORM_LABEL, IDS_PASSWORD, 5, RightFrom::kFormWidth, 0, 17, 3},
    {FORM_EDIT, 0, 4, RightFrom::kFormWidth, -4, 24, 3},
    {FORM_LABEL, IDS_MOBILE_NUMBER, 5, RightFrom::kFormWidth, 0, 17, 3},
    {FORM_LABEL, IDS_COUNTRY_CODE_HINT, 5, RightFrom::kFormWidth, 0, 17, 3},
    {FORM_EDIT, 0, 4, RightFrom::kFormWidth, -4, 24, 3},
    {FORM_CHECKBOX, 0, 4, RightFrom::kFormWidth, 0, CRegisterDialog::kAgreementLineHeight, 3},
    {FORM_BUTTON, IDS_SUBMIT, 4, RightFrom::kScreenLeft, 55, 18, 3},
    {FORM_BUTTON, IDS_HELP, 4, RightFrom::kScreenLeft, 55, 18, 3},
};

// With a form width of 176 an edit (offset -4) ends at 172, while a button ends at 55 on a form of
// any width.
int RightEdge(const RowSpec& row, int formRight) {
  return row.rightFrom == RightFrom::kFormWidth ? formRight + row.right : row.right;
}

// Used both as the form's test for rows that act and by Submit to tell a button press from Enter
// on another row.
bool IsButton(int index) { return index == CRegisterDialog::ITEM_SUBMIT || index == CRegisterDialog::ITEM_HELP; }

CString Text(UINT id) { return res::LoadStringResource(id); }

}  // namespace

// The gateway messages arrive here because ConnectForAccountScreen names this window as the
// transport's notify window.
BEGIN_MESSAGE_MAP(CRegisterDialog, CFormDialog)
// IDCANCEL means "registered" to the openers; only a reply may end the
// screen that way.
ON_COMMAND(IDCANCEL, &CRegisterDialog::OnBack)
ON_MESSAGE(WM_CHECKBOX_CLICKED, &CRegisterDialog::OnCheckboxClicked)
ON_MESSAGE(WM_GATEWAY_CONNECTED, &CRegisterDialog::OnGatewayConnected)
ON_MESSAGE(WM_GATEWAY_LOST, &CRegisterDialog::OnGatewayLost)
ON_MESSAGE(WM_PING_ANSWERED, &CRegisterDialog::OnPingAnswered)
END_MESSAGE_MAP()

CRegisterDialog::CRegisterDialog(CWnd* parent)
    : CFormDialog(IDD_REGISTER, parent, DIALOG_KIND_NORMAL, Stacking::kOffStack) {}

CRegisterDialog::~CRegisterDialog() = default;

BOOL CRegisterDialog::OnInitDialog() {
  CFormDialog::OnInitDialog();
  BuildForm();
  return TRUE;
}

// Built at run time because it contains the web site address. BuildForm measures and displays the
// same string, so the line breaks fit the text shown.
CString CRegisterDialog::AgreementCaption() {
  CString caption(u"I agree to the terms and conditions(see ");
  caption += CString(std::u16string(res::WebSiteAddress()).c_str());
  caption += u")";
  return caption;
}

void CRegisterDialog::BuildForm() {
  const int formRight = GetFormWidth();
  // Every message goes straight to its window: Enter, Back and the
  // direction keys reach the focused control, which forwards them here.
  m_form.SetKeyFilter(KeyFilter::kEveryMessage);
  // The loop below fills the rows in place through Row(i), so the count has to be set first.
  m_form.SetRowCount(ITEM_COUNT);
  m_form.CreateTitle(Text(IDS_REGISTRATION));
  m_form.CreateArrows(kUpArrowId, kDownArrowId);

  // The agreement caption, broken where the check box will break it.
  const CString caption = AgreementCaption();
  CStringList lines;
  {
    CClientDC dc(this);
    CFont font;
    const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
    font.CreateFontIndirect(&lf);
    // Line breaks depend on the font, so it is selected before the text is wrapped.
    CFont* old = dc.SelectObject(&font);
    RECT bounds{};
    m_agreementLines = WrapTextWithEdit(this, &dc, &bounds, caption, 21, 0, formRight - 21, &lines);
    // The font is declared after the DC and so destroyed before it; GDI must not delete a font
    // that is still selected.
    dc.SelectObject(old);
  }

  int y = 20;
  for (int i = 0; i < ITEM_COUNT; ++i) {
    const RowSpec& row = kRows[i];
    FormItem& item = m_form.Row(i);
    // A caption of three lines makes this row three times as high and moves Submit and Help down
    // by the extra two lines.
    const int height = i == ITEM_AGREEMENT ? kAgreementLineHeight * m_agreementLines : row.height;
    item.kind = row.kind;
    item.left = row.left;
    item.right = RightEdge(row, formRight);
    item.top = y;
    item.bottom = y + height;
    y += height + row.gap;
    const RECT rect{item.left, item.top, item.right, item.bottom};
    const BOOL focused = i == ITEM_USERNAME;
    switch (row.kind) {
      case FORM_LABEL: {
        auto* label = m_form.Make<CTextLabel>();
        CreateWrappedLabel(label, rect, this, kUnaddressedId, Text(row.textId), FALSE, FALSE, kChildStyle);
        item.control = label;
        break;
      }
      case FORM_EDIT: {
        auto* box = m_form.Make<CInputBox>();
        const int type = i == ITEM_PASSWORD ? INPUT_PASSWORD : i == ITEM_MOBILE ? INPUT_NUMBER : INPUT_TEXT;
        CreateEditField(box, rect, this, i, focused, type, FALSE, kChildStyle);
        // The user name is stored for the login screen: no longer than a
        // stored text is read back.
        if (i == ITEM_USERNAME && box->GetEdit()) box->GetEdit()->SetLimitText(kSettingTextMaxChars);
        item.control = box;
        break;
      }
      case FORM_CHECKBOX: {
        auto* box = m_form.Make<CCheckBox>();
        // The row index is passed as the control's id, which is what OnCheckboxClicked compares
        // with ITEM_AGREEMENT.
        CreateCheckBox(box, rect, this, i, caption, TRUE, FALSE, kChildStyle);
        // The wrapped lines are handed over only when there is more than one; a single line is
        // drawn from the caption itself.
        if (m_agreementLines > 1) {
          box->SetMultiLine(TRUE);
          box->SetLines(lines);
        }
        item.control = box;
        break;
      }
      default: {
        auto* button = m_form.Make<CInputBox>();
        CreateButton(button, rect, this, i, Text(row.textId), FALSE, kChildStyle);
        item.control = button;
        break;
      }
    }
  }
  m_form.UpdateArrows();
  m_form.SetLockedWhileBusy({ITEM_USERNAME, ITEM_PASSWORD, ITEM_MOBILE});
  m_form.SetActsAt(IsButton);
  m_form.StartFocus(ITEM_USERNAME);
  m_form.SetSoftKeyMenus(IDR_MENU_BACK, IDR_MENU_BACK_CONTINUE);
}

// Null for every row but the three edits, so the cast is not applied to a label or the check box,
// and GetItemText returns an empty string for those rows.
CInputBox* CRegisterDialog::Edit(int index) const {
  if (index != ITEM_USERNAME && index != ITEM_PASSWORD && index != ITEM_MOBILE) return nullptr;
  return static_cast<CInputBox*>(GetItemControl(index));
}

CCheckBox* CRegisterDialog::Agreement() const { return static_cast<CCheckBox*>(GetItemControl(ITEM_AGREEMENT)); }

CString CRegisterDialog::GetItemText(int index) const {
  CInputBox* box = Edit(index);
  return box ? box->GetText() : CString();
}

// A missing check box counts as not agreed, so registration is refused.
bool CRegisterDialog::IsAgreementChecked() const {
  CCheckBox* box = Agreement();
  return box && box->State().IsChecked();
}

// ---- Keys and commands ------------------------------------------------------------------------

void CRegisterDialog::ActOnRow(int, ActedBy) { Submit(); }

// Ignored while a request is running, so the screen cannot close under it. IDOK tells the opener
// that no account was registered.
void CRegisterDialog::OnBack() {
  if (m_form.IsBusy()) return;
  OnOK();  // nothing saved
}

LRESULT CRegisterDialog::OnCheckboxClicked(WPARAM wParam, LPARAM) {
  if (m_form.IsBusy() || static_cast<int>(wParam) != ITEM_AGREEMENT) return 0;
  m_form.StartFocus(ITEM_AGREEMENT);
  ToggleFormCheckBox(m_form.Rows(), ITEM_COUNT, ITEM_AGREEMENT);
  m_form.UpdateSoftKeys();
  return 0;
}

// ---- Requests -------------------------------------------------------------------------------

void CRegisterDialog::Submit() {
  if (!IsButton(m_form.FocusIndex())) {
    // Enter or Continue elsewhere: only the agreement box reacts.
    CCheckBox* box = Agreement();
    if (box && box->State().IsHighlighted()) ToggleFormCheckBox(m_form.Rows(), ITEM_COUNT, ITEM_AGREEMENT);
    return;
  }
  // IsButton has let only Submit and Help through, so anything other than Submit is Help.
  const Request request = m_form.FocusIndex() == ITEM_SUBMIT ? Request::kRegister : Request::kHelp;
  // A TCP connection on its way already carries a request: a second press
  // must not open a second connection and register twice.
  if (m_pending != Request::kNone) return;
  // The fields are not looked at here. SendRequest checks them once the connection is up, so a
  // missing entry is reported only after connecting.
  switch (ConnectForAccountScreen(this)) {
    case SelfConnect::kConnecting:
      // OnGatewayConnected picks the request up from here. The timer covers the connecting phase
      // too, so a connection that never answers still ends in an error.
      m_pending = request;
      m_timer.Restart();
      break;
    case SelfConnect::kConnected:
      SendRequest(request);
      break;
    case SelfConnect::kFailed:
      CloseProgress();
      ShowConnectionError(this);
      break;
  }
}

// Registration is checked in the order user name, password, mobile number, agreement; the first
// failure shows one box and nothing is sent. Help needs none of the fields. kNone is turned away,
// which covers a connected message that arrives after the request was given up.
void CRegisterDialog::SendRequest(Request request) {
  CTransport* transport = GetTransport();
  if (!transport || request == Request::kNone) return;
  SendResult queued = SendResult::kNotConnected;
  if (request == Request::kRegister) {
    const CString userName = GetItemText(ITEM_USERNAME);
    const CString password = GetItemText(ITEM_PASSWORD);
    const CString mobile = GetItemText(ITEM_MOBILE);
    if (userName.IsEmpty()) {
      ShowAccountError(this, u"Username is required");
      return;
    }
    if (password.IsEmpty()) {
      ShowAccountError(this, u"Password is required");
      return;
    }
    if (mobile.IsEmpty()) {
      ShowAccountError(this, u"Mobile Number is required");
      return;
    }
    if (!IsAgreementChecked()) {
      ShowAccountError(this, u"You must agree to the terms and conditions");
      return;
    }
    // Opened only after the checks have passed, so their error boxes never appear with a progress
    // window open.
    OpenProgress(u"Registering User...");
    queued = m_form.Request().Send(*transport, m_hWnd,
                                   [&] { return transport->SendRegister(m_hWnd, userName, password, mobile); });
  } else {
    OpenProgress(u"Retrieving help...");
    queued = m_form.Request().Send(*transport, m_hWnd,
                                   [&] { return transport->SendHelpRequest(m_hWnd, HELP_TOPIC_REGISTRATION); });
  }
  if (queued) {
    // Restarted at this point, so the gateway gets the full interval to answer however long the
    // connection took.
    m_timer.Restart();
  } else {
    CloseProgress();
    ShowConnectionError(this);
  }
}

LRESULT CRegisterDialog::OnGatewayConnected(WPARAM, LPARAM) {
  m_timer.Stop();
  const Request request = m_pending;
  // Cleared before SendRequest, which may return early on a missing field. Left set, it would make
  // Submit ignore each later press.
  m_pending = Request::kNone;
  SendRequest(request);
  return 0;
}

LRESULT CRegisterDialog::OnGatewayLost(WPARAM, LPARAM) {
  // A connection lost after its request was answered or given up (its
  // error already shown) ends quietly: one lost request, one error.
  const bool waiting = m_pending != Request::kNone || m_form.Request().IsOpen();
  // The waiting flag has to be worked out before this cleanup; afterwards both of its conditions
  // would be false and no error would be shown.
  m_timer.Stop();
  m_pending = Request::kNone;
  m_form.Request().Clear();
  CloseProgress();
  // Only TCP has a socket to close; for the other connection type the cleanup above is enough.
  if (ReadConnectType() == TRANSPORT_TCP) {
    if (CTransport* transport = GetTransport()) transport->CloseSocket();
  }
  if (waiting) ShowConnectionError(this);
  return 0;
}

LRESULT CRegisterDialog::OnPingAnswered(WPARAM, LPARAM) {
  m_timer.Stop();
  return 0;
}

// Help text is listed beside PKT_OK and PKT_ERROR because this screen sends two kinds of request.
bool CRegisterDialog::EndsWait(short type) const {
  return type == PKT_ERROR || type == PKT_OK || type == PKT_HELP_TEXT;
}

// ReplyArrived does not close the progress window itself; it relies on this for its message boxes
// and the help dialog to appear without it.
void CRegisterDialog::PartReplyArrived(short, std::vector<CPacket>&) { CloseProgress(); }

// Each case stops the timer before it opens a modal window. Otherwise the timer could run out
// while the user is reading and report a connection error for a request already answered. After an
// error or the help text the form stays open; only PKT_OK ends it.
void CRegisterDialog::ReplyArrived(short type, std::vector<CPacket>& replies) {
  const CPacket& reply = replies.front();
  switch (type) {
    case PKT_ERROR:
      m_timer.Stop();
      ShowAccountError(this, ErrorText(reply));
      break;
    case PKT_OK:
      m_timer.Stop();
      OnRegistered(ReplyText(reply));
      break;
    case PKT_HELP_TEXT: {
      m_timer.Stop();
      CHelpDlg help(this);
      help.SetTitle(u"Registration Help?");
      help.SetText(ReplyText(reply));
      help.DoModal();
      break;
    }
    default:
      break;
  }
}

// Everything is written before the success box appears, so the account is already saved while the
// user reads it. The text shown is the gateway's own reply.
void CRegisterDialog::OnRegistered(const CString& text) {
  // The new account becomes the login screen's.
  const CString userName = GetItemText(ITEM_USERNAME);
  const CString password = GetItemText(ITEM_PASSWORD);
  WriteLoginSuccessRecord(1);
  // The saved setting is read before the next line sets it to 1, so its earlier value decides
  // whether the password or an empty text is stored.
  WriteCredentials(userName, ReadPasswordSetting() ? static_cast<LPCTSTR>(password) : u"");
  WritePasswordSetting(1);
  // From here on, choices saved earlier are reset to 0 for the new account.
  WriteSignIn(0);
  WriteMsnSetting(0);
  WriteYahooSetting(0);
  WriteGoogleTalkSetting(0);
  WriteAimSetting(0);
  WriteShowOffline(0);
  ShowMessageBox(this, Text(IDS_SUCCESS), text, MESSAGE_BOX_INFO, IDR_MENU_BACK);
  // Called on the base class directly, because the IDCANCEL command is mapped to OnBack, which
  // would end the screen with IDOK and look like a registration that never happened.
  CDialog::OnCancel();
}

// Returns false for a timer that is not this screen's, leaving it to the caller.
bool CRegisterDialog::TimerElapsed(UINT_PTR id) {
  if (!m_timer.IsThis(id)) return false;
  m_timer.Stop();
  // With the pending request and the open one both cleared, a late connected message sends nothing
  // and a late lost message shows no second error.
  m_pending = Request::kNone;
  m_form.Request().Clear();
  CloseProgress();
  ShowConnectionError(this);
  return true;
}

// ---- Progress -------------------------------------------------------------------------------

void CRegisterDialog::OpenProgress(LPCTSTR text) { m_form.OpenProgress(Text(IDS_REGISTRATION), text); }

void CRegisterDialog::CloseProgress() { m_form.CloseProgress(); }
