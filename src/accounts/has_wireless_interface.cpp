/*
 * Counts the interfaces WZC lists and gives the same answer twice: in the session's Wi-Fi flag,
 * when there is a session, and as the return value.
 */
#include "accounts/has_wireless_interface.h"

#include "session/session.h"
#include "store/debug_log.h"
#include "store/wifi_probe.h"

int HasWirelessInterface() {
  CSession* session = GetSession();
  // Cleared first, so a failed enumeration leaves no earlier answer in the session.
  if (session) session->SetWifiPresent(false);
  WzcInterfaceList interfaces;
  if (WZCEnumInterfaces(&interfaces) != 0) {
    WriteBugLog("WZCEnumInterfaces error.\n");
    return 0;
  }
  if (interfaces.count > 0) {
    WriteBugLog("WZCEnumInterfaces num > 0.\n");
    if (session) session->SetWifiPresent(true);
    return 1;
  }
  WriteBugLog("WZCEnumInterfaces num = 0.\n");
  return 0;
}
