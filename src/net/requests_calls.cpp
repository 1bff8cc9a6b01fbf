// Call-back, VoIP and invitation requests.

#include "net/packet_builders.h"
#include "net/transport.h"

// A true result means only that the request was queued. The gateway's answer comes later, to the
// window given here, as with the other requests in this file.
SendResult CTransport::SendCallBack(HWND window, LPCTSTR origin, LPCTSTR destination, int stage) {
  return QueueRequest(window, BuildCallBack(window, origin, destination, stage));
}

// The callee comes after field1 here, while SendVoipReady takes its caller straight after the
// window. The integers convert silently into one another, so a swapped pair still compiles.
SendResult CTransport::SendVoipCall(HWND window, int field1, LPCTSTR callee, int serverId, LPCTSTR serverAddress,
                                    int request, int field6) {
  return QueueRequest(window, BuildVoipCall(window, field1, callee, serverId, serverAddress, request, field6));
}

SendResult CTransport::SendVoipReady(HWND window, LPCTSTR caller, int serverId, LPCTSTR serverAddress, int field4,
                                     int field5) {
  return QueueRequest(window, BuildVoipReady(window, caller, serverId, serverAddress, field4, field5));
}

SendResult CTransport::SendInviteFriend(HWND window, LPCTSTR mobileNumber, LPCTSTR ownName) {
  return QueueRequest(window, BuildInviteFriend(window, mobileNumber, ownName));
}
