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
  // One INVITE with the header lines given; the rest is a plain offer. Each
  // is its own transaction, named, since an answer without a CSeq sipp can
  // match to the request (there is none, none that can be read, or a number
  // sipp cannot take) cannot be told apart by its method; and each error
  // answer is acknowledged, or the client would send it again into the
  // steps that follow. `ackCSeq` is the CSeq of the answer.
  struct Case {
    const char* headers;
    const char* contentLength;
    const char* expect;
    const char* ackCSeq;
  };
  const Case cases[] = {
      {"CSeq: 7 INVITE\nMax-Forwards: 70\n", "4000", "400", "7"},            // longer than the datagram
      {"CSeq: 8 INVITE\nMax-Forwards: 0\n", "[len]", "483", "8"},            // no hops left
      {"Max-Forwards: 70\n", "[len]", "400", "0"},                           // no CSeq
      {"CSeq: abc INVITE\nMax-Forwards: 70\n", "[len]", "400", "0"},         // no number
      {"CSeq: 1\nMax-Forwards: 70\n", "[len]", "400", "0"},                  // no method
      {"CSeq: 4294967296 INVITE\nMax-Forwards: 70\n", "[len]", "400", "0"},  // beyond 32 bits
      {"CSeq: 9 INVITE\nMax-Forwards: 70\n", "-5", "400", "9"},
      {"CSeq: 10 INVITE\nMax-Forwards: 70\n", "abc", "400", "10"},
      {"CSeq: 11 INVITE\nMax-Forwards: 70\n", "4294967296", "400", "11"},  // 0 modulo 2^32
  };
  std::string piece;
  int n = 0;
  for (const Case& c : cases) {
    const std::string txn = "bad" + std::to_string(++n);
    piece += "<send start_txn=\"" + txn +
             "\"><![CDATA[\n\nINVITE sip:alice@[remote_ip]:[remote_port] SIP/2.0\n"
             "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
             "From: <sip:far@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]\n"
             "To: <sip:alice@[remote_ip]:[remote_port]>\nCall-ID: [call_id]\n"
             "Contact: <sip:far@[local_ip]:[local_port]>\n" +
             std::string(c.headers) + "Content-Type: application/sdp\nContent-Length: " + c.contentLength +
             "\n\nv=0\no=far 1 1 IN IP4 [media_ip]\ns=-\nc=IN IP4 [media_ip]\nt=0 0\n"
             "m=audio [media_port] RTP/AVP 0\na=rtpmap:0 PCMU/8000\n\n]]></send>\n"
             "<recv response=\"100\" optional=\"true\" response_txn=\"" +
             txn + "\" />\n<recv response=\"" + c.expect + "\" response_txn=\"" + txn + "\" />\n<send ack_txn=\"" +
             txn +
             "\"><![CDATA[\n\nACK sip:alice@[remote_ip]:[remote_port] SIP/2.0\n"
             "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
             "From: <sip:far@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]\n"
             "[last_To:]\nCall-ID: [call_id]\nCSeq: " +
             c.ackCSeq + " ACK\nMax-Forwards: 70\nContent-Length: 0\n\n]]></send>\n";
  }
  return piece;
}

std::string Scenario(const std::string& pieces) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"far end\">\n" + pieces +
         "<label id=\"authfail\" />\n</scenario>\n";
}

}  // namespace rtc_test
