#include "afx/cstring.h"
#include "app/main_dlg.h"
#include "app/screen_launch.h"
#include "res/resource_ids.h"
#include "ui/message_box.h"

// Until the connection-type wizard exists, say so; IDCANCEL then ends the
// application.
INT_PTR RunConnectTypeWizard(CMainDlg* mainDlg) {
  ShowMessageBox(mainDlg, u"zintu", u"The connection setup is not available yet.",
                 MESSAGE_BOX_INFO, IDR_MENU_BACK);
  return IDCANCEL;
}
