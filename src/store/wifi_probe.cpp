#include "store/wifi_probe.h"

#include <new>

#include "inet/wzc.h"

namespace {

// The driver asks for a block per interface; a size beyond this is not a
// real answer and is refused as out of memory rather than allocated.
constexpr DWORD kMaxResultBlock = 1u << 20;
// A driver that keeps asking for more is not followed for ever.
constexpr int kMaxRequests = 8;

}  // namespace

DWORD WzcRequest(DWORD code, void* buffer, DWORD size, DWORD* bytesReturned, int direction) {
  HANDLE device = DeviceOpen(u"ZCF1:", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, 0x40000080);
  if (device == INVALID_HANDLE_VALUE) return ERROR_DEVICE_NOT_FOUND;
  DWORD bytes = 0;
  BOOL ok = direction == WZC_DIRECTION_IN ? DeviceIoControl(device, code, buffer, size, nullptr, 0, &bytes, nullptr)
                                          : DeviceIoControl(device, code, nullptr, 0, buffer, size, &bytes, nullptr);
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  DeviceClose(device);
  if (bytesReturned) *bytesReturned = bytes;
  return error;
}

DWORD WZCEnumInterfaces(WzcInterfaceList* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = {};
  WZC_INTERFACE_REQUEST request;
  std::unique_ptr<BYTE[]> block;
  for (int attempt = 0;; ++attempt) {
    DWORD bytes = 0;
    DWORD error = WzcRequest(IOCTL_WZC_ENUM_INTERFACES, &request, sizeof request, &bytes, WZC_DIRECTION_OUT);
    if (error == ERROR_SUCCESS) {
      result->count = request.count;
      result->size = request.size;
      result->buffer = std::move(block);
      return ERROR_SUCCESS;
    }
    if (bytes == 0 || attempt + 1 >= kMaxRequests) return error;
    block.reset();
    request.buffer = nullptr;
    request.size = 0;
    if (bytes > kMaxResultBlock) return ERROR_OUTOFMEMORY;
    block.reset(new (std::nothrow) BYTE[bytes]());
    if (!block) return ERROR_OUTOFMEMORY;
    request.buffer = block.get();
    request.size = bytes;
  }
}
