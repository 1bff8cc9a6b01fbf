#pragma once

// Reading what the gateway sends about chat rooms: a room row of a rooms
// page, the page count that ends a page, and the participant list of a room
// or group chat. Everything is bounded and checked here, before a screen
// shows it: a row or count that does not read as the protocol says is
// refused, and a participant list never yields more names, or longer
// names, than the limits below.

#include <optional>
#include <vector>

#include "afx/cstring.h"

class CPacket;

struct RoomRow {
  CString name;       // shown as text, as sent
  CString occupancy;  // "(users/capacity)"
};

namespace room_replies {

// Longest room or user name taken; a longer one is no name the service
// gives, and is refused rather than cut (cut, it would name someone else).
inline constexpr int kMaxName = 64;
// Most rows one rooms page shows, and most names one participant list shows.
inline constexpr std::size_t kMaxRows = 200;
inline constexpr std::size_t kMaxNames = 500;

// A PKT_ROOM row: field 1 the name, fields 4 and 3 the users and the
// capacity (4-byte numbers, neither negative). Nullopt when the row is
// not one.
std::optional<RoomRow> ReadRoomRow(const CPacket& row);

// A PKT_ROOM_PAGES count: field 1, exactly one byte. Nullopt otherwise.
std::optional<int> ReadPageCount(const CPacket& reply);

// Field 2 of PKT_ROOM_USERS and PKT_GROUP_CHAT_USERS: names each followed
// by ';'. An empty name (a ';' at the start or two in a row) ends the
// list; text after the last ';' is not a name. Names longer than kMaxName
// are left out; at most kMaxNames names.
std::vector<CString> SplitParticipants(const CString& field);

}  // namespace room_replies
