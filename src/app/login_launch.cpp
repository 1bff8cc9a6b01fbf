#include "accounts/login_dialog.h"
#include "app/main_dlg.h"
#include "app/screen_launch.h"

// The login screen, modal over the main dialog; the whole session runs
// inside it.
INT_PTR RunLoginDialog(CMainDlg* mainDlg) {
  CLoginDialog login(mainDlg);
  return login.DoModal();
}
