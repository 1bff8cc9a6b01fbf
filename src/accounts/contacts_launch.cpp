#include "accounts/account_screens.h"
#include "afx/cstring.h"
#include "app/main_dlg.h"
#include "res/resource_ids.h"
#include "store/contact.h"
#include "ui/message_box.h"

// Until the contact list screen exists, show what the login brought in and
// let the user sign out again with Close. A session lost meanwhile closes
// the box with IDCANCEL; the main dialog has then ended the session itself.
INT_PTR RunContactsScreen(CWnd* parent) {
  CMainDlg* main = GetMainDlg();
  if (!main) return IDCANCEL;
  int contacts = 0, groups = 0;
  CContact record;
  for (int i = 0; main->m_contactStore.GetAt(i, &record); ++i) {
    if (record.IsGroupHeader()) {
      ++groups;
    } else {
      ++contacts;
    }
  }
  CString text;
  text.Format(u"Signed in as %s.\n%d contacts in %d groups.\nThe contact list is not available in this version "
              u"yet. Close signs out.",
              static_cast<LPCTSTR>(main->m_userName), contacts, groups);
  const INT_PTR result = ShowMessageBox(parent, u"Contacts", text, MESSAGE_BOX_INFO, IDR_MENU_CLOSE);
  if (result == IDOK && main->m_transport.IsLoggedIn()) {
    // Signing out: the connection goes and the session's state with it.
    main->m_transport.CloseSocket();
    main->ResetSession();
    main->m_contactStore.Clear();
  }
  return result;
}
