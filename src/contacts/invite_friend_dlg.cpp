/*
 * Builds a scrolling form for a mobile number and a name, checks both, and sends them through the
 * session's transport. A press on the button row reaches SendInvitation, which opens the progress
 * window, sends the request and starts the reply timer. The base form later hands a reply of an
 * accepted type to ReplyArrived, which ends the dialog on success and leaves it open on an error.
 */
#include "contacts/invite_friend_dlg.h"

#include <vector>

#include "contacts/contact_checks.h"
#include "contacts/contact_reply.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/session_decoders.h"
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

BEGIN_MESSAGE_MAP(CInviteFriend, CFormDialog)
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CInviteFriend::CInviteFriend(CWnd* parent) : CFormDialog(IDD_INVITE_FRIEND, parent, DIALOG_KIND_NORMAL) {
  UseReplyTimer(kRequestTimer, kRequestTimeoutMs);
}

CInviteFriend::~CInviteFriend() = default;

BOOL CInviteFriend::OnInitDialog() {
  CFormDialog::OnInitDialog();
  m_form.CreateTitle(res::LoadStringResource(IDS_INVITE_FRIEND), static_cast<int>(kTitleBarId));
  m_form.CreateArrows(kUpArrowId, kDownArrowId);
  CSession* session = GetSession();
  const CString ownName = session ? session->UserName() : CString();
  // The order must match the Item enum, because focus, locking and GetItemText address rows by
  // index: the button is the sixth row, so ITEM_SEND is 5.
  const std::vector<FormRow> rows = {
      LabelRow(Across(4), res::LoadStringResource(IDS_INVITE_HINT)).GapBelow(5),
      LabelRow(Across(5), res::LoadStringResource(IDS_MOBILE_NUMBER)),
      EditRow(kMobileEditId, Across(4), CString(), INPUT_NUMBER, Caret::kHere),
      LabelRow(Across(5), res::LoadStringResource(IDS_YOUR_NAME)),
      EditRow(kNameEditId, Across(4), ownName, INPUT_TEXT),
      ButtonRow(kSendId, Across(6, 85), res::LoadStringResource(IDS_INVITE_FRIEND)),
  };
  m_form.AddRows(LayRowsTopDown(*this, rows));
  m_form.UpdateArrows();
  m_form.StartFocus(ITEM_MOBILE);
  m_form.SetLockedWhileBusy({ITEM_MOBILE, ITEM_NAME});
  m_form.SetActsAt([](int index) { return index == ITEM_SEND; });
  m_form.SetSoftKeyMenus(IDR_MENU_BACK, IDR_MENU_BACK_CONTINUE);
  return TRUE;
}

CString CInviteFriend::GetItemText(int index) const { return m_form.RowText(index); }

void CInviteFriend::ActOnRow(int row, ActedBy) {
  if (row == ITEM_SEND) SendInvitation();
}

void CInviteFriend::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  // Taken before the base handler runs, since that can move the focus. The text is revealed only
  // when Up has just brought the focus to the number, say from row 4 to row 2, and row 0 starts
  // above the visible area (top below 0).
  const int before = m_form.FocusIndex();
  CFormDialog::OnKeyDown(ch, repeat, flags);
  if (ch == VK_UP && before != ITEM_MOBILE && m_form.FocusIndex() == ITEM_MOBILE && m_form.Row(ITEM_TEXT).top < 0) {
    RevealItemAbove(m_form.UpArrow(), m_form.DownArrow(), m_form.Rows(), m_form.RowCount(), ITEM_TEXT);
  }
}

void CInviteFriend::SendInvitation() {
  const CString mobile = GetItemText(ITEM_MOBILE);
  const CString name = GetItemText(ITEM_NAME);
  // Empty fields are tested before the format checks, so a blank entry gets its own message. Each
  // failure returns before anything is sent, with the form still open.
  if (mobile.IsEmpty()) {
    ShowContactError(this, res::LoadStringResource(IDS_MOBILE_NUMBER_REQUIRED));
    return;
  }
  if (name.IsEmpty()) {
    ShowContactError(this, u"Your name is required.");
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
  CSession* session = GetSession();
  if (!session) return;
  m_form.OpenProgress(res::LoadStringResource(IDS_INVITE_FRIEND), res::LoadStringResource(IDS_RETRIEVING_INFO));
  CTransport& transport = session->Transport();
  // When the send fails, the progress window is closed before the error shows, and the return
  // skips the timer start, so no timeout runs for a request that never left.
  if (!m_form.Request().Send(transport, m_hWnd, [&] { return transport.SendInviteFriend(m_hWnd, mobile, name); })) {
    m_form.CloseProgress();
    ShowConnectionError(this);
    return;
  }
  Timer().Start();
}

bool CInviteFriend::IsReplyType(short type) const { return type == PKT_ERROR || type == PKT_OK; }

// Reads the first packet without a check, so replies must not be empty.
void CInviteFriend::ReplyArrived(short type, std::vector<CPacket>& replies) {
  if (type == PKT_ERROR) {
    ShowContactError(this, ErrorText(replies.front()));
    return;
  }
  ShowMessageBox(this, res::LoadStringResource(IDS_SUCCESS), ReplyText(replies.front()), MESSAGE_BOX_INFO,
                 IDR_MENU_CONTINUE);
  // The window may be gone by the time the message box returns; the dialog is ended only if it
  // still has a handle.
  if (m_hWnd) OnOK();
}
