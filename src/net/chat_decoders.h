#pragma once

// The chat packets the gateway sends, each decoded into its record: chat
// messages, group chat openings, the rows and page count of the room list,
// participant lists and emoticon pictures. Pure functions of the packet.

#include <cstdint>
#include <vector>

#include "afx/cstring.h"
#include "net/decoded.h"

class CPacket;

// One chat message (fields of PKT_MESSAGE in brackets), as it arrives and
// as the chat views and the contact list screen exchange it.
struct ChatMessageRecord {
  int channel = 0;       // [1] MSG_CHANNEL_*
  CString sender;        // [2] author's user name
  int chatKind = 0;      // [3] CHAT_KIND_*
  CString peer;          // [4] the other user, the group chat id or the room name
  int groupId = -1;      // [5] -1: not sent
  int messageKind = 0;   // [6] ChatMessageKind
  CString text;          // [8]
  int infoFlag = 0;      // [9] 1: an informational message of a private chat
  CString emoticonKeys;  // [11] emoticon codes in the text, space separated

  bool operator==(const ChatMessageRecord&) const = default;
};

// PKT_GROUP_CHAT_OPENED: 1 text the group chat id (not empty), 2 text the
// peer of the private chat it grew from (may be empty).
struct GroupChatOpenedRecord {
  CString groupChatId;
  CString peer;
  bool operator==(const GroupChatOpenedRecord&) const = default;
};

// A row of the room list.
struct RoomRow {
  CString name;       // shown as text, as sent
  CString occupancy;  // "(users/capacity)"
  bool operator==(const RoomRow&) const = default;
};

// PKT_EMOTICON: 1 the main code, 2 the alias codes, 3 the name, 4 the GIF.
struct EmoticonReply {
  CString mainCode;
  CString aliasCodes;
  CString name;
  std::vector<std::uint8_t> gif;
  bool operator==(const EmoticonReply&) const = default;
};

namespace decoders {

// Longest room name taken; a longer one is no name the service gives, and
// is refused rather than cut (cut, it would name another room).
inline constexpr int kMaxRoomName = 64;

}  // namespace decoders

// PKT_MESSAGE as received: absent fields read as empty or 0 (the group id
// as -1); a number field at another width than its own is refused.
Decoded<ChatMessageRecord> DecodeMessage(const CPacket& packet);
Decoded<GroupChatOpenedRecord> DecodeGroupChatOpened(const CPacket& packet);
// PKT_ROOM: 1 the name (1 to kMaxRoomName characters), 4 and 3 the users
// and the capacity (4-byte numbers, neither negative).
Decoded<RoomRow> DecodeRoomRow(const CPacket& packet);
// PKT_ROOM_PAGES: field 1, exactly one byte.
Decoded<int> DecodeRoomPages(const CPacket& packet);
// PKT_ROOM_USERS, PKT_GROUP_CHAT_USERS and PKT_BLOCK_LIST: field 2, the
// names each followed by ';', as one text (room_replies splits it).
Decoded<CString> DecodeNameList(const CPacket& packet);
Decoded<EmoticonReply> DecodeEmoticon(const CPacket& packet);
