#include "sipp_scenarios.h"

namespace rtc_test {
namespace {

// A reply to the last request; `inDialog` keeps the To tag the request
// already carries, else the reply adds its own.
std::string Reply(const std::string& status, const std::string& extra, bool withSdp = false,
                  const std::string& direction = "sendrecv", bool inDialog = false) {
  const std::string to = inDialog ? "[last_To:]" : "[last_To:];tag=[pid]SIPpTag01[call_number]";
  std::string text = "<send><![CDATA[\n\nSIP/2.0 " + status + "\n[last_Via:]\n[last_From:]\n" + to +
                     "\n[last_Call-ID:]\n"
                     "[last_CSeq:]\nContact: <sip:far@[local_ip]:[local_port]>\n" +
                     extra;
  if (withSdp) {
    text +=
        "Content-Type: application/sdp\nContent-Length: [len]\n\nv=0\no=far 1 2 IN IP4 [media_ip]\ns=-\n"
        "c=IN IP4 [media_ip]\nt=0 0\nm=audio [media_port] RTP/AVP 0\na=rtpmap:0 PCMU/8000\na=" +
        direction + "\n";
  } else {
    text += "Content-Length: 0\n";
  }
  return text + "\n]]></send>\n";
}

std::string Challenge() {
  return Reply("401 Unauthorized", "WWW-Authenticate: Digest realm=\"zintu.test\", nonce=\"5d1e0a7b\"\n");
}

}  // namespace

std::string RegisterPiece(bool acceptDigest) {
  std::string piece = "<recv request=\"REGISTER\" />\n" + Challenge();
  piece += "<recv request=\"REGISTER\"><action><verifyauth assign_to=\"authok\" username=\"" + std::string(kSippUser) +
           "\" password=\"" + std::string(kSippPassword) + "\" /></action></recv>\n";
  if (acceptDigest) {
    piece += "<nop test=\"authok\" next=\"authgood\" />\n" + Reply("403 Forbidden", "") +
             "<nop next=\"authfail\" />\n<label id=\"authgood\" />\n" + Reply("200 OK", "Expires: 600\n");
  } else {
    piece += Reply("403 Forbidden", "");
  }
  return piece;
}

std::string InvitePiece() {
  return R"(<send><![CDATA[

INVITE sip:alice@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:far@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
To: <sip:alice@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 1 INVITE
Contact: <sip:far@[local_ip]:[local_port]>
Max-Forwards: 70
Content-Type: application/sdp
Content-Length: [len]

v=0
o=far 1 1 IN IP4 [media_ip]
s=-
c=IN IP4 [media_ip]
t=0 0
m=audio [media_port] RTP/AVP 0
a=rtpmap:0 PCMU/8000

]]></send>
<recv response="100" optional="true" />
<recv response="180" optional="true" />
<recv response="200" rrs="true">
  <action><ereg regexp=".*" search_in="hdr" header="To:" check_it="true" assign_to="ourside" /></action>
</recv>
<Reference variables="ourside" />
<send><![CDATA[

ACK sip:alice@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:far@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
[last_To:]
Call-ID: [call_id]
CSeq: 1 ACK
Max-Forwards: 70
Content-Length: 0

]]></send>
)";
}

std::string HoldUnholdPiece() {
  return "<recv request=\"INVITE\"><action><ereg regexp=\"a=sendonly\" search_in=\"body\" check_it=\"true\" "
         "assign_to=\"held\" /></action></recv>\n" +
         Reply("200 OK", "", true, "recvonly", true) + "<recv request=\"ACK\" />\n" +
         "<recv request=\"INVITE\"><action><ereg regexp=\"a=sendrecv\" search_in=\"body\" check_it=\"true\" "
         "assign_to=\"resumed\" /></action></recv>\n" +
         Reply("200 OK", "", true, "sendrecv", true) + "<recv request=\"ACK\" />\n" +
         "<Reference variables=\"held,resumed\" />\n";
}

// The pause gives the test time to see the audio flow again after a
// resume, on a machine busy with other tests too.
std::string FarEndByePiece() {
  return R"(<pause milliseconds="5000" />
<send><![CDATA[

BYE sip:alice@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:far@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
To: [$ourside]
Call-ID: [call_id]
CSeq: 2 BYE
Max-Forwards: 70
Content-Length: 0

]]></send>
<recv response="200" />
)";
}

std::string OurByePiece() { return "<recv request=\"BYE\" />\n" + Reply("200 OK", "", false, "", true); }

std::string UnregisterPiece() {
  return "<recv request=\"REGISTER\" />\n" + Challenge() + "<recv request=\"REGISTER\" />\n" +
         Reply("200 OK", "Expires: 0\n");
}

std::string MalformedInvitesPiece() {
  // One INVITE with the header lines given; the rest is a plain offer.
  auto invite = [](const std::string& headers, const std::string& contentLength, const std::string& expect) {
    // Without a CSeq sipp cannot tell the answer's transaction by its
    // method: it is named instead.
    const bool named = headers.find("CSeq:") == std::string::npos;
    return std::string(named ? "<send start_txn=\"bad\">" : "<send>") +
           "<![CDATA[\n\nINVITE sip:alice@[remote_ip]:[remote_port] SIP/2.0\n"
           "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
           "From: <sip:far@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]\n"
           "To: <sip:alice@[remote_ip]:[remote_port]>\nCall-ID: [call_id]\n"
           "Contact: <sip:far@[local_ip]:[local_port]>\n" +
           headers + "Content-Type: application/sdp\nContent-Length: " + contentLength +
           "\n\nv=0\no=far 1 1 IN IP4 [media_ip]\ns=-\nc=IN IP4 [media_ip]\nt=0 0\n"
           "m=audio [media_port] RTP/AVP 0\na=rtpmap:0 PCMU/8000\n\n]]></send>\n"
           "<recv response=\"100\" optional=\"true\" />\n<recv response=\"" +
           expect + "\"" + (named ? " response_txn=\"bad\"" : "") + " />\n" +
           (named ? "<send ack_txn=\"bad\"><![CDATA[\n\nACK sip:alice@[remote_ip]:[remote_port] SIP/2.0\n"
                    "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
                    "From: <sip:far@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]\n"
                    "[last_To:]\nCall-ID: [call_id]\nCSeq: 0 ACK\nMax-Forwards: 70\nContent-Length: 0\n\n]]></send>\n"
                  : "");
  };
  return invite("CSeq: 7 INVITE\nMax-Forwards: 70\n", "4000", "400") +
         invite("CSeq: 8 INVITE\nMax-Forwards: 0\n", "[len]", "483") + invite("Max-Forwards: 70\n", "[len]", "400");
}

std::string Scenario(const std::string& pieces) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"far end\">\n" + pieces +
         "<label id=\"authfail\" />\n</scenario>\n";
}

}  // namespace rtc_test
