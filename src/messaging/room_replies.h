#pragma once

// The bounds of what the room list and the participant lists show, and the
// participant list of a room or group chat split into names. (The room rows
// and the page count are decoded in net/chat_decoders.h.) A participant
// list never yields more names, or longer names, than the limits below.

#include <vector>

#include "afx/cstring.h"
#include "net/chat_decoders.h"

namespace room_replies {

// Longest user name taken from a participant list; a longer one is no name
// the service gives, and is left out rather than cut (cut, it would name
// someone else). Room names keep to the same bound (DecodeRoomRow).
inline constexpr int kMaxName = decoders::kMaxRoomName;
// Most rows one rooms page shows, and most names one participant list shows.
inline constexpr std::size_t kMaxRows = 200;
inline constexpr std::size_t kMaxNames = 500;

// Field 2 of PKT_ROOM_USERS and PKT_GROUP_CHAT_USERS: names each followed
// by ';'. An empty name (a ';' at the start or two in a row) ends the
// list; text after the last ';' is not a name. Names longer than kMaxName
// are left out; at most kMaxNames names.
std::vector<CString> SplitParticipants(const CString& field);

}  // namespace room_replies
