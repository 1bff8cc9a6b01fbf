#pragma once

// The four IM gateways the service bridges to, as the gateway screens know
// them: the name's string id (how the screens name a gateway), the slot of
// its account in the session's IM-account block (which also names its
// stored-account flag), its network code, and the texts the screens show
// for it.

#include "net/packet_builders.h"

struct ImGateway {
  UINT stringId;
  ImAccountBlock::Slot slot;
  int network;
  const char16_t* name;
  const char16_t* signInText;
  const char16_t* signOutText;
  const char16_t* setupTitle;
};

// In the order MSN, Yahoo!, Google Talk, AIM.
inline constexpr int kImGatewayCount = 4;
const ImGateway& ImGatewayAt(int index);
// Null for an id that names no gateway.
const ImGateway* FindImGateway(int stringId);
