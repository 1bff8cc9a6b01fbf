/*
 * Shows a contact as a form, checks what the user changed, sends the whole record to the server
 * and copies the answered contact into the contact store. SetContactIds and SetDetails must run
 * before the dialog opens, because OnInitDialog fills the rows from the stored values, and
 * SendUpdate later compares the rows with those same values to tell typed text from untouched
 * text. Acting on the Update row starts SendUpdate; its answer comes back to ReplyArrived, which
 * closes the screen on success and leaves it open with the typed text after an error.
 */
#include "contacts/view_detail_dlg.h"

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

namespace {

// A text that goes only when it is not empty.
LPCTSTR WhenGiven(const CString& text) { return text.IsEmpty() ? nullptr : text.GetString(); }

}  // namespace

BEGIN_MESSAGE_MAP(CViewDetailDlg, CFormDialog)
ON_WM_SETTINGCHANGE()
END_MESSAGE_MAP()

CViewDetailDlg::CViewDetailDlg(CWnd* parent) : CFormDialog(IDD_CONTACT_DETAILS, parent, DIALOG_KIND_NORMAL) {}

void CViewDetailDlg::SetContactIds(int contactId, int groupId) {
  m_contactId = contactId;
  m_groupId = groupId;
}

void CViewDetailDlg::SetDetails(const CString& displayName, const CString& userName, const CString& mobileNumber,
                                const CString& msnId, const CString& yahooId, const CString& gtalkId,
                                const CString& aimId) {
  m_displayName = displayName;
  m_userName = userName;
  m_mobileNumber = mobileNumber;
  m_msnId = msnId;
  m_yahooId = yahooId;
  m_gtalkId = gtalkId;
  m_aimId = aimId;
}

BOOL CViewDetailDlg::OnInitDialog() {
  CFormDialog::OnInitDialog();
  m_form.CreateTitle(u"Contact Details", static_cast<int>(kTitleBarId));
  m_form.CreateArrows(kUpArrowId, kDownArrowId);
  auto label = [](int id, const char16_t* text, int left = 5) { return LabelRow(Across(left), CString(text), id); };
  // The order must follow the Item enum, because rows are read and acted on by those numbers:
  // ITEM_MSN is 7, so it has to be the eighth entry here.
  const std::vector<FormRow> rows = {
      label(ITEM_NAME_LABEL, u"Display Name"),
      EditRow(ITEM_NAME, Across(4), m_displayName, INPUT_TEXT, Caret::kHere),
      label(ITEM_USER_LABEL, u"zintu Username"),
      FramedRow(ITEM_USER, Across(4), m_userName),
      label(ITEM_MOBILE_LABEL, u"Mobile Number"),
      EditRow(ITEM_MOBILE, Across(4), m_mobileNumber, INPUT_NUMBER),
      label(ITEM_MSN_LABEL, u"MSN Username"),
      EditRow(ITEM_MSN, Across(4), m_msnId, INPUT_TEXT),
      label(ITEM_YAHOO_LABEL, u"Yahoo! ID", 6),
      EditRow(ITEM_YAHOO, Across(4), m_yahooId, INPUT_TEXT),
      label(ITEM_GTALK_LABEL, u"Gtalk Username"),
      EditRow(ITEM_GTALK, Across(4), m_gtalkId, INPUT_TEXT),
      label(ITEM_AIM_LABEL, u"AIM Username"),
      EditRow(ITEM_AIM, Across(4), m_aimId, INPUT_TEXT),
      ButtonRow(ITEM_UPDATE, Across(6, 60), u"Update"),
  };
  m_form.AddRows(LayRowsTopDown(*this, rows));
  m_form.UpdateArrows();
  m_form.StartFocus(ITEM_NAME);
  m_form.SetLockedWhileBusy({ITEM_NAME, ITEM_MOBILE, ITEM_MSN, ITEM_YAHOO, ITEM_GTALK, ITEM_AIM});
  m_form.SetActsAt([](int index) { return index == ITEM_UPDATE; });
  m_form.SetSoftKeyMenus(IDR_MENU_BACK, IDR_MENU_BACK_CONTINUE);
  // The lower fields are typed into above the input panel.
  m_form.FollowInputPanel();
  return TRUE;
}

CString CViewDetailDlg::GetItemText(int index) const { return m_form.RowText(index); }

void CViewDetailDlg::ActOnRow(int row, ActedBy) {
  if (row == ITEM_UPDATE) SendUpdate();
}

// Back is ignored while a request is under way, so the form stays there to receive the reply.
void CViewDetailDlg::OnBack() {
  if (m_form.IsBusy()) return;
  OnOK();
}

void CViewDetailDlg::SendUpdate() {
  using namespace contact_checks;
  const CString name = GetItemText(ITEM_NAME);
  const CString mobile = GetItemText(ITEM_MOBILE);
  const CString user = GetItemText(ITEM_USER);
  const CString msn = GetItemText(ITEM_MSN);
  const CString yahoo = GetItemText(ITEM_YAHOO);
  const CString gtalk = GetItemText(ITEM_GTALK);
  const CString aim = GetItemText(ITEM_AIM);
  // The name is the one field that may not be empty, even when the stored one was.
  if (name.IsEmpty()) {
    ShowContactError(this, u"Display Name is required.");
    return;
  }
  // What the user typed is checked; a value left as the gateway gave it
  // (a long display name, an identity with a blank) is the gateway's and
  // goes back unchanged.
  if (name != m_displayName && !IsDisplayName(name)) {
    ShowContactError(this, kBadDisplayName);
    return;
  }
  // An emptied number passes and later goes as null; an unchanged one passes whatever its form.
  if (!mobile.IsEmpty() && mobile != m_mobileNumber && !IsMobileNumber(mobile)) {
    ShowContactError(this, kBadMobileNumber);
    return;
  }
  struct Identity {
    const CString& typed;
    const CString& stored;
  };
  // The first identity that fails ends the whole update before anything is sent.
  for (const Identity& id :
       {Identity{msn, m_msnId}, Identity{yahoo, m_yahooId}, Identity{gtalk, m_gtalkId}, Identity{aim, m_aimId}}) {
    if (!id.typed.IsEmpty() && id.typed != id.stored && !IsUserName(id.typed)) {
      ShowContactError(this, kBadUserName);
      return;
    }
  }
  CSession* session = GetSession();
  if (!session) return;
  m_form.OpenProgress(u"Update Details", res::LoadStringResource(IDS_PROCESSING));
  CTransport& transport = session->Transport();
  const SendResult sent = m_form.Request().Send(transport, m_hWnd, [&] {
    // Here aim goes before gtalk, while SetDetails and UpdateIdentities are given gtalk first; all
    // are the same string type, so the compiler would not notice a swap.
    return transport.SendUpdateContact(m_hWnd, name, WhenGiven(mobile), WhenGiven(user), WhenGiven(msn),
                                       WhenGiven(yahoo), WhenGiven(aim), WhenGiven(gtalk), m_contactId, m_groupId);
  });
  // Nothing will answer a request that did not go out, so the progress window is closed here.
  if (!sent) {
    m_form.CloseProgress();
    ShowConnectionError(this);
  }
}

bool CViewDetailDlg::IsReplyType(short type) const {
  return type == PKT_ERROR || type == PKT_OK || type == PKT_CONTACT;
}

// Needs at least one packet, as the first is read whatever the type.
void CViewDetailDlg::ReplyArrived(short type, std::vector<CPacket>& rows) {
  if (type == PKT_ERROR) {
    ShowContactError(this, ErrorText(rows.front()));
    return;
  }
  CContact contact;
  CSession* session = GetSession();
  if (!ContactFromReply(rows.front(), &contact)) {
    ShowContactError(this, contact_checks::kBadReply);
    return;
  }
  // The store takes the values of the reply, not the typed ones; without a session it is skipped
  // and the screen still closes.
  if (session) {
    session->Contacts().UpdateIdentities(contact.m_id, contact.m_displayName, contact.m_userName,
                                         contact.m_mobileNumber, contact.m_msnId, contact.m_yahooId, contact.m_gtalkId,
                                         contact.m_aimId);
  }
  OnCancel();
}

// The input panel opening or closing arrives as a setting change, which the form needs after
// FollowInputPanel.
void CViewDetailDlg::OnSettingChange(UINT flags, LPCTSTR section) {
  CFormDialog::OnSettingChange(flags, section);
  m_form.OnSettingChange(flags);
}
