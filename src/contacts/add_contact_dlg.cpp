/*
 * Shows a menu of contact kinds and runs the flow behind the picked row. Two rows open a child
 * form modally and pass its success on by closing this dialog too. The four gateway rows share one
 * path: ask for a user name, check it, send the request with a progress box up, then wait for the
 * reply to arrive through ReplyArrived. The dialog stays open after a refused name, a failed send
 * or a reply that added nothing, so the user can pick again.
 */
#include "contacts/add_contact_dlg.h"

#include <vector>

#include "contacts/add_mobile_contact_dlg.h"
#include "contacts/add_zintu_contact_dlg.h"
#include "contacts/contact_checks.h"
#include "contacts/contact_reply.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "ui/app_messages.h"
#include "ui/edit_dialog.h"
#include "ui/form_flow.h"
#include "ui/form_layout.h"
#include "ui/message_box.h"
#include "ui/progress_dlg.h"

namespace {

// The text entry's title for each gateway row.
UINT PromptTitle(int row) {
  // AIM has no case of its own: RunRow passes just the four gateway rows here, so the default
  // stands for ITEM_AIM. A new gateway row needs its own case or it gets the AIM title.
  switch (row) {
    case CAddContactDlg::ITEM_MSN:
      return IDS_MSN_USERNAME;
    case CAddContactDlg::ITEM_YAHOO:
      return IDS_YAHOO_ID;
    case CAddContactDlg::ITEM_GTALK:
      return IDS_GOOGLE_TALK_USERNAME;
    default:
      return IDS_AIM_USERNAME;
  }
}

}  // namespace

CAddContactDlg::CAddContactDlg(CWnd* parent) : CFormDialog(IDD_ADD_CONTACT, parent, DIALOG_KIND_NORMAL) {}

BOOL CAddContactDlg::OnInitDialog() {
  CFormDialog::OnInitDialog();
  m_form.CreateTitle(res::LoadStringResource(IDS_ADD_CONTACT), static_cast<int>(kTitleBarId));
  m_form.CreateArrows(kUpArrowId, kDownArrowId);
  auto button = [](UINT id, UINT text, int right) {
    return ButtonRow(id, Across(6, right), res::LoadStringResource(text));
  };
  // The order must match the Item enum, since rows are addressed by index: the label is 0,
  // kZintuId is 1 (ITEM_ZINTU), and so on to kAimId at 6.
  const std::vector<FormRow> rows = {
      LabelRow(Across(4), res::LoadStringResource(IDS_TYPE_OF_CONTACT)),
      button(kZintuId, IDS_APP_NAME, 49).StartsFocused(),
      button(kMobileId, IDS_MOBILE_NUMBER, 94),
      button(kMsnId, IDS_GATEWAY_MSN, 38),
      button(kYahooId, IDS_GATEWAY_YAHOO, 50),
      button(kGtalkId, IDS_GATEWAY_GOOGLE_TALK, 80),
      button(kAimId, IDS_GATEWAY_AIM, 40),
  };
  m_form.AddRows(LayRowsTopDown(*this, rows));
  m_form.UpdateArrows();
  m_form.StartFocus(ITEM_ZINTU);
  // Every row acts: the bar keeps Back and Continue.
  m_form.SetSoftKeyMenus(IDR_MENU_BACK_CONTINUE, IDR_MENU_BACK_CONTINUE, BackKey::kCancels);
  return TRUE;
}

void CAddContactDlg::OnBack() {
  if (m_form.IsBusy()) return;
  OnOK();
}

void CAddContactDlg::RunRow(int row) {
  switch (row) {
    case ITEM_ZINTU: {
      CAddZintuConDlg form(this);
      // IDCANCEL from the child means the contact was added, so the chooser closes as well; Back
      // in the child gives IDOK and leaves the chooser up. The handle is tested because the window
      // may have gone while the child's modal loop ran.
      if (form.DoModal() == IDCANCEL && m_hWnd) OnCancel();
      break;
    }
    case ITEM_MOBILE: {
      AddConMPDlg form(this);
      if (form.DoModal() == IDCANCEL && m_hWnd) OnCancel();
      break;
    }
    case ITEM_MSN:
    case ITEM_YAHOO:
    case ITEM_GTALK:
    case ITEM_AIM:
      AskGatewayUser(row);
      break;
    default:
      break;
  }
}

void CAddContactDlg::AskGatewayUser(int row) {
  CString userName;
  CEditDialog prompt(this);
  prompt.SetTitle(res::LoadStringResource(PromptTitle(row)));
  prompt.SetText(u"");
  prompt.SetMode(EDIT_MODE_TEXT);
  // The prompt gets the address of userName, so that string has to outlive DoModal; it is declared
  // before the prompt for that reason.
  prompt.SetResult(&userName);
  if (prompt.DoModal() != IDOK || !m_hWnd) return;
  SendGatewayContact(row, userName);
}

void CAddContactDlg::SendGatewayContact(int row, const CString& userName) {
  if (userName.IsEmpty()) {
    ShowContactError(this, u"user name is required");
    return;
  }
  if (!contact_checks::IsUserName(userName)) {
    ShowContactError(this, contact_checks::kBadUserName);
    return;
  }
  CSession* session = GetSession();
  if (!session) return;
  m_form.OpenProgress(res::LoadStringResource(IDS_ADD_CONTACT), res::LoadStringResource(IDS_PROCESSING));
  CTransport& transport = session->Transport();
  // Fills just the picked gateway's argument. With row 4 (ITEM_YAHOO) and the name "bob",
  // on(ITEM_YAHOO) gives "bob" and the other three give null. The pointer is borrowed from
  // userName, which must stay alive during the send.
  auto on = [&](int gatewayRow) -> LPCTSTR { return row == gatewayRow ? userName.GetString() : nullptr; };
  // Only the group (0) and the one identity go: the gateway names the contact.
  const SendResult sent = m_form.Request().Send(transport, m_hWnd, [&] {
    return transport.SendAddContact(m_hWnd, nullptr, nullptr, nullptr, on(ITEM_AIM), on(ITEM_MSN), on(ITEM_YAHOO),
                                    on(ITEM_GTALK), 0, -1);
  });
  if (!sent) {
    m_form.CloseProgress();
    ShowConnectionError(this);
  }
}

bool CAddContactDlg::IsReplyType(short type) const { return IsAddContactReply(type); }

void CAddContactDlg::ReplyArrived(short type, std::vector<CPacket>& replies) {
  if (AnswerAddContact(this, type, replies) == AddReplyOutcome::kAdded) OnCancel();
}
