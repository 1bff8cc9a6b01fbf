/*
 * Connects the contact menu to screens kept in other folders. Some openers pass straight on to
 * another launcher, while the call-back and SMS ones build their dialog here; either way the
 * screen's end code comes back unchanged for the menu to judge.
 */
#include "contacts/contact_menu_seams.h"

#include "accounts/account_screens.h"
#include "calls/make_call_dlg.h"
#include "calls/voip_call_dlg.h"
#include "messaging/chat_menu_launch.h"
#include "messaging/sms_dlg.h"
#include "store/contact.h"

INT_PTR OpenChatRoomList(CWnd* parent) { return OpenChatRoomsMenu(parent); }

INT_PTR OpenAddContactChooser(CWnd* parent) { return OpenAddContact(parent); }

INT_PTR OpenContactDetails(CWnd* parent, const CContact& contact) { return OpenContactDetails(parent, contact.m_id); }

INT_PTR OpenImGatewayChooser(CWnd* parent) { return RunImGatewayChooser(parent); }

INT_PTR OpenVoipCall(CWnd* parent, const CString& destination) { return OpenVoIPCallDialog(parent, destination); }

INT_PTR OpenCallBackForm(CWnd* parent, const CString& destination) {
  MakeCallDlg dialog(parent);
  // Preset before DoModal, which returns only once the form has closed.
  dialog.SetDestination(destination);
  return dialog.DoModal();
}

INT_PTR OpenSmsForm(CWnd* parent, const CString& number) {
  CSmsDlg dialog(parent);
  dialog.SetPresetNumber(number);
  return dialog.DoModal();
}
