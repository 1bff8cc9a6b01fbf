// Messages, chat-room and group-chat requests.

#include "net/packet_builders.h"
#include "net/transport.h"

// Text and bytes travel side by side, and both are handed to the builder unchecked. The byteCount
// must describe the block at bytes, since the pointer alone carries no length.
SendResult CTransport::SendDirectMessage(HWND window, int channel, LPCTSTR sender, LPCTSTR recipient, int groupId,
                                         LPCTSTR text, const BYTE* bytes, int byteCount, int messageKind) {
  return QueueRequest(
      window, BuildDirectMessage(window, channel, sender, recipient, groupId, text, bytes, byteCount, messageKind));
}

// The argument order differs from SendDirectMessage: there is no group id, and chatKind sits
// between the text and the bytes. Check each position when turning one call into the other.
SendResult CTransport::SendGroupMessage(HWND window, int channel, LPCTSTR sender, LPCTSTR groupOrRoom, LPCTSTR text,
                                        int chatKind, const BYTE* bytes, int byteCount, int messageKind) {
  return QueueRequest(
      window, BuildGroupMessage(window, channel, sender, groupOrRoom, text, chatKind, bytes, byteCount, messageKind));
}

SendResult CTransport::SendGetRooms(HWND window, LPCTSTR searchText, int page, LPCTSTR third) {
  return QueueRequest(window, BuildGetRooms(window, searchText, page, third));
}

SendResult CTransport::SendKickUser(HWND window, LPCTSTR userName, LPCTSTR room) {
  return QueueRequest(window, BuildKickUser(window, userName, room));
}

// Three strings of the same type in a row, so a swapped peer and invitee would compile unnoticed.
SendResult CTransport::SendGroupChatInvite(HWND window, LPCTSTR peer, LPCTSTR invitee, LPCTSTR groupChatId) {
  return QueueRequest(window, BuildGroupChatInvite(window, peer, invitee, groupChatId));
}
