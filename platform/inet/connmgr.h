#pragma once

// The Connection Manager: brings up the phone's data connection and tells
// whether it is still there. Here it is a simulation with a switch that tests
// flip to take the data connection down (and bring it back up).

#include "core/error_codes.h"
#include "core/win_types.h"

#ifndef GUID_DEFINED
#define GUID_DEFINED
struct GUID {
  DWORD Data1 = 0;
  WORD Data2 = 0;
  WORD Data3 = 0;
  BYTE Data4[8] = {};
};
#endif

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}

// The Internet as a destination network.
inline constexpr GUID IID_DestNetInternet = {
    0x436EF144, 0xB4FB, 0x4863, {0xA0, 0x41, 0x8F, 0x90, 0x5A, 0x62, 0xC5, 0x72}};

inline constexpr DWORD CONNMGR_PARAM_GUIDDESTNET = 0x1;
inline constexpr DWORD CONNMGR_FLAG_PROXY_HTTP = 0x1;
inline constexpr DWORD CONNMGR_FLAG_PROXY_WAP = 0x2;
inline constexpr DWORD CONNMGR_PRIORITY_USERINTERACTIVE = 0x8000;

inline constexpr DWORD CONNMGR_STATUS_UNKNOWN = 0x00;
inline constexpr DWORD CONNMGR_STATUS_CONNECTED = 0x10;
inline constexpr DWORD CONNMGR_STATUS_DISCONNECTED = 0x20;
inline constexpr DWORD CONNMGR_STATUS_CONNECTIONFAILED = 0x21;

struct CONNMGR_CONNECTIONINFO {
  DWORD cbSize = 0;
  DWORD dwParams = 0;
  DWORD dwFlags = 0;
  DWORD dwPriority = 0;
  BOOL bExclusive = FALSE;
  BOOL bDisabled = FALSE;
  GUID guidDestNet;
  HWND hWnd = nullptr;
  UINT uMsg = 0;
  LPARAM lParam = 0;
  ULONG ulMaxCost = 0;
  ULONG ulMinRcvBw = 0;
  ULONG ulMaxConnLatency = 0;
};

// Brings the data connection up, waiting at most timeoutMs. The handle is
// written whatever the result (the caller keeps it); S_OK when connected,
// E_FAIL with CONNMGR_STATUS_CONNECTIONFAILED when the data connection is
// down or establishing was told to fail.
HRESULT ConnMgrEstablishConnectionSync(const CONNMGR_CONNECTIONINFO* info, HANDLE* connection, DWORD timeoutMs,
                                       DWORD* status);
// S_OK with CONNECTED or DISCONNECTED for a handle it gave out; E_INVALIDARG
// for a null or unknown handle.
HRESULT ConnMgrConnectionStatus(HANDLE connection, DWORD* status);
// Forgets the handle. S_OK, or E_INVALIDARG for an unknown handle.
HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG cache);

// ---- Simulation control (tests) ------------------------------------------------
// The switch: while down, every handle reports DISCONNECTED and establishing
// fails. Up at start.
void ConnMgrSimSetDataUp(bool up);
bool ConnMgrSimIsDataUp();
// Makes establishing fail while the data connection stays "up" otherwise.
void ConnMgrSimSetEstablishFails(bool fails);
// How often establishing was asked for, and how many handles are held.
int ConnMgrSimEstablishCount();
int ConnMgrSimOpenHandles();
// Back to the start: up, establishing works, no handles, counts 0.
void ConnMgrSimReset();
