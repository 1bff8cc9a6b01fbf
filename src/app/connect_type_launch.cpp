#include "accounts/connect_type_dlg.h"
#include "app/main_dlg.h"
#include "app/screen_launch.h"

// The first run's connection-type wizard, modal over the main dialog.
INT_PTR RunConnectTypeWizard(CMainDlg* mainDlg) {
  CConnectTypeDlg wizard(mainDlg);
  return wizard.DoModal();
}
