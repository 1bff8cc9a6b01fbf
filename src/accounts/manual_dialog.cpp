#include "accounts/manual_dialog.h"

#include "accounts/login_welcome_dlg.h"
#include "accounts/register_connect.h"
#include "afx/cdc.h"
#include "net/packet_types.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "shell/menu_bar.h"
#include "store/settings_store.h"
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

// The port as a TCP port number, or 0 when the text is not one: digits only
// (blanks around them allowed), 1 to 65535. A number the socket would cut to
// 16 bits must not quietly reach a different port.
int ValidPort(const CString& text) {
  CString digits = text;
  digits.Trim();
  if (digits.IsEmpty() || digits.GetLength() > 5) return 0;
  long value = 0;
  for (int i = 0; i < digits.GetLength(); ++i) {
    if (digits[i] < u'0' || digits[i] > u'9') return 0;
    value = value * 10 + (digits[i] - u'0');
  }
  return value >= 1 && value <= 65535 ? static_cast<int>(value) : 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CManualDialog, CConnectionTestDlg)
// IDCANCEL is this screen's "tested and saved"; nothing but the screen
// itself may end it that way (the Back key is overridden here anyway).
ON_COMMAND(IDCANCEL, &CManualDialog::OnBack)
END_MESSAGE_MAP()

CManualDialog::CManualDialog(CWnd* parent)
    : CConnectionTestDlg(IDD_MANUAL_SERVER, parent, kTestTimer, IDS_PING, IDS_TESTING_CONNECTION) {}

CManualDialog::~CManualDialog() = default;

BOOL CManualDialog::OnInitDialog() {
  CFormDialog::OnInitDialog();
  BuildForm();
  return TRUE;
}

void CManualDialog::BuildForm() {
  CSession* session = GetSession();
  const CString host = session ? session->Host() : CString();
  const CString port = session ? session->Port() : CString();

  m_form.CreateTitle(res::LoadStringResource(IDS_CONNECTION_TYPE), static_cast<int>(kTitleBarId));
  m_form.CreateArrows(kUpArrowId, kDownArrowId);

  m_form.AddRowsTopDown({
      LabelRow(Across(5), res::LoadStringResource(IDS_SERVER), ITEM_SERVER_LABEL),
      EditRow(ITEM_SERVER, Across(4), host, INPUT_TEXT, Caret::kHere),
      LabelRow(Across(5), res::LoadStringResource(IDS_PORT), ITEM_PORT_LABEL),
      EditRow(ITEM_PORT, Across(4), port, INPUT_NUMBER),
      ButtonRow(ITEM_CONNECT, Across(6, 60), res::LoadStringResource(IDS_CONNECT)),
  });
  m_form.UpdateArrows();
  m_form.SetLockedWhileBusy({ITEM_SERVER, ITEM_PORT});
  m_form.SetActsAt([](int index) { return index == ITEM_CONNECT; });
  // Focusing again puts the caret after the server text, where Back erases.
  m_form.StartFocus(ITEM_SERVER);
  m_form.SetSoftKeyMenus(IDR_MENU_BACK, IDR_MENU_BACK_CONTINUE);
}

CString CManualDialog::EditText(int index) const {
  auto* box = static_cast<CInputBox*>(m_form.RowControl(index));
  return box ? box->GetText() : CString();
}

CString CManualDialog::GetServerText() const { return EditText(ITEM_SERVER); }
CString CManualDialog::GetPortText() const { return EditText(ITEM_PORT); }

// ---- Keys and commands ------------------------------------------------------------------------

void CManualDialog::ActOnRow(int row, ActedBy) {
  if (row == ITEM_CONNECT) TestConnection();
}

void CManualDialog::OnBack() {
  if (m_form.IsBusy()) return;
  OnOK();
}

// ---- The test -------------------------------------------------------------------------------

void CManualDialog::TestConnection() {
  CSession* session = GetSession();
  if (!session) return;
  const CString server = GetServerText();
  const CString portText = GetPortText();
  if (server.IsEmpty()) {
    ShowAccountError(this, res::LoadStringResource(IDS_SERVER_REQUIRED));
    return;
  }
  if (portText.IsEmpty()) {
    ShowAccountError(this, res::LoadStringResource(IDS_PORT_REQUIRED));
    return;
  }
  const int port = ValidPort(portText);
  if (port == 0) {
    ShowAccountError(this, u"Port must be a number from 1 to 65535.");
    return;
  }
  session->SetServer(server, portText);
  StartTcp(session->Host(), port);
}

void CManualDialog::SaveTestedConnection() {
  CSession* session = GetSession();
  if (!session) return;
  WriteServerAndPort(session->Host(), session->Port());
  WriteConnectType(TRANSPORT_TCP);
}
