#include "accounts/account_screens.h"
#include "accounts/register_dialog.h"

// The registration screen from the login screen's Register button or the
// welcome screen's Registration button. It is not on the open-dialog
// stack: it holds no session.
INT_PTR RunRegisterScreen(CWnd* parent) {
  CRegisterDialog dialog(parent);
  return dialog.DoModal();
}
