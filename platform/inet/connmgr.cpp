/*
 * Simulates the data connection with one shared state that each function locks for its whole
 * access. Establishing hands out a number as handle, and status queries look it up and then report
 * the current switch, not the outcome of establishing.
 */
#include "inet/connmgr.h"

#include <cstdint>
#include <set>

#include "core/guarded.h"

namespace {

struct ConnMgrState {
  bool up = true;
  bool establishFails = false;
  int establishCount = 0;
  // Starts above zero, so a handle is never null, which callers of the status query rely on.
  std::uintptr_t next = 0x5000;  // handles are never reused
  std::set<std::uintptr_t> handles;
};

Guarded<ConnMgrState>& State() {
  static Guarded<ConnMgrState> state;
  return state;
}

}  // namespace

HRESULT ConnMgrEstablishConnectionSync(const CONNMGR_CONNECTIONINFO* info, HANDLE* connection, DWORD timeoutMs,
                                       DWORD* status) {
  if (!info || !connection) return E_INVALIDARG;
  auto s = State().Lock();
  ++s->establishCount;
  const std::uintptr_t handle = s->next++;
  // Recorded before the outcome is known: a failed attempt also leaves a handle that counts as
  // open until it is released.
  s->handles.insert(handle);
  *connection = reinterpret_cast<HANDLE>(handle);
  const bool ok = s->up && !s->establishFails;
  if (status) *status = ok ? CONNMGR_STATUS_CONNECTED : CONNMGR_STATUS_CONNECTIONFAILED;
  return ok ? S_OK : E_FAIL;
}

HRESULT ConnMgrConnectionStatus(HANDLE connection, DWORD* status) {
  if (!connection || !status) return E_INVALIDARG;
  auto s = State().Lock();
  if (!s->handles.count(reinterpret_cast<std::uintptr_t>(connection))) return E_INVALIDARG;
  *status = s->up ? CONNMGR_STATUS_CONNECTED : CONNMGR_STATUS_DISCONNECTED;
  return S_OK;
}

HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG cache) {
  auto s = State().Lock();
  return s->handles.erase(reinterpret_cast<std::uintptr_t>(connection)) ? S_OK : E_INVALIDARG;
}

void ConnMgrSimSetDataUp(bool up) { State().Lock()->up = up; }

bool ConnMgrSimIsDataUp() { return State().Lock()->up; }

void ConnMgrSimSetEstablishFails(bool fails) { State().Lock()->establishFails = fails; }

int ConnMgrSimEstablishCount() { return State().Lock()->establishCount; }

int ConnMgrSimOpenHandles() { return static_cast<int>(State().Lock()->handles.size()); }

void ConnMgrSimReset() {
  // The next handle number is not set back, so a handle from before the reset stays unknown
  // afterwards.
  auto s = State().Lock();
  s->up = true;
  s->establishFails = false;
  s->establishCount = 0;
  s->handles.clear();
}
