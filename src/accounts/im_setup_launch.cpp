#include "accounts/account_screens.h"
#include "accounts/msn_setup_dlg.h"

// IDOK: the gateway stored the account. IDCANCEL: Back, or the screen was
// closed with a lost session; the login sequence tells these apart by
// looking at the session before it reads IDCANCEL as the user's choice.
INT_PTR RunImSetupScreen(CWnd* parent, UINT imStringId) {
  CMSNSetupDlg dialog(parent);
  dialog.SetIm(imStringId);
  return dialog.DoModal();
}
