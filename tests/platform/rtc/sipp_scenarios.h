#pragma once

// The far end's scenarios for sipp, built from pieces: a registrar that
// challenges (and checks the digest), a caller that sends an INVITE with a
// G.711 offer to the registered contact, the hold and unhold re-INVITEs it
// expects, and the end of the call from either side.

#include <string>

namespace rtc_test {

inline constexpr const char* kSippUser = "alice";
inline constexpr const char* kSippPassword = "s3cret";

// Each piece is a run of sipp scenario steps.
std::string RegisterPiece(bool acceptDigest);
std::string InvitePiece();
std::string HoldUnholdPiece();
std::string FarEndByePiece();
std::string OurByePiece();
std::string UnregisterPiece();
// INVITEs that break RFC 3261 (no CSeq or one that cannot be read, a
// CSeq or Content-Length that is not a 32-bit number, a Content-Length
// beyond the datagram, Max-Forwards 0), each expecting its error answer.
std::string MalformedInvitesPiece();
// Requests RFC 3261 has answered otherwise than a call: an INVITE without
// Via (dropped: nothing is sent back), offers naming a port beyond 65535
// or a multicast or broadcast address (488), INVITEs without Call-ID, From
// or To or with a NUL byte in a header (400), another SIP version (505),
// and OPTIONS while no call is up (200 with Allow, Accept and Supported).
// The two that sipp cannot send or take itself (a NUL byte; an answer
// without Call-ID) go through a small relay run from the scenario.
std::string RequestsHeldToTheRulesPiece();
// In the call InvitePiece set up: OPTIONS (486, busy) and re-INVITEs whose
// offers name a port beyond 65535 or a multicast address (488).
std::string InCallRequestsPiece();
std::string Scenario(const std::string& pieces);

}  // namespace rtc_test
