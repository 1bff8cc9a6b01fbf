#include "net/login_reply.h"

#include "net/packet.h"
#include "net/packet_types.h"

namespace {

// A number field is well formed when it is absent or exactly its width.
bool WellFormed(const CPacket& packet, short number, DWORD width) {
  const CPacketField* field = packet.FindField(number);
  return !field || field->GetLength() == width;
}

CString Text(const CPacket& packet, short number) {
  const CPacketField* field = packet.FindField(number);
  return field ? field->GetString() : CString();
}

BYTE Byte(const CPacket& packet, short number) {
  const CPacketField* field = packet.FindField(number);
  return field ? field->GetByte() : 0;
}

}  // namespace

std::optional<LoginReply> DecodeLoginReply(const CPacket& packet) {
  if (packet.GetType() != PKT_LOGIN_OK) return std::nullopt;
  for (short number : {2, 4, 6, 7, 8, 17}) {
    if (!WellFormed(packet, number, 1)) return std::nullopt;
  }
  if (!WellFormed(packet, 14, 4)) return std::nullopt;

  LoginReply reply;
  reply.mobileNumber = Text(packet, 1);
  reply.accountActivated = Byte(packet, 2) != 0;
  reply.announcement = Text(packet, 3);
  reply.showAnnouncement = Byte(packet, 4);
  reply.sipServerList = Text(packet, 5);
  reply.msnConfigured = Byte(packet, 6) != 0;
  reply.aimConfigured = Byte(packet, 7) != 0;
  reply.yahooConfigured = Byte(packet, 8) != 0;
  reply.mailUrl = Text(packet, 13);
  const CPacketField* mail = packet.FindField(14);
  reply.newMailCount = mail ? mail->GetInt() : 0;
  reply.gtalkConfigured = Byte(packet, 17) != 0;
  return reply;
}
