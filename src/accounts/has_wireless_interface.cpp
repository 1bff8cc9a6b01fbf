#include "accounts/has_wireless_interface.h"

#include "app/main_dlg.h"
#include "store/debug_log.h"
#include "store/wifi_probe.h"

int HasWirelessInterface() {
  CMainDlg* main = GetMainDlg();
  if (main) main->m_wifiPresent = 0;
  WzcInterfaceList interfaces;
  if (WZCEnumInterfaces(&interfaces) != 0) {
    WriteBugLog("WZCEnumInterfaces error.\n");
    return 0;
  }
  if (interfaces.count > 0) {
    WriteBugLog("WZCEnumInterfaces num > 0.\n");
    if (main) main->m_wifiPresent = 1;
    return 1;
  }
  WriteBugLog("WZCEnumInterfaces num = 0.\n");
  return 0;
}
