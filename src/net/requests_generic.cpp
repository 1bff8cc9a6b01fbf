// The generic request shapes shared by several packet types.

#include "net/packet_builders.h"
#include "net/transport.h"

// The packet type is the caller's choice in all three shapes here, and nothing in them checks that
// the type suits the shape; the caller must pair them correctly.
SendResult CTransport::SendEmptyPacket(HWND window, short type) {
  return QueueRequest(window, BuildEmptyPacket(window, type));
}

SendResult CTransport::SendStringPacket(HWND window, short type, LPCTSTR text) {
  return QueueRequest(window, BuildStringPacket(window, type, text));
}

SendResult CTransport::SendIdPacket(HWND window, short type, int id) {
  return QueueRequest(window, BuildIdPacket(window, type, id));
}
