/*
 * Builds the account form for whichever IM gateway was set and prefills it from the session's
 * account block. Save checks both edits, writes them into that block, sends the whole block and
 * starts the reply timer. PKT_OK marks the gateway configured and ends the dialog with IDOK;
 * PKT_ERROR shows its text and leaves the form open for another try. The gateway's string id must
 * be set before the dialog opens, because the title, the stored values and the hint row all depend
 * on it.
 */
#include "accounts/msn_setup_dlg.h"

#include <vector>

#include "accounts/im_gateway.h"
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
#include "ui/title_bar.h"

namespace {

// Stands for the form width, which is known only at run time; BuildForm puts the real value in, so
// the table can stay constexpr.
constexpr int kFormRight = -1;

struct RowSpec {
  FormItemKind kind;
  int id;
  int left;
  int right;
  int height;
  // Space below the row, added to y together with the height.
  int gap;
};
// Indexed by the Item enum, so the order here must match it. Starting at y = 20, the first label
// takes 20 to 37, the hint 40 to 57 and the user name edit 60 to 84. With the hint hidden, that
// edit starts at 40 instead.
constexpr RowSpec kRows[CMSNSetupDlg::ITEM_COUNT] = {
    {FORM_LABEL, kUnaddressedId, 5, kFormRight, 17, 3},
    {FORM_LABEL, kUnaddressedId, 5, kFormRight, 17, 3},
    {FORM_EDIT, CMSNSetupDlg::kUserEditId, 4, kFormRight, 24, 8},
    {FORM_LABEL, kUnaddressedId, 5, kFormRight, 17, 3},
    {FORM_EDIT, CMSNSetupDlg::kPasswordEditId, 4, kFormRight, 24, 8},
    {FORM_BUTTON, CMSNSetupDlg::kSaveId, 4, 43, 18, 8},
};

void ShowError(CWnd* parent, LPCTSTR text) {
  ShowMessageBox(parent, res::LoadStringResource(IDS_ERROR), text, MESSAGE_BOX_ERROR, IDR_MENU_BACK);
}

}  // namespace

// The timer is only registered here; SendAccounts starts it once a send has been queued.
CMSNSetupDlg::CMSNSetupDlg(CWnd* parent) : CFormDialog(IDD_IM_SETUP, parent, DIALOG_KIND_NORMAL) {
  UseReplyTimer(kReplyTimer, kReplyTimeoutMs);
}

CMSNSetupDlg::~CMSNSetupDlg() = default;

BOOL CMSNSetupDlg::OnInitDialog() {
  CFormDialog::OnInitDialog();
  BuildForm();
  return TRUE;
}

// ---- Form ----------------------------------------------------------------------------------

void CMSNSetupDlg::BuildForm() {
  // An unknown gateway id gives null: the form still opens, with no title and empty edits, and
  // Save then stops before storing or sending.
  const ImGateway* gateway = FindImGateway(m_imStringId);
  CSession* session = GetSession();
  if (gateway && session) {
    const ImAccount& account = session->ImAccounts().accounts[gateway->slot];
    m_userName = account.userName;
    m_password = account.password;
  }
  m_title = gateway ? CString(gateway->setupTitle) : CString();
  // Only MSN user names need an example; for the others the hint row is
  // hidden and takes no room.
  const bool showHint = gateway && gateway->slot == ImAccountBlock::MSN;
  const int formRight = GetFormWidth();

  m_form.CreateTitle(m_title, static_cast<int>(kTitleBarId));
  m_form.CreateArrows(kUpArrowId, kDownArrowId);

  std::vector<FormRow> rows;
  int y = 20;
  for (int i = 0; i < ITEM_COUNT; ++i) {
    const RowSpec& row = kRows[i];
    const bool hidden = i == ITEM_HINT && !showHint;
    const int right = row.right == kFormRight ? formRight : row.right;
    // A hidden row gets a zero-height rectangle and leaves y alone, so the rows below move up. It
    // is still added to the list, which keeps row indexes equal to the Item values.
    const RECT rect{row.left, y, right, hidden ? y : y + row.height};
    if (!hidden) y += row.height + row.gap;
    switch (i) {
      case ITEM_USERNAME_LABEL:
      case ITEM_HINT:
      case ITEM_PASSWORD_LABEL: {
        const UINT text = i == ITEM_USERNAME_LABEL ? IDS_USERNAME : i == ITEM_HINT ? IDS_MSN_HINT : IDS_PASSWORD;
        FormRow label = LabelRow(rect, res::LoadStringResource(text), row.id);
        if (hidden) label.Hidden();
        rows.push_back(label);
        break;
      }
      case ITEM_USERNAME:
        rows.push_back(EditRow(static_cast<UINT>(row.id), rect, m_userName, INPUT_TEXT, Caret::kHere));
        break;
      case ITEM_PASSWORD:
        rows.push_back(EditRow(static_cast<UINT>(row.id), rect, m_password, INPUT_PASSWORD));
        break;
      default:
        rows.push_back(ButtonRow(static_cast<UINT>(row.id), rect, res::LoadStringResource(IDS_SAVE)));
        break;
    }
  }
  m_form.AddRows(rows);
  m_form.UpdateArrows();
  m_form.SetLockedWhileBusy({ITEM_USERNAME, ITEM_PASSWORD});
  m_form.SetActsAt([](int index) { return index == ITEM_SAVE; });
  m_form.StartFocus(ITEM_USERNAME);
  m_form.SetSoftKeyMenus(IDR_MENU_BACK, IDR_MENU_BACK_CONTINUE);
}

// The cast holds only for rows whose control is an input box, so pass just the two edit rows. A
// row without a control reads as empty.
CString CMSNSetupDlg::EditText(int index) const {
  auto* box = static_cast<CInputBox*>(m_form.RowControl(index));
  return box ? box->GetText() : CString();
}

CString CMSNSetupDlg::GetUserText() const { return EditText(ITEM_USERNAME); }
CString CMSNSetupDlg::GetPasswordText() const { return EditText(ITEM_PASSWORD); }

// ---- Keys and commands ------------------------------------------------------------------------

void CMSNSetupDlg::ActOnRow(int row, ActedBy) {
  if (row == ITEM_SAVE) Save();
}

// ---- Saving ------------------------------------------------------------------------------------

void CMSNSetupDlg::ReadEdits() {
  m_userName = GetUserText();
  m_password = GetPasswordText();
}

// Both checks come before StoreAccount, so a missing field leaves the account block as it was.
// With both fields empty only the user name is reported.
void CMSNSetupDlg::Save() {
  ReadEdits();
  if (m_userName.IsEmpty()) {
    ShowError(this, u"Username is required.");
    return;
  }
  if (m_password.IsEmpty()) {
    ShowError(this, u"Password is required.");
    return;
  }
  // StoreAccount gives up without a gateway but SendAccounts needs only the session, so without
  // this test the block would go out with nothing new in it.
  if (!FindImGateway(m_imStringId) || !GetSession()) return;
  StoreAccount();
  SendAccounts();
}

// Writes only this gateway's slot; the other accounts in the block stay as they are. An empty text
// does not replace a stored value.
void CMSNSetupDlg::StoreAccount() {
  const ImGateway* gateway = FindImGateway(m_imStringId);
  CSession* session = GetSession();
  if (!gateway || !session) return;
  ReadEdits();
  ImAccount& account = session->ImAccounts().accounts[gateway->slot];
  if (!m_userName.IsEmpty()) account.userName = m_userName;
  if (!m_password.IsEmpty()) account.password = m_password;
  // The account takes part in every later PKT_SET_IM_ACCOUNTS of this
  // session, whatever the answer to this one.
  account.enabled = 1;
}

// The progress window opens before the send, so the failure path has to close it before showing
// the error. The timer starts only when there is an answer to wait for.
void CMSNSetupDlg::SendAccounts() {
  CSession* session = GetSession();
  if (!session) return;
  m_form.OpenProgress(m_title, res::LoadStringResource(IDS_PROCESSING));
  CTransport& transport = session->Transport();
  if (!m_form.Request().Send(transport, m_hWnd,
                             [&] { return transport.SendImAccounts(m_hWnd, &session->ImAccounts()); })) {
    m_form.CloseProgress();
    ShowConnectionError(this);
    return;
  }
  Timer().Start();
}

bool CMSNSetupDlg::IsReplyType(short type) const { return type == PKT_ERROR || type == PKT_OK; }

// The error text comes from the first row, so rows must not be empty for PKT_ERROR.
void CMSNSetupDlg::ReplyArrived(short type, std::vector<CPacket>& rows) {
  if (type == PKT_ERROR) {
    // The block keeps the typed values and the enabled byte: they go again
    // with the next save of any gateway.
    ShowError(this, ErrorText(rows.front()));
  } else {
    const ImGateway* gateway = FindImGateway(m_imStringId);
    CSession* session = GetSession();
    // Set before OnOK, so the opener finds the flag up to date when DoModal returns.
    if (gateway && session) session->SetImConfigured(gateway->slot, true);
    OnOK();
  }
}
