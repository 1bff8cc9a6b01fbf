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
// or a multicast or broadcast address, also behind a lone CR or as an
// IPv4-mapped IPv6 address, or no address at all (488), INVITEs without
// Call-ID, From or To or with a NUL byte in a header (400), another SIP
// version (505),
// and OPTIONS while no call is up (200 with Allow, Accept and Supported).
// The two that sipp cannot send or take itself (a NUL byte; an answer
// without Call-ID) go through a small relay run from the scenario.
std::string RequestsHeldToTheRulesPiece();
// In the call InvitePiece set up: OPTIONS in its dialog (200) and in a
// dialog that does not exist (481), and re-INVITEs whose offers name a
// port beyond 65535 or a multicast address (488).
std::string InCallRequestsPiece();
// In the call InvitePiece set up, descriptions naming `trapPort` that are
// refused: re-INVITEs with the port on a line behind a lone CR, and with a
// line the stack cannot read after it (488 both); then the answer to the
// client's hold, with that unreadable line too; then, once the client's
// ACK is in, an INVITE without Via (dropped, logged) to mark the end.
std::string RefusedInCallDescriptionsPiece(int trapPort);
// A call offered without a description: the answer comes in the ACK, with
// its port at `trapPort` behind a lone CR.
std::string AnswerInTheAckPiece(int trapPort);
// In the call InvitePiece set up: a re-INVITE removing the audio stream
// (port 0, still "sendrecv"), answered 200 and acknowledged; then an
// INVITE without Via (dropped, logged) to mark the end.
std::string RemoveStreamPiece();
// `datagrams` datagrams no SIP stack can read, sent to the client as fast
// as sipp goes, and after them an INVITE without Via (dropped, logged):
// its log line marks the end of the flood.
std::string UnreadableFloodPiece(int datagrams);
std::string Scenario(const std::string& pieces);

}  // namespace rtc_test
