/*
 * Puts a contact request to the user, sends the answer to the gateway and files the contact that
 * may come back. A row acted on goes through RunRow to Allow, Reject or ViewUser; the two answers
 * share SendRequest, which shows progress and starts the reply timer, and ReplyArrived ends the
 * dialog or leaves it open after an error. The requester must be set before the dialog is shown,
 * because OnInitDialog builds its captions from that name.
 */
#include "contacts/contact_request_dlg.h"

#include <vector>

#include "contacts/contact_reply.h"
#include "contacts/contacts_launch.h"
#include "contacts/group_chooser.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/session_decoders.h"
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

namespace {

constexpr const char16_t* kTitle = u"Contact Request";

}  // namespace

BEGIN_MESSAGE_MAP(CContactReqDlg, CFormDialog)
ON_MESSAGE(WM_CHECKBOX_CLICKED, &CContactReqDlg::OnCheckBoxClicked)
END_MESSAGE_MAP()

CContactReqDlg::CContactReqDlg(CWnd* parent) : CFormDialog(IDD_CONTACT_REQUEST, parent, DIALOG_KIND_NORMAL) {
  // Only sets the timer up, at 40000 ms or 40 seconds; SendRequest starts it once a request is
  // out.
  UseReplyTimer(kRequestTimer, kRequestTimeoutMs);
}

CContactReqDlg::~CContactReqDlg() = default;

BOOL CContactReqDlg::OnInitDialog() {
  CFormDialog::OnInitDialog();
  m_form.CreateTitle(kTitle, static_cast<int>(kTitleBarId));
  m_form.CreateArrows(kUpArrowId, kDownArrowId);
  auto button = [](UINT id, const char16_t* text, int right) { return ButtonRow(id, Across(5, right), text); };
  auto checkBox = [](UINT id, const CString& caption, bool checked) {
    return CheckBoxRow(id, Across(5), caption, checked).GapBelow(3);
  };
  // The order must match the Item enum, since row positions serve as item numbers elsewhere: the
  // label is 0, Allow 1, the share box 5. Add-back starts ticked and sharing cleared, so a plain
  // Allow does not ask to share the mobile number.
  const std::vector<FormRow> rows = {
      LabelRow(Across(4), m_requester + u" has added you to his/her contact list."),
      button(kAllowId, u"Allow", 50).StartsFocused(),
      button(kRejectId, u"Reject", 57),
      button(kViewUserId, u"View User", 72),
      checkBox(kAddBackId, u"Add " + m_requester + u" to my contact list", true),
      checkBox(kShareId, u"Share my mobile number with " + m_requester, false),
  };
  m_form.AddRows(LayRowsTopDown(*this, rows));
  m_form.UpdateArrows();
  m_form.StartFocus(ITEM_ALLOW);
  // One soft key, "Continue ", runs the focused button; the Back key leaves
  // the request for later.
  m_form.SetSoftKeyMenus(IDR_MENU_CONTINUE, IDR_MENU_CONTINUE, BackKey::kCancels);
  return TRUE;
}

// A row that is not a check box counts as unchecked.
bool CContactReqDlg::IsChecked(int item) const {
  auto* box = dynamic_cast<CCheckBox*>(m_form.RowControl(item));
  return box && box->State().IsChecked();
}

void CContactReqDlg::Toggle(int item) {
  if (auto* box = dynamic_cast<CCheckBox*>(m_form.RowControl(item))) box->SetCheck(IsChecked(item) ? FALSE : TRUE);
}

void CContactReqDlg::RunRow(int row, bool toggleBoxes) {
  if (m_form.IsBusy()) return;
  switch (row) {
    case ITEM_ALLOW:
      Allow();
      break;
    case ITEM_REJECT:
      Reject();
      break;
    case ITEM_VIEW_USER:
      ViewUser();
      break;
    case ITEM_ADD_BACK:
    case ITEM_SHARE:
      // Only Enter toggles here; a click on a box has its own path, OnCheckBoxClicked.
      if (toggleBoxes) Toggle(row);
      break;
    default:
      break;
  }
}

LRESULT CContactReqDlg::OnCheckBoxClicked(WPARAM wParam, LPARAM) {
  if (m_form.IsBusy()) return 0;
  const int item = static_cast<UINT>(wParam) == kAddBackId ? ITEM_ADD_BACK
                   : static_cast<UINT>(wParam) == kShareId ? ITEM_SHARE
                                                           : -1;
  if (item < 0) return 0;
  m_form.ApplyFocus(item);
  Toggle(item);
  return 0;
}

// A single group is used without asking. With no group, or when the chooser is not confirmed,
// nothing is sent and the request stays open.
void CContactReqDlg::Allow() {
  const std::vector<GroupChoice> groups = StoreGroups();
  if (groups.empty()) return;
  if (groups.size() == 1) {
    SendAllow(groups.front().groupId);
    return;
  }
  GroupChoice group;
  if (ChooseGroup(this, u"Add to Group", IDR_MENU_BACK_SELECT, groups, &group)) SendAllow(group.groupId);
}

template <class SendFn>
void CContactReqDlg::SendRequest(SendFn send) {
  CSession* session = GetSession();
  if (!session) return;
  m_form.OpenProgress(kTitle, res::LoadStringResource(IDS_PROCESSING));
  CTransport& transport = session->Transport();
  // The progress box is already up when the packet goes out, so a failed send must close it before
  // the error is shown; the timer is then not started.
  if (!m_form.Request().Send(transport, m_hWnd, [&] { return send(transport); })) {
    m_form.CloseProgress();
    ShowConnectionError(this);
    return;
  }
  Timer().Start();
}

void CContactReqDlg::SendAllow(int groupId) {
  // Read only now, after any group chooser has closed, and sent as 1 or 0.
  const int addBack = IsChecked(ITEM_ADD_BACK) ? 1 : 0;
  const int share = IsChecked(ITEM_SHARE) ? 1 : 0;
  SendRequest([&](CTransport& transport) {
    return transport.SendAllowContactRequest(m_hWnd, m_requester, addBack, share, groupId);
  });
}

void CContactReqDlg::Reject() {
  SendRequest([&](CTransport& transport) {
    return transport.SendStringPacket(m_hWnd, PKT_REJECT_CONTACT_REQUEST, m_requester);
  });
}

void CContactReqDlg::ViewUser() {
  if (m_profileUrl.IsEmpty()) return;
  RunPageViewer(this, m_profileUrl);
}

bool CContactReqDlg::IsReplyType(short type) const {
  return type == PKT_ERROR || type == PKT_OK || type == PKT_CONTACT;
}

void CContactReqDlg::ReplyArrived(short type, std::vector<CPacket>& rows) {
  if (type == PKT_ERROR) {
    // The dialog stays open, so the user can answer again or go back.
    ShowContactError(this, ErrorText(rows.front()));
    return;
  }
  if (type == PKT_CONTACT) {
    CSession* session = GetSession();
    CContact contact;
    if (!ContactFromReply(rows.front(), &contact)) {
      // The answer was given; only the contact it sent back is unusable.
      ShowContactError(this, u"The contact could not be added to the list.");
    } else if (session) {
      session->Contacts().Insert(contact);
      session->NoteAcceptedRequest(contact.m_id);
    }
  }
  // Also reached when the returned contact was refused: the answer itself was taken, so the result
  // is still IDOK.
  OnOK();
}
