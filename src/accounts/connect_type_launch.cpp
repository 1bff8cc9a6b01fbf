#include "accounts/account_screens.h"
#include "accounts/connect_type_dlg.h"

// The connection-type wizard from the login screen's Connection Type
// button. It is not on the open-dialog stack: it holds no session.
INT_PTR RunConnectTypeScreen(CWnd* parent) {
  CConnectTypeDlg wizard(parent);
  return wizard.DoModal();
}
