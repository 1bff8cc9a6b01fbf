#pragma once

// The four IM gateways the service bridges to, as the gateway screens know
// them: the name's string id (how the screens name a gateway), the slot of
// its account in the main dialog's IM-account block, its network code, the
// main dialog's flag saying the gateway stores its account, and the texts
// the screens show for it.

#include "app/main_dlg.h"
#include "net/packet_builders.h"

struct ImGateway {
  UINT stringId;
  ImAccountBlock::Slot slot;
  int network;
  int CMainDlg::*configured;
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
