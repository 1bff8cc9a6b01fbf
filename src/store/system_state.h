#pragma once

// The phone's system state values the client reads (HKLM\System\State),
// each 0 when absent.

#include "core/win_types.h"

// The Wi-Fi adapter's state (System\State\Hardware, "Wifi").
DWORD ReadWifiState();
// How many calls the phone has up (System\State\Phone, "Active Call Count").
int ReadActiveCallCount();
