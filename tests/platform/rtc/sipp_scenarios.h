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
std::string Scenario(const std::string& pieces);

}  // namespace rtc_test
