#pragma once

// Asks the wireless configuration driver ("ZCF1:") how many wireless
// interfaces the device has.

#include <memory>

#include "core/win_types.h"

// Direction of a driver request: 1 hands the buffer in, anything else hands
// it out to be filled.
inline constexpr int WZC_DIRECTION_IN = 1;
inline constexpr int WZC_DIRECTION_OUT = 0;

// The interface list: the count, and the driver's result block (owned here).
struct WzcInterfaceList {
  DWORD count = 0;
  std::unique_ptr<BYTE[]> buffer;
  DWORD size = 0;
};

// One driver request: opens "ZCF1:", sends the control, closes the device.
// 0 on success, 2 when the device cannot be opened, else the driver's error.
DWORD WzcRequest(DWORD code, void* buffer, DWORD size, DWORD* bytesReturned, int direction);

// Lists the wireless interfaces. The first request goes without a result
// block; while the driver fails and reports the size it needs, a zeroed
// block of that size is made and the request repeated. 0 on success, 14
// when the block cannot be had, else the driver's error; *result holds
// {0, none} on any failure.
DWORD WZCEnumInterfaces(WzcInterfaceList* result);
