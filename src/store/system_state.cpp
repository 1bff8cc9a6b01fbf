/*
 * Reads two DWORD values under HKEY_LOCAL_MACHINE afresh at each call; a failed read yields 0,
 * just as a stored 0 does.
 */
#include "store/system_state.h"

#include "registry/registry.h"

namespace {

DWORD ReadSystemState(LPCTSTR key, LPCTSTR value) {
  DWORD result = 0;
  if (RegistryGetDWORD(HKEY_LOCAL_MACHINE, key, value, &result) != S_OK) return 0;
  return result;
}

}  // namespace

DWORD ReadWifiState() { return ReadSystemState(u"System\\State\\Hardware", u"Wifi"); }

int ReadActiveCallCount() { return static_cast<int>(ReadSystemState(u"System\\State\\Phone", u"Active Call Count")); }
