/*
 * Turns a login packet into a plain struct in two stages: the type and the widths of the number
 * fields are checked first, and values are read only after that.
 */
#include "net/login_reply.h"

#include "net/field_readers.h"
#include "net/packet.h"
#include "net/packet_types.h"

using namespace fields;

Decoded<LoginReply> DecodeLoginReply(const CPacket& packet) {
  if (packet.GetType() != PKT_LOGIN_OK) return DecodeRefusal::kWrongType;
  // Without this check a wrong width would pass unnoticed: the packet's GetInt reads 3 bytes as 0
  // and takes the first 4 of 6.
  if (const auto refused = CheckFields(packet, {IfPresent(2, 1), IfPresent(4, 1), IfPresent(6, 1), IfPresent(7, 1),
                                                IfPresent(8, 1), IfPresent(17, 1), IfPresent(14, 4)})) {
    return *refused;
  }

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
  reply.newMailCount = Int(packet, 14);
  reply.gtalkConfigured = Byte(packet, 17) != 0;
  return reply;
}
