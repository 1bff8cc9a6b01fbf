/*
 * Emulates a device that lists wireless interfaces, with a replaceable driver behind it.
 * DeviceOpen ties a new handle to the driver installed at that moment, DeviceIoControl looks the
 * handle up and passes the request to that driver, and DeviceClose drops the tie. The handles and
 * the current driver share one table behind a lock, which is released before a driver runs. The
 * default driver scans a folder and fills the caller's block.
 */
#include "inet/wzc.h"

#include <cstring>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "core/guarded.h"

namespace {

struct DeviceTable {
  std::shared_ptr<WzcDriver> driver = std::make_shared<SystemWzcDriver>();
  // Open handles keep the driver they were opened on.
  std::map<std::uintptr_t, std::shared_ptr<WzcDriver>> open;
  std::uintptr_t next = 0x5A000;  // never zero, never reused within a run
};

Guarded<DeviceTable>& Table() {
  static Guarded<DeviceTable> table;
  return table;
}

}  // namespace

BOOL SystemWzcDriver::Control(DWORD code, void* buffer, DWORD size, DWORD* bytesReturned, DWORD* error) {
  if (code != IOCTL_WZC_ENUM_INTERFACES || !buffer || size < sizeof(WZC_INTERFACE_REQUEST)) {
    *error = code != IOCTL_WZC_ENUM_INTERFACES ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER;
    *bytesReturned = 0;
    return FALSE;
  }
  std::vector<std::string> names;
  std::error_code ec;
  // A missing or unreadable folder just ends the loop, so it yields an empty or shorter list
  // rather than a failure.
  for (std::filesystem::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code inner;
    if (std::filesystem::exists(it->path() / "wireless", inner)) names.push_back(it->path().filename().string());
  }
  auto* request = static_cast<WZC_INTERFACE_REQUEST*>(buffer);
  const DWORD needed = static_cast<DWORD>(names.size() * sizeof(WZC_INTERFACE_ENTRY));
  // The block must hold all entries or nothing is written. With 2-byte characters an entry is 64
  // bytes, so three names need 192. With no names, a null block is fine.
  if (request->size < needed || (needed && !request->buffer)) {
    *bytesReturned = needed;
    *error = ERROR_INSUFFICIENT_BUFFER;
    return FALSE;
  }
  auto* entries = reinterpret_cast<WZC_INTERFACE_ENTRY*>(request->buffer);
  for (std::size_t i = 0; i < names.size(); ++i) {
    WZC_INTERFACE_ENTRY entry{};
    // Stops at 31 characters; the zeroed entry supplies the terminator.
    for (std::size_t k = 0; k < names[i].size() && k + 1 < std::size(entry.name); ++k)
      entry.name[k] = static_cast<unsigned char>(names[i][k]);  // interface names are ASCII
    // Copied bytewise because the caller's block is plain bytes and may not be aligned for an
    // entry.
    std::memcpy(&entries[i], &entry, sizeof entry);
  }
  request->count = static_cast<DWORD>(names.size());
  *bytesReturned = sizeof(WZC_INTERFACE_REQUEST);
  return TRUE;
}

// Affects later opens only.
void WzcInstallDriver(std::shared_ptr<WzcDriver> driver) { Table().Lock()->driver = std::move(driver); }

void WzcResetDriver() { WzcInstallDriver(std::make_shared<SystemWzcDriver>()); }

HANDLE DeviceOpen(LPCTSTR name, DWORD, DWORD, DWORD, DWORD) {
  auto table = Table().Lock();
  if (!name || std::u16string_view(name) != u"ZCF1:" || !table->driver) {
    SetLastError(ERROR_DEVICE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::uintptr_t id = table->next;
  table->next += 4;
  // Never null, since the check above refuses a missing driver; DeviceIoControl can therefore read
  // null as an unknown handle.
  table->open[id] = table->driver;
  return reinterpret_cast<HANDLE>(id);
}

BOOL DeviceIoControl(HANDLE device, DWORD code, void* inBuffer, DWORD inSize, void* outBuffer, DWORD outSize,
                     DWORD* bytesReturned, void*) {
  // This reference keeps the driver alive if another thread closes the handle during the request.
  std::shared_ptr<WzcDriver> driver;
  {
    auto table = Table().Lock();
    auto it = table->open.find(reinterpret_cast<std::uintptr_t>(device));
    if (it != table->open.end()) driver = it->second;
  }
  if (!driver) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The request travels in whichever buffer the caller used.
  void* buffer = outBuffer ? outBuffer : inBuffer;
  DWORD size = outBuffer ? outSize : inSize;
  DWORD bytes = 0;
  DWORD error = ERROR_SUCCESS;
  BOOL ok = driver->Control(code, buffer, size, &bytes, &error);
  // Passed on after a failure too, so the caller can learn the size it needs and try again.
  if (bytesReturned) *bytesReturned = bytes;
  if (!ok) SetLastError(error);
  return ok;
}

BOOL DeviceClose(HANDLE device) {
  auto table = Table().Lock();
  if (table->open.erase(reinterpret_cast<std::uintptr_t>(device)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
