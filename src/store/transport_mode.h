#pragma once

// How requests reach the gateway; also the stored "Connect Type" setting.
// One definition, shared by the transport and the settings store.
enum TransportMode { TRANSPORT_HTTP = 0, TRANSPORT_TCP = 1 };
