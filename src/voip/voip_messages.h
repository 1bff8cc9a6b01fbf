#pragma once

// The message the VoIP engine sends to the call windows. Numbered with the
// program's other private messages (ui/app_messages.h includes this file).

#include "core/message.h"

// Sent by the VoIP engine to the call windows. w: event code; l: argument.
inline constexpr UINT WM_VOIP_EVENT = WM_USER + 202;
