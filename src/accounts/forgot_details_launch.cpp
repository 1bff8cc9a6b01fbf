#include "accounts/account_screens.h"
#include "accounts/forgot_detail_dlg.h"

// The forgotten-details screen from the login screen's Forgot Details
// button. It is not on the open-dialog stack: it holds no session.
INT_PTR RunForgotDetailsScreen(CWnd* parent) {
  CForgotDetailDlg dialog(parent);
  return dialog.DoModal();
}
