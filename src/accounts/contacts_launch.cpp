#include "accounts/account_screens.h"
#include "contacts/contacts_dlg.h"

// The contact list screen, modal over the login screen; the session runs
// inside it until the user logs out or the session is lost.
INT_PTR RunContactsScreen(CWnd* parent) {
  CContactsDlg screen(parent);
  return screen.DoModal();
}
