#pragma once

// Why the transport gave up a connection: the WPARAM of the WM_GATEWAY_LOST
// it posts, and the text it writes to the debug log. Screens react to the
// loss the same way whatever the reason.

#include "core/win_types.h"

enum class GatewayLostReason : WPARAM {
  kUnknown = 0,
  kClosedByGateway = 1,  // the gateway closed the connection
  kTimedOut = 2,         // no final reply in time
  kRefused = 3,          // no connection could be made (no data connection, no such host, refused)
  kMalformed = 4,        // a reply that failed its checks
  kTooLarge = 5,         // a packet larger than any buffer of ours
  kReadFailed = 6,       // the connection broke while reading
  kExchangeFailed = 7,   // an HTTP exchange failed
  kQueueFull = 8,        // a received packet found no room in the incoming queue in time
  kStreamBroken = 9,     // an HTTP reply did not go on with the packet the last one cut
};

// The reason as the debug log words it.
inline const char* GatewayLostText(GatewayLostReason why) {
  switch (why) {
    case GatewayLostReason::kClosedByGateway:
      return "closed by the gateway";
    case GatewayLostReason::kTimedOut:
      return "no reply in time";
    case GatewayLostReason::kRefused:
      return "could not connect";
    case GatewayLostReason::kMalformed:
      return "malformed reply";
    case GatewayLostReason::kTooLarge:
      return "packet too large";
    case GatewayLostReason::kReadFailed:
      return "read failed";
    case GatewayLostReason::kExchangeFailed:
      return "HTTP exchange failed";
    case GatewayLostReason::kQueueFull:
      return "received packets not taken in time";
    case GatewayLostReason::kStreamBroken:
      return "reply stream broken";
    case GatewayLostReason::kUnknown:
      break;
  }
  return "unknown";
}
