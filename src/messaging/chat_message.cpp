/*
 * Picks the fixed colour of a segment from its kind alone.
 */
#include "messaging/chat_message.h"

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
    // Message text (8) and emoticons (7) come here, as does any unknown kind: black.
    default:
      return RGB(0, 0, 0);
  }
}
