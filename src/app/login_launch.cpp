#include "afx/cstring.h"
#include "app/main_dlg.h"
#include "app/screen_launch.h"
#include "res/resource_ids.h"
#include "ui/message_box.h"

// Until the login screen exists, say so; the application then ends.
INT_PTR RunLoginDialog(CMainDlg* mainDlg) {
  ShowMessageBox(mainDlg, u"zintu", u"The login screen is not available yet.", MESSAGE_BOX_INFO,
                 IDR_MENU_BACK);
  return IDCANCEL;
}
