// libFuzzer target: the login reply decoder on whatever packet arbitrary
// bytes parse into. A reply is either refused or decoded; a decoded one
// holds only what its fields said.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "net/login_reply.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "received_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CPacket packet;
  if (!ParseReceivedPacket(data, size, &packet)) return 0;
  // Whatever type was on the wire, read it as a login reply too.
  for (short type : {packet.GetType(), PKT_LOGIN_OK}) {
    packet.SetType(type);
    const Decoded<LoginReply> reply = DecodeLoginReply(packet);
    if (!reply) continue;
    if (type != PKT_LOGIN_OK) std::abort();
    if (!packet.FindField(14) && reply->newMailCount != 0) std::abort();
    if (!packet.FindField(1) && !reply->mobileNumber.IsEmpty()) std::abort();
  }
  return 0;
}
