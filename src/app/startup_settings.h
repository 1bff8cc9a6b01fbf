#pragma once

// The settings start-up reads and writes, kept in their own file so the
// main dialog does not depend on the settings store's header.

#include "afx/cstring.h"

// True when a login has succeeded on this device before.
bool LoginSucceededBefore();
// The first run's defaults: Save Password, sounds and emoticons on.
void WriteFirstRunDefaults();
// The device's own gateway: what the wizard's TCP choice tests and the
// manual server form shows at start. The built-in host and "25", unless the
// device was prepared for another gateway; never what a manual test saved.
CString StartupGatewayHost();
CString StartupGatewayPort();
