#include "messaging/chat_message.h"

#include "net/packet.h"

ChatMessageRecord ChatMessageFromPacket(const CPacket& packet) {
  ChatMessageRecord record;
  record.channel = packet.GetField(1).GetByte();
  record.sender = packet.GetField(2).GetString();
  record.chatKind = packet.GetField(3).GetByte();
  record.peer = packet.GetField(4).GetString();
  record.groupId = packet.FindField(5) ? packet.GetField(5).GetInt() : -1;
  record.messageKind = packet.GetField(6).GetShort();
  record.text = packet.GetField(8).GetString();
  record.infoFlag = packet.GetField(9).GetByte();
  record.emoticonKeys = packet.GetField(11).GetString();
  return record;
}

COLORREF ChatSegmentColor(int kind) {
  switch (kind) {
    case CHAT_SEGMENT_ERROR_HEADER:
    case CHAT_SEGMENT_STATUS_INFO:
    case CHAT_SEGMENT_INCOMING_INFO:
    case CHAT_SEGMENT_NOTICE_HEADER:
      return RGB(255, 0, 0);
    case CHAT_SEGMENT_OWN_HEADER:
      return RGB(0, 128, 0);
    case CHAT_SEGMENT_PEER_HEADER:
      return RGB(64, 64, 255);
    case CHAT_SEGMENT_OWN_LINE_TEXT:
      return RGB(147, 73, 0);
    default:
      return RGB(0, 0, 0);
  }
}
