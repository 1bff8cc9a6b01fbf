#pragma once

// Network and presence codes, shared by the packet catalogue and the
// contact store (one definition, so both headers can be included together).

// Network codes (PKT_IM_SIGN_IN field 1, PKT_IM_STATUS field 1, ...).
inline constexpr int NET_OWN = 1;
inline constexpr int NET_MSN = 2;
inline constexpr int NET_AIM = 3;
inline constexpr int NET_YAHOO = 4;
inline constexpr int NET_GTALK = 6;

// Presence codes.
inline constexpr int PRESENCE_ONLINE = 1;
inline constexpr int PRESENCE_ROAMING = 2;
inline constexpr int PRESENCE_BUSY = 3;
inline constexpr int PRESENCE_AWAY = 4;
inline constexpr int PRESENCE_OFFLINE = 99;
