/*
 * Collects a mobile number and a display name, then sends them as a new contact. Continue leads to
 * Submit, which checks both fields and hands them to ChooseGroupAndSend; that asks for a group,
 * opens the progress box and sends. The reply comes back later through ReplyArrived, which closes
 * the form once the contact was added.
 */
#include "contacts/add_mobile_contact_dlg.h"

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
#include "ui/form_flow.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/message_box.h"
#include "ui/progress_dlg.h"

AddConMPDlg::AddConMPDlg(CWnd* parent) : CFormDialog(IDD_ADD_MOBILE_CONTACT, parent, DIALOG_KIND_NORMAL) {}

BOOL AddConMPDlg::OnInitDialog() {
  CFormDialog::OnInitDialog();
  m_form.CreateTitle(u"Add Mobile Number Contact", static_cast<int>(kTitleBarId));
  m_form.CreateArrows(kUpArrowId, kDownArrowId);
  // Each label sits directly before its edit box, in the order of the Item enum. GetItemText, the
  // busy lock and the Continue test all go by these indexes, so moving a row means changing the
  // enum too.
  const std::vector<FormRow> rows = {
      LabelRow(Across(5), res::LoadStringResource(IDS_MOBILE_NUMBER)),
      EditRow(kMobileEditId, Across(4), CString(), INPUT_NUMBER, Caret::kHere),
      LabelRow(Across(5), res::LoadStringResource(IDS_DISPLAY_NAME)),
      EditRow(kNameEditId, Across(4), CString(), INPUT_TEXT),
      ButtonRow(kContinueId, Across(4, 56), res::LoadStringResource(IDS_CONTINUE)),
  };
  m_form.AddRows(LayRowsTopDown(*this, rows));
  m_form.UpdateArrows();
  m_form.StartFocus(ITEM_MOBILE);
  m_form.SetLockedWhileBusy({ITEM_MOBILE, ITEM_NAME});
  m_form.SetActsAt([](int index) { return index == ITEM_CONTINUE; });
  m_form.SetSoftKeyMenus(IDR_MENU_BACK, IDR_MENU_BACK_CONTINUE);
  return TRUE;
}

CString AddConMPDlg::GetItemText(int index) const { return m_form.RowText(index); }

void AddConMPDlg::ActOnRow(int row, ActedBy) {
  if (row == ITEM_CONTINUE) Submit();
}

void AddConMPDlg::OnBack() {
  // Back is ignored while the form is busy, so the dialog isn't closed under a running request.
  if (m_form.IsBusy()) return;
  OnOK();
}

void AddConMPDlg::Submit() {
  const CString mobile = GetItemText(ITEM_MOBILE);
  const CString name = GetItemText(ITEM_NAME);
  // The checks stop at the first failure, so one message shows at a time: with both fields blank
  // the user sees just "Mobile Number is required". Blank fields are tested before the format
  // checks to get their own wording.
  if (mobile.IsEmpty()) {
    ShowContactError(this, u"Mobile Number is required");
    return;
  }
  if (name.IsEmpty()) {
    ShowContactError(this, u"Display Name is required");
    return;
  }
  if (!contact_checks::IsMobileNumber(mobile)) {
    ShowContactError(this, contact_checks::kBadMobileNumber);
    return;
  }
  if (!contact_checks::IsDisplayName(name)) {
    ShowContactError(this, contact_checks::kBadDisplayName);
    return;
  }
  ChooseGroupAndSend(mobile, name);
}

void AddConMPDlg::ChooseGroupAndSend(const CString& mobile, const CString& name) {
  CSession* session = GetSession();
  GroupChoice group;
  // Without a session, or when no group is chosen, this ends quietly. It happens before the
  // progress box opens, so there is nothing to close and the typed text stays in the form.
  if (!session || !ChooseGroup(this, u"Add Mobile Phone", IDR_MENU_BACK_FINISH, StoreGroups(), &group)) return;
  m_form.OpenProgress(res::LoadStringResource(IDS_ADD_CONTACT), res::LoadStringResource(IDS_PROCESSING));
  CTransport& transport = session->Transport();
  // The lambda captures locals by reference, so it has to run before this method returns. The
  // unused identities go as null, and -1 fills the place where the user name form passes its share
  // choice of 0 or 1.
  const SendResult sent = m_form.Request().Send(transport, m_hWnd, [&] {
    return transport.SendAddContact(m_hWnd, name, mobile, nullptr, nullptr, nullptr, nullptr, nullptr, group.groupId,
                                    -1);
  });
  // No reply will follow a failed send, so the progress box opened above is closed here before the
  // error shows.
  if (!sent) {
    m_form.CloseProgress();
    ShowConnectionError(this);
  }
}

bool AddConMPDlg::IsReplyType(short type) const { return IsAddContactReply(type); }

void AddConMPDlg::ReplyArrived(short type, std::vector<CPacket>& replies) {
  // With an outcome other than kAdded the form stays open and the user can correct the fields and
  // try again.
  if (AnswerAddContact(this, type, replies) == AddReplyOutcome::kAdded) OnCancel();
}
