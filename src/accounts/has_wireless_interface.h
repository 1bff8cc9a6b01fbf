#pragma once

// Whether the device has a wireless interface, asked once per login: the
// answer goes to the gateway with PKT_LOGIN and into the main dialog's
// m_wifiPresent (incoming VoIP calls need it). One line of the debug log
// records what the driver said. 1 with at least one interface, else 0.
int HasWirelessInterface();
