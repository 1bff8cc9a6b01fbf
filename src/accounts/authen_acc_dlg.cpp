#include "accounts/authen_acc_dlg.h"

#include <vector>

#include "accounts/resend_dlg.h"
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
#include "ui/edit_dialog.h"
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

constexpr LPCTSTR kTitle = u"Authenticate Account";
constexpr LPCTSTR kIntro = u"Enter your authentication code to make calls,send SMS and receive your free credit!";

struct ButtonSpec {
  UINT id;
  LPCTSTR text;
  int right;
};
constexpr ButtonSpec kButtons[] = {
    {CAuthenAccDlg::kEnterCodeId, u"Enter Code", 84},
    {CAuthenAccDlg::kResendId, u"Resend Code", 94},
    {CAuthenAccDlg::kRemindLaterId, u"Remind me later", 110},
};
constexpr int kButtonLeft = 6;
constexpr int kButtonHeight = 18;
constexpr int kButtonStep = 23;

bool SessionAlive() {
  CTransport* transport = GetTransport();
  return transport && transport->IsLoggedIn();
}

}  // namespace

BEGIN_MESSAGE_MAP(CAuthenAccDlg, CFormDialog)
// The hardware Back key and a lost session both arrive as IDCANCEL.
ON_COMMAND(IDCANCEL, &CAuthenAccDlg::OnBackKey)
END_MESSAGE_MAP()

CAuthenAccDlg::CAuthenAccDlg(CWnd* parent) : CFormDialog(IDD_ACTIVATE_ACCOUNT, parent) {}

CAuthenAccDlg::~CAuthenAccDlg() = default;

BOOL CAuthenAccDlg::OnInitDialog() {
  CFormDialog::OnInitDialog();
  BuildForm();
  return TRUE;
}

void CAuthenAccDlg::BuildForm() {
  const int formRight = GetFormWidth();

  m_form.CreateTitle(kTitle, static_cast<int>(kTitleBarId));
  m_form.CreateArrows(kUpArrowId, kDownArrowId);

  // The explanation, broken into lines the way the label shows them.
  const CString intro(kIntro);
  CStringList lines;
  RECT introRect{};
  {
    CClientDC dc(this);
    CFont font;
    const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
    font.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&font);
    WrapTextWithEdit(this, &dc, &introRect, intro, 4, 20, formRight, &lines);
    dc.SelectObject(old);
  }
  std::vector<FormRow> rows{LinesRow(introRect, intro, lines)};
  int y = introRect.bottom + 5;
  for (const ButtonSpec& spec : kButtons) {
    rows.push_back(ButtonRow(spec.id, {kButtonLeft, y, spec.right, y + kButtonHeight}, spec.text));
    y += kButtonStep;
  }
  m_form.AddRows(rows);
  m_form.UpdateArrows();
  m_form.StartFocus(ITEM_ENTER_CODE);
  // No Back soft key; the hardware Back key arrives as IDCANCEL.
  m_form.SetSoftKeyMenus(IDR_MENU_CONTINUE, IDR_MENU_CONTINUE, BackKey::kCancels);
}

CTextLabel* CAuthenAccDlg::GetTextLabel() const { return static_cast<CTextLabel*>(m_form.RowControl(ITEM_TEXT)); }

// ---- Keys and commands -----------------------------------------------------------------------

void CAuthenAccDlg::ActOnRow(int row, ActedBy) {
  switch (row) {
    case ITEM_ENTER_CODE:
      EnterCode();
      break;
    case ITEM_RESEND:
      OpenResendDialog();
      break;
    case ITEM_REMIND_LATER:
      RemindLater();
      break;
    default:
      break;
  }
}

void CAuthenAccDlg::OnBackKey() {
  // A lost session closes every screen: end as closed, not as postponed.
  if (!SessionAlive()) {
    CloseProgress();
    CStackedDialog::OnCancel();
    return;
  }
  if (m_form.IsBusy()) return;
  RemindLater();
}

// ---- Actions ---------------------------------------------------------------------------------

void CAuthenAccDlg::EnterCode() {
  CString code;
  const int entered = ShowEditDialog(&code, this, u"Enter Code", u"", EDIT_MODE_DIGITS);
  // The session may have ended while the entry was open; this screen is
  // then already closing.
  if (!SessionAlive() || !m_hWnd) return;
  // The entry has no parent, so its closing hands activation to the main
  // window; take it back so the keys reach this screen again.
  ::SetActiveWindow(m_hWnd);
  if (!entered || code.IsEmpty()) return;
  CTransport* transport = GetTransport();
  m_form.OpenProgress(kTitle, res::LoadStringResource(IDS_PROCESSING));
  if (!m_form.Request().Send(*transport, m_hWnd,
                             [&] { return transport->SendStringPacket(m_hWnd, PKT_AUTH_CODE, code); })) {
    CloseProgress();
    ShowConnectionError(this);
  }
}

void CAuthenAccDlg::OpenResendDialog() {
  // Whatever the resend screen ends with, the code still has to be entered
  // here.
  CReSendDlg resend(this);
  resend.DoModal();
}

void CAuthenAccDlg::RemindLater() {
  if (CSession* session = GetSession()) session->SetActivationPostponed(true);
  OnOK();
}

// ---- Replies ---------------------------------------------------------------------------------

bool CAuthenAccDlg::IsReplyType(short type) const { return type == PKT_ERROR || type == PKT_OK; }

void CAuthenAccDlg::ReplyArrived(short type, std::vector<CPacket>& packets) {
  if (type == PKT_ERROR) {
    // The screen stays for another try.
    ShowMessageBox(this, res::LoadStringResource(IDS_ERROR), ErrorText(packets.front()), MESSAGE_BOX_ERROR,
                   IDR_MENU_BACK);
    return;
  }
  ShowMessageBox(this, res::LoadStringResource(IDS_SUCCESS), ReplyText(packets.front()), MESSAGE_BOX_INFO,
                 IDR_MENU_BACK);
  // A session lost under the box has closed this screen already.
  if (m_hWnd && SessionAlive()) OnOK();
}

void CAuthenAccDlg::CloseProgress() { m_form.CloseProgress(); }
