#include "inet/connmgr.h"

#include <cstdint>
#include <mutex>
#include <set>

namespace {

struct ConnMgrState {
  std::mutex mutex;
  bool up = true;
  bool establishFails = false;
  int establishCount = 0;
  std::uintptr_t next = 0x5000;  // handles are never reused
  std::set<std::uintptr_t> handles;
};

ConnMgrState& State() {
  static ConnMgrState state;
  return state;
}

}  // namespace

HRESULT ConnMgrEstablishConnectionSync(const CONNMGR_CONNECTIONINFO* info, HANDLE* connection, DWORD timeoutMs,
                                       DWORD* status) {
  if (!info || !connection) return E_INVALIDARG;
  auto& s = State();
  std::lock_guard lock(s.mutex);
  ++s.establishCount;
  const std::uintptr_t handle = s.next++;
  s.handles.insert(handle);
  *connection = reinterpret_cast<HANDLE>(handle);
  const bool ok = s.up && !s.establishFails;
  if (status) *status = ok ? CONNMGR_STATUS_CONNECTED : CONNMGR_STATUS_CONNECTIONFAILED;
  return ok ? S_OK : E_FAIL;
}

HRESULT ConnMgrConnectionStatus(HANDLE connection, DWORD* status) {
  if (!connection || !status) return E_INVALIDARG;
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.handles.count(reinterpret_cast<std::uintptr_t>(connection))) return E_INVALIDARG;
  *status = s.up ? CONNMGR_STATUS_CONNECTED : CONNMGR_STATUS_DISCONNECTED;
  return S_OK;
}

HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG cache) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return s.handles.erase(reinterpret_cast<std::uintptr_t>(connection)) ? S_OK : E_INVALIDARG;
}

void ConnMgrSimSetDataUp(bool up) {
  std::lock_guard lock(State().mutex);
  State().up = up;
}

bool ConnMgrSimIsDataUp() {
  std::lock_guard lock(State().mutex);
  return State().up;
}

void ConnMgrSimSetEstablishFails(bool fails) {
  std::lock_guard lock(State().mutex);
  State().establishFails = fails;
}

int ConnMgrSimEstablishCount() {
  std::lock_guard lock(State().mutex);
  return State().establishCount;
}

int ConnMgrSimOpenHandles() {
  std::lock_guard lock(State().mutex);
  return static_cast<int>(State().handles.size());
}

void ConnMgrSimReset() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.up = true;
  s.establishFails = false;
  s.establishCount = 0;
  s.handles.clear();
}
