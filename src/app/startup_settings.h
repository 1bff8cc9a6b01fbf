#pragma once

// The settings start-up reads and writes, kept in their own file so the
// main dialog does not depend on the settings store's header.

#include "afx/cstring.h"

// True when a login has succeeded on this device before.
bool LoginSucceededBefore();
// The first run's defaults: Save Password, sounds and emoticons on.
void WriteFirstRunDefaults();
// The gateway host and port the connection tests start from: the "Server"
// and "Port" settings, which hold the built-in host and "25" until a
// connection test succeeds (or the device was prepared for a test gateway).
CString StartupGatewayHost();
CString StartupGatewayPort();
