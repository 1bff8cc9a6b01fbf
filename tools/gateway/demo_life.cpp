/*
 * Sends what has come due in the signed-in demo session each time the caller's loop calls Tick.
 * The first tick of a session only sets the timers; later ticks send the generated presence stream
 * first, then, unless quiet, the scripted presence changes and three one-time packets. Times are
 * measured from that first tick, so events are only as punctual as the calls.
 */
#include "demo_life.h"

#include <string>
#include <vector>

#include "catalogue.h"
#include "demo_data.h"
#include "store/network_codes.h"
#include "tcp_gateway.h"

namespace gateway::demo {
namespace {

// Presence rows of field 1 (contact id) and the network's field (2 own,
// 3 MSN, 4 AIM, 5 Yahoo!, 7 Google Talk), in turn.
struct Change {
  int contact;
  short field;
  int presence;
};
// Ten rows, one every 90 seconds, repeat after 15 minutes. m_step survives a reconnect, so a new
// session carries on where the last one stopped.
const Change kChanges[] = {
    {101, 2, PRESENCE_AWAY},   {109, 3, PRESENCE_ONLINE}, {104, 7, PRESENCE_BUSY}, {105, 4, PRESENCE_OFFLINE},
    {101, 2, PRESENCE_ONLINE}, {103, 5, PRESENCE_ONLINE}, {109, 3, PRESENCE_AWAY}, {105, 4, PRESENCE_ONLINE},
    {104, 7, PRESENCE_ONLINE}, {103, 5, PRESENCE_BUSY},
};

// False when the packet cannot be built or the gateway does not send it. The one-time events keep
// this result as their flag, so a failed one is tried again on the next tick.
bool Send(TcpGateway& gw, const char* name, const std::vector<FieldValue>& fields) {
  std::optional<CPacket> packet = BuildPacket(name, fields, 0, nullptr);
  return packet && gw.SendUnsolicited(*packet);
}

}  // namespace

void DemoLife::Tick(TcpGateway& gw, bool demoSignedIn, const std::string& pageBase,
                    std::chrono::steady_clock::time_point now) {
  // A changed Connections() value also ends the old session, so a client that reconnected between
  // two ticks does not inherit its timers and flags.
  if (!gw.Connected() || !demoSignedIn || gw.Connections() != m_connection) {
    m_started = false;
    m_connection = gw.Connections();
    if (!gw.Connected() || !demoSignedIn) return;
  }
  if (!m_started) {
    // A new session: give the client time to take its list in.
    m_started = true;
    m_start = now;
    m_nextPresence = now + kPresenceEvery;
    m_requestSent = m_fileSent = m_groupChatSent = false;
    m_streamSent = 0;
    return;
  }
  if (m_streamPerSecond > 0 && m_generated > 0 && now - m_start >= kStreamAfter) {
    // Own-network contacts (every fourth generated one) in turn, through
    // online, away, busy and offline.
    static const int kCycle[] = {PRESENCE_ONLINE, PRESENCE_AWAY, PRESENCE_BUSY, PRESENCE_OFFLINE};
    const auto streaming = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_start - kStreamAfter);
    // A running total since the stream began, so a late tick catches up: at 50 per second, 1500 ms
    // give 75, and with 60 already sent this tick sends 15.
    const long long due = streaming.count() * m_streamPerSecond / 1000;
    // Rounds up: 10 generated contacts give 3, the ids 100000, 100004 and 100008. It is at least 1
    // here, which keeps the divisions below valid.
    const int ownContacts = (m_generated + 3) / 4;
    for (; m_streamSent < due; ++m_streamSent) {
      const int contact = 100000 + 4 * static_cast<int>(m_streamSent % ownContacts);
      // The presence moves on after a full pass over the contacts: with 3 of them, sends 0 to 2
      // are online and 3 to 5 away.
      const int presence = kCycle[(m_streamSent / ownContacts) % 4];
      Send(gw, "PKT_PRESENCE", {FieldValue(1, contact), FieldValue(2, presence)});
    }
  }
  if (m_quiet) return;
  if (now >= m_nextPresence) {
    const Change& c = kChanges[m_step++ % (sizeof kChanges / sizeof kChanges[0])];
    Send(gw, "PKT_PRESENCE", {FieldValue(1, c.contact), FieldValue(c.field, c.presence)});
    // Counted from now, so turns missed during a pause are dropped, unlike in the stream above.
    m_nextPresence = now + kPresenceEvery;
  }
  const auto since = now - m_start;
  if (!m_groupChatSent && since >= std::chrono::seconds(15)) {
    m_groupChatSent = Send(gw, "PKT_MESSAGE",
                           {FieldValue(1, 1), FieldValue(2, "alice"), FieldValue(3, 2), FieldValue(4, "9001"),
                            FieldValue(5, 9001), FieldValue(6, 1), FieldValue(8, "Lunch at noon, everyone?")});
  }
  if (!m_requestSent && since >= std::chrono::seconds(25)) {
    m_requestSent = Send(gw, "PKT_CONTACT_REQUEST",
                         {FieldValue(1, "ivan"), FieldValue(2, pageBase + "community/user.html?name=ivan")});
  }
  if (!m_fileSent && since >= std::chrono::seconds(40)) {
    m_fileSent = Send(gw, "PKT_FILE_RECEIVED",
                      {FieldValue(4, "Alice sent you a file: beach.jpg"),
                       FieldValue(5, pageBase + "community/file.html?name=beach.jpg")});
  }
}

}  // namespace gateway::demo
