#pragma once

// The wireless configuration driver behind the device "ZCF1:", opened with
// DeviceOpen and driven with DeviceIoControl. Only the interface listing is
// offered (IOCTL_WZC_ENUM_INTERFACES).
//
// By default the device is backed by this machine: it lists the network
// interfaces that have a "wireless" folder under /sys/class/net. Tests
// install a scripted driver, or remove the device altogether.

#include <filesystem>
#include <memory>

#include "core/error_codes.h"
#include "core/sync.h"
#include "core/win_types.h"

inline constexpr DWORD IOCTL_WZC_ENUM_INTERFACES = 0x120C00;

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD OPEN_EXISTING = 3;

// A missing device reports ERROR_FILE_NOT_FOUND.
inline constexpr DWORD ERROR_DEVICE_NOT_FOUND = ERROR_FILE_NOT_FOUND;

// The interface list request, passed as the control's buffer. The caller
// sets size and buffer (its result block); the driver fills count, and the
// block when it is large enough. (On the phone the block's address is a
// 32-bit field; here it is a pointer.)
struct WZC_INTERFACE_REQUEST {
  DWORD count = 0;
  DWORD size = 0;
  BYTE* buffer = nullptr;
};

// One entry of the result block as this platform's driver writes it.
struct WZC_INTERFACE_ENTRY {
  WCHAR name[32];
};

class WzcDriver {
 public:
  virtual ~WzcDriver() = default;
  // One control request. TRUE on success; FALSE with *error set otherwise.
  // *bytesReturned carries the byte count the driver reports (on a failure
  // for want of room: the size the result block needs).
  virtual BOOL Control(DWORD code, void* buffer, DWORD size, DWORD* bytesReturned, DWORD* error) = 0;
};

// This machine's wireless interfaces, read from `sysClassNet`.
class SystemWzcDriver final : public WzcDriver {
 public:
  explicit SystemWzcDriver(std::filesystem::path sysClassNet = "/sys/class/net") : root_(std::move(sysClassNet)) {}
  BOOL Control(DWORD code, void* buffer, DWORD size, DWORD* bytesReturned, DWORD* error) override;

 private:
  std::filesystem::path root_;
};

// Replaces the driver behind "ZCF1:"; null removes the device (opening it
// then fails with ERROR_DEVICE_NOT_FOUND).
void WzcInstallDriver(std::shared_ptr<WzcDriver> driver);
// Back to the machine's own driver.
void WzcResetDriver();

// Opens a device by name ("ZCF1:"). INVALID_HANDLE_VALUE and the thread's
// last error set when there is no such device.
HANDLE DeviceOpen(LPCTSTR name, DWORD access, DWORD share, DWORD creation, DWORD flags);
// Sends a control request. FALSE with the last error set on failure;
// *bytesReturned (optional) as the driver reports it.
BOOL DeviceIoControl(HANDLE device, DWORD code, void* inBuffer, DWORD inSize, void* outBuffer, DWORD outSize,
                     DWORD* bytesReturned, void* overlapped);
BOOL DeviceClose(HANDLE device);
