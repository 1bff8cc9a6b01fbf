/*
 * Adds a contact by user name, with a check box for sharing the user's mobile number. Continue
 * runs Submit, which checks the name, asks for a group, reads the check box and sends the request
 * behind a progress box; ReplyArrived ends the form when the reply says the contact was added. The
 * check box can be flipped by acting on its row or by its own click message, and both end in
 * ToggleShare.
 */
#include "contacts/add_zintu_contact_dlg.h"

#include <vector>

#include "contacts/contact_checks.h"
#include "contacts/contact_reply.h"
#include "contacts/group_chooser.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "ui/app_messages.h"
#include "ui/check_box.h"
#include "ui/form_flow.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/message_box.h"
#include "ui/progress_dlg.h"

BEGIN_MESSAGE_MAP(CAddZintuConDlg, CFormDialog)
ON_MESSAGE(WM_CHECKBOX_CLICKED, &CAddZintuConDlg::OnCheckBoxClicked)
END_MESSAGE_MAP()

CAddZintuConDlg::CAddZintuConDlg(CWnd* parent) : CFormDialog(IDD_ADD_ZINTU_CONTACT, parent, DIALOG_KIND_NORMAL) {}

BOOL CAddZintuConDlg::OnInitDialog() {
  CFormDialog::OnInitDialog();
  m_form.CreateTitle(res::LoadStringResource(IDS_ADD_ZINTU_CONTACT), static_cast<int>(kTitleBarId));
  m_form.CreateArrows(kUpArrowId, kDownArrowId);
  // The preset name is read here as the rows are built, so it must be set before the dialog is
  // initialized. The rows follow the Item enum, which the other methods use as indexes.
  const std::vector<FormRow> rows = {
      LabelRow(Across(5), res::LoadStringResource(IDS_ZINTU_USERNAME)),
      EditRow(kUserEditId, Across(4), m_presetUserName, INPUT_TEXT, Caret::kHere),
      CheckBoxRow(kShareId, Across(6), res::LoadStringResource(IDS_SHARE_MOBILE), false),
      ButtonRow(kContinueId, Across(4, 58), res::LoadStringResource(IDS_CONTINUE)),
  };
  m_form.AddRows(LayRowsTopDown(*this, rows));
  m_form.UpdateArrows();
  m_form.StartFocus(ITEM_USER);
  m_form.SetLockedWhileBusy({ITEM_USER});
  m_form.SetActsAt([](int index) { return index == ITEM_CONTINUE; });
  m_form.SetSoftKeyMenus(IDR_MENU_BACK, IDR_MENU_BACK_CONTINUE);
  return TRUE;
}

CString CAddZintuConDlg::GetUserText() const {
  // The cast gives null when the row has no control or one of another type. The text then counts
  // as empty, and Submit answers with the "required" message instead of sending.
  auto* box = dynamic_cast<CInputBox*>(m_form.RowControl(ITEM_USER));
  return box ? box->GetText() : CString();
}

bool CAddZintuConDlg::IsShareChecked() const {
  auto* box = dynamic_cast<CCheckBox*>(m_form.RowControl(ITEM_SHARE));
  return box && box->State().IsChecked();
}

void CAddZintuConDlg::ActOnRow(int row, ActedBy) {
  if (row == ITEM_CONTINUE) {
    Submit();
  } else if (row == ITEM_SHARE) {
    ToggleShare();
  }
}

void CAddZintuConDlg::ToggleShare() {
  // The new state is the opposite of what the box shows now; no separate flag is kept, so the
  // control itself is the one record of the choice.
  if (auto* box = dynamic_cast<CCheckBox*>(m_form.RowControl(ITEM_SHARE)))
    box->SetCheck(IsShareChecked() ? FALSE : TRUE);
}

void CAddZintuConDlg::OnBack() {
  if (m_form.IsBusy()) return;
  OnOK();
}

LRESULT CAddZintuConDlg::OnCheckBoxClicked(WPARAM wParam, LPARAM) {
  // A click during a request is dropped, as is one from a box with another id. An accepted click
  // first moves the focus to the row, so the focus follows the tap.
  if (m_form.IsBusy() || static_cast<UINT>(wParam) != kShareId) return 0;
  m_form.ApplyFocus(ITEM_SHARE);
  ToggleShare();
  return 0;
}

void CAddZintuConDlg::Submit() {
  const CString user = GetUserText();
  if (user.IsEmpty()) {
    ShowContactError(this, res::LoadStringResource(IDS_ZINTU_USERNAME_REQUIRED));
    return;
  }
  if (!contact_checks::IsUserName(user)) {
    ShowContactError(this, contact_checks::kBadUserName);
    return;
  }
  CSession* session = GetSession();
  GroupChoice group;
  // The group chooser runs after the name has passed its checks, so the user isn't asked for a
  // group in vain. Backing out of it returns to the form with nothing sent.
  if (!session || !ChooseGroup(this, u"Add Zintu Contact", IDR_MENU_BACK_FINISH, StoreGroups(), &group)) return;
  // Always 0 or 1 here, never the -1 that the other add screens send. It is read before the send,
  // so the request carries the state the box had at that moment.
  const int share = IsShareChecked() ? 1 : 0;
  m_form.OpenProgress(res::LoadStringResource(IDS_ADD_CONTACT), res::LoadStringResource(IDS_PROCESSING));
  CTransport& transport = session->Transport();
  const SendResult sent = m_form.Request().Send(transport, m_hWnd, [&] {
    return transport.SendAddContact(m_hWnd, nullptr, nullptr, user, nullptr, nullptr, nullptr, nullptr, group.groupId,
                                    share);
  });
  // The progress box has to go before the error shows, since a request that was never sent brings
  // no reply to close it.
  if (!sent) {
    m_form.CloseProgress();
    ShowConnectionError(this);
  }
}

bool CAddZintuConDlg::IsReplyType(short type) const { return IsAddContactReply(type); }

void CAddZintuConDlg::ReplyArrived(short type, std::vector<CPacket>& replies) {
  if (AnswerAddContact(this, type, replies) == AddReplyOutcome::kAdded) OnCancel();
}
