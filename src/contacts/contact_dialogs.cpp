#include "contacts/contact_dialogs.h"

#include "contacts/add_contact_dlg.h"
#include "contacts/add_mobile_contact_dlg.h"
#include "contacts/add_zintu_contact_dlg.h"
#include "contacts/contact_checks.h"
#include "contacts/contact_request_dlg.h"
#include "contacts/invite_friend_dlg.h"
#include "contacts/view_detail_dlg.h"
#include "session/session.h"
#include "store/debug_log.h"

INT_PTR OpenAddContact(CWnd* parent) {
  CAddContactDlg dialog(parent);
  return dialog.DoModal();
}

INT_PTR OpenAddZintuContact(CWnd* parent, const CString& presetUserName) {
  CAddZintuConDlg dialog(parent);
  dialog.SetUserName(presetUserName);
  return dialog.DoModal();
}

INT_PTR OpenAddMobileContact(CWnd* parent) {
  AddConMPDlg dialog(parent);
  return dialog.DoModal();
}

INT_PTR OpenContactRequest(CWnd* parent, const CString& requester, const CString& profileUrl) {
  // The name goes back to the gateway in the answer: it is shown and answered
  // as the gateway sent it, unless it could not be kept safely (empty, too
  // long, or holding a control character), which the debug log records.
  if (!contact_checks::IsReceivedName(requester)) {
    WriteBugLog("contact request refused: the requester's name cannot be shown");
    return IDCANCEL;
  }
  CContactReqDlg dialog(parent);
  dialog.SetRequester(requester);
  dialog.SetProfileUrl(profileUrl);
  return dialog.DoModal();
}

INT_PTR OpenContactDetails(CWnd* parent, int contactId) {
  CSession* session = GetSession();
  CContact contact;
  if (!session || contactId <= 0 || !session->Contacts().FindById(contactId, &contact)) return IDOK;
  CViewDetailDlg dialog(parent);
  dialog.SetContactIds(contact.m_id, contact.m_groupId);
  dialog.SetDetails(contact.m_displayName, contact.m_userName, contact.m_mobileNumber, contact.m_msnId,
                    contact.m_yahooId, contact.m_gtalkId, contact.m_aimId);
  return dialog.DoModal();
}

INT_PTR OpenInviteFriend(CWnd* parent) {
  CInviteFriend dialog(parent);
  return dialog.DoModal();
}
