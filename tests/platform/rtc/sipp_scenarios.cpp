#include "sipp_scenarios.h"

#include <string>
#include <utility>
#include <vector>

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
  // The client's address, from its Contact, for the relay (RequestsHeldToTheRulesPiece);
  // and a carriage return, the one ending its request line, as [$cr]: sipp
  // takes every CR out of a scenario's text, but not out of a variable.
  std::string piece =
      "<recv request=\"REGISTER\"><action><ereg regexp=\"@([0-9.]*):([0-9]*)\" search_in=\"hdr\" "
      "header=\"Contact:\" check_it=\"true\" assign_to=\"contact,chost,cport\" />"
      "<ereg regexp=\"SIP/2.0(.)\" search_in=\"msg\" check_it=\"true\" assign_to=\"crline,cr\" /></action></recv>\n"
      "<Reference variables=\"contact,chost,cport,crline,cr\" />\n" +
      Challenge();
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
  // A BYE of the client's sent again before sipp's answer to it arrived
  // (sipp held up on a busy machine) is let pass.
  return "<label id=\"byeagain1\" />\n<recv request=\"BYE\" optional=\"true\" next=\"byeagain1\" />\n"
         "<recv request=\"REGISTER\" />\n" +
         Challenge() +
         "<label id=\"byeagain2\" />\n<recv request=\"BYE\" optional=\"true\" next=\"byeagain2\" />\n"
         "<recv request=\"REGISTER\" />\n" +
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

namespace {

constexpr const char* kOffer =
    "v=0\no=far 1 1 IN IP4 [media_ip]\ns=-\nc=IN IP4 [media_ip]\nt=0 0\nm=audio [media_port] RTP/AVP 0\n"
    "a=rtpmap:0 PCMU/8000\n";

// A request of its own transaction `txn`: the start line's tail after the
// request URI (the version), the header lines between Via and
// Content-Type, and the body (an SDP offer when not empty).
std::string Request(const std::string& txn, const std::string& method, const std::string& version,
                    const std::string& headers, const std::string& body) {
  const std::string start = txn.empty() ? "<send>" : "<send start_txn=\"" + txn + "\">";
  return start + "<![CDATA[\n\n" + method + " sip:alice@[remote_ip]:[remote_port] " + version + "\n" + headers +
         "Contact: <sip:far@[local_ip]:[local_port]>\nMax-Forwards: 70\n" +
         (body.empty() ? std::string() : "Content-Type: application/sdp\n") + "Content-Length: [len]\n\n" + body +
         "\n]]></send>\n";
}

std::string Via() { return "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"; }
std::string From() { return "From: <sip:far@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]\n"; }
std::string To() { return "To: <sip:alice@[remote_ip]:[remote_port]>\n"; }
std::string CallId() { return "Call-ID: [call_id]\n"; }

// The answer `code` to transaction `txn` (a 100 before it allowed) and,
// for an INVITE, its ACK with CSeq `cseq`; `to` is the ACK's To line.
std::string Answered(const std::string& txn, const std::string& code, const std::string& cseq, bool ack = true,
                     const std::string& to = "[last_To:]\n") {
  const std::string match = txn.empty() ? std::string() : " response_txn=\"" + txn + "\"";
  std::string piece =
      "<recv response=\"100\" optional=\"true\"" + match + " />\n<recv response=\"" + code + "\"" + match + " />\n";
  if (ack) {
    piece += "<send ack_txn=\"" + txn + "\"><![CDATA[\n\nACK sip:alice@[remote_ip]:[remote_port] SIP/2.0\n" + Via() +
             From() + to + CallId() + "CSeq: " + cseq + " ACK\nMax-Forwards: 70\nContent-Length: 0\n\n]]></send>\n";
  }
  return piece;
}

// Sends each request of `exchanges` (SIP text with "~" for each line
// break, "^" for a NUL byte, "%" for the relay's own address: sipp reads
// escapes of its own; no quote marks) to the client from a socket of its
// own, one after the other, and hands each answer on to sipp with the
// exchange's line added (an answer without Call-ID sipp would drop
// unread). sipp's own send cannot carry a NUL byte. One process does them
// all: on a busy machine starting one can take seconds.
std::string Relay(const std::vector<std::pair<std::string, std::string>>& exchanges) {
  // (No square brackets in the program: sipp would take them for its
  // keywords.)
  std::string command =
      "<nop><action><exec command=\"python3 -c 'import socket,sys;a=sys.argv;g=a.__getitem__;"
      "h,p,n,lh,lp=g(slice(1,6));"
      "s=socket.socket(2,2);s.bind((lh,0));s.settimeout(10);"
      "v=lh+chr(58)+str(s.getsockname().__getitem__(1));"
      "d=lambda t:t.replace(chr(126),chr(13)+chr(10)).replace(chr(94),chr(0)).replace(chr(37),v).encode();"
      "f=lambda m,x:(s.sendto(d(m),(h,int(p))),s.sendto(s.recv(65535).replace(d(n),d(n)+d(x),1),(lh,int(lp))));"
      "list(map(lambda i:f(g(i),g(i+1)),range(6,len(a),2)))' [$chost] [$cport] '~' [local_ip] [local_port]";
  for (const auto& [request, added] : exchanges) command += " '" + request + "' '" + added + "'";
  return command + "\" /></action></nop>\n";
}

}  // namespace

std::string RequestsHeldToTheRulesPiece() {
  const std::string sdp = kOffer;
  std::string piece;
  // No Via: nothing can be sent back. The OPTIONS after it shows that the
  // client went on; had it answered the INVITE, sipp would fail on the
  // unexpected answer.
  piece += "<send><![CDATA[\n\nINVITE sip:alice@[remote_ip]:[remote_port] SIP/2.0\n" + From() + To() + CallId() +
           "CSeq: 20 INVITE\nContact: <sip:far@[local_ip]:[local_port]>\nMax-Forwards: 70\n"
           "Content-Type: application/sdp\nContent-Length: [len]\n\n" +
           sdp + "\n]]></send>\n";
  piece += "<pause milliseconds=\"200\" />\n";
  struct Offer {
    const char* txn;
    const char* from;
    const char* to;
  };
  const Offer offers[] = {
      {"port", "m=audio [media_port] RTP", "m=audio 99999 RTP"},
      {"multicast", "c=IN IP4 [media_ip]", "c=IN IP4 224.0.1.75"},
      {"multicastttl", "c=IN IP4 [media_ip]", "c=IN IP4 239.1.2.3/127"},
      {"broadcast", "c=IN IP4 [media_ip]", "c=IN IP4 255.255.255.255"},
      {"multicast6", "c=IN IP4 [media_ip]", "c=IN IP6 ff02::1"},
      // Lines behind a lone CR, which ends a line for the stack as LF does.
      {"hiddenport", "m=audio [media_port] RTP", "a=x-hide[$cr]m=audio 99999 RTP"},
      {"hiddenaddress", "c=IN IP4 [media_ip]", "a=x-hide[$cr]c=IN IP4 127.255.255.255"},
      // IPv4-mapped IPv6 addresses: sent to as the IPv4 address they map.
      {"mappedmulticast", "c=IN IP4 [media_ip]", "c=IN IP6 ::ffff:224.0.0.1"},
      {"mappedbroadcast", "c=IN IP4 [media_ip]", "c=IN IP6 ::ffff:255.255.255.255"},
      {"mappedloopback", "c=IN IP4 [media_ip]", "c=IN IP6 ::ffff:127.255.255.255"},
      // No address for the stream at all.
      {"noaddress", "c=IN IP4 [media_ip]\n", ""},
  };
  int cseq = 21;
  for (const Offer& offer : offers) {
    std::string body = sdp;
    body.replace(body.find(offer.from), std::string(offer.from).size(), offer.to);
    const std::string n = std::to_string(cseq++);
    piece +=
        Request(offer.txn, "INVITE", "SIP/2.0", Via() + From() + To() + CallId() + "CSeq: " + n + " INVITE\n", body) +
        Answered(offer.txn, "488", n);
  }
  // Another version: answered without a transaction (the request is not
  // one the client takes), so no ACK follows. Sent outside a transaction
  // of sipp's: sipp then takes the answers to OPTIONS the relay hands it.
  {
    const std::string n = std::to_string(cseq++);
    piece += Request("", "OPTIONS", "SIP/3.0", Via() + From() + To() + CallId() + "CSeq: " + n + " OPTIONS\n", "") +
             Answered("", "505", n, false);
  }
  // No Call-ID, From or To, and a NUL byte in a header: sent by the relay,
  // as OPTIONS (an answer to an INVITE would be sent again until an ACK
  // the client can match, and sipp would take those for the next answers).
  // sipp drops an answer without a Call-ID or a To unread: the relay adds
  // the line the request lacked.
  // (No angle brackets: the text sits in an XML attribute.)
  const std::string relayed =
      "OPTIONS sip:alice@[$chost]:[$cport] SIP/2.0~"
      "Via: SIP/2.0/UDP %;branch=z9hG4bK-relay[call_number]-";
  const std::string from = "From: sip:far@[local_ip]:[local_port];tag=[pid]SIPpTag00[call_number]~";
  const std::string to = "To: sip:alice@[$chost]:[$cport]~";
  const std::string callId = "Call-ID: [call_id]~";
  const std::string tail = "Max-Forwards: 70~Content-Length: 0~~";
  piece += Relay({{relayed + "1~CSeq: 40 OPTIONS~" + from + to + tail, callId},
                  {relayed + "2~CSeq: 41 OPTIONS~" + from + callId + tail, to},
                  {relayed + "4~CSeq: 43 OPTIONS~" + to + callId + tail, from},
                  {relayed + "3~CSeq: 42 OPTIONS~Subject: a^b~" + from + to + callId + tail, "X-Relayed: 1~"}});
  // The first answer waits for the relay to start as well.
  piece += "<recv response=\"400\" timeout=\"40000\" />\n";
  for (int i = 0; i < 3; ++i) piece += "<recv response=\"400\" timeout=\"15000\" />\n";
  // OPTIONS with no call up: what an INVITE would get (200), with the
  // capabilities.
  piece += Request("options", "OPTIONS", "SIP/2.0",
                   Via() + From() + To() + CallId() + "CSeq: " + std::to_string(cseq++) + " OPTIONS\n", "") +
           "<recv response=\"200\" response_txn=\"options\"><action>"
           "<ereg regexp=\"INVITE\" search_in=\"hdr\" header=\"Allow:\" check_it=\"true\" assign_to=\"allow\" />"
           "<ereg regexp=\"application/sdp\" search_in=\"hdr\" header=\"Accept:\" check_it=\"true\" "
           "assign_to=\"accept\" />"
           "<ereg regexp=\"\\nSupported:\" search_in=\"msg\" check_it=\"true\" assign_to=\"supported\" />"
           "</action></recv>\n<Reference variables=\"allow,accept,supported\" />\n";
  return piece;
}

std::string InCallRequestsPiece() {
  // OPTIONS inside the call's dialog: a re-INVITE there would be taken
  // (200); inside a dialog that does not exist, 481.
  std::string piece = Request("indialog", "OPTIONS", "SIP/2.0",
                              Via() + From() + "To: [$ourside]\n" + CallId() + "CSeq: 5 OPTIONS\n", "") +
                      Answered("indialog", "200", "5", false) +
                      Request("nodialog", "OPTIONS", "SIP/2.0",
                              Via() + From() + "To: <sip:alice@[remote_ip]:[remote_port]>;tag=nosuchdialog\n" +
                                  CallId() + "CSeq: 6 OPTIONS\n",
                              "") +
                      Answered("nodialog", "481", "6", false);
  struct Offer {
    const char* txn;
    const char* from;
    const char* to;
    const char* cseq;
  };
  const Offer offers[] = {
      {"report", "m=audio [media_port] RTP", "m=audio 99999 RTP", "7"},
      {"remulticast", "c=IN IP4 [media_ip]", "c=IN IP4 224.0.1.75", "8"},
  };
  for (const Offer& offer : offers) {
    std::string body = kOffer;
    body.replace(body.find(offer.from), std::string(offer.from).size(), offer.to);
    piece += Request(offer.txn, "INVITE", "SIP/2.0",
                     Via() + From() + "To: [$ourside]\n" + CallId() + "CSeq: " + offer.cseq + " INVITE\n", body) +
             Answered(offer.txn, "488", offer.cseq, true, "To: [$ourside]\n");
  }
  return piece;
}

namespace {

// A description naming `media` as the far end's audio line.
std::string Description(const std::string& media, const std::string& after = "") {
  return "v=0\no=far 1 2 IN IP4 [media_ip]\ns=-\nc=IN IP4 [media_ip]\nt=0 0\n" + media + "\na=rtpmap:0 PCMU/8000\n" +
         after;
}

// Its audio at `port`, on a line the stack reads behind a lone CR (the
// port written 65536 higher: the stack keeps its low 16 bits).
std::string HiddenPortDescription(int port) {
  return Description("a=x-hide[$cr]m=audio " + std::to_string(port + 65536) + " RTP/AVP 0");
}

// An INVITE without Via: dropped by the client with a log line. Sent after
// an exchange, it tells a test that the client has had all of it. (sipp
// sends it again while it waits for what comes next: a test looks for at
// least one line.)
std::string Marker(int cseq) {
  return "<send><![CDATA[\n\nINVITE sip:alice@[remote_ip]:[remote_port] SIP/2.0\n" + From() + To() + CallId() +
         "CSeq: " + std::to_string(cseq) + " INVITE\nMax-Forwards: 70\nContent-Length: 0\n\n]]></send>\n";
}

// Its audio at `port`, and then a line the stack cannot read.
std::string UnreadableDescription(int port) {
  return Description("m=audio " + std::to_string(port) + " RTP/AVP 0", "this line has no type\n");
}

}  // namespace

std::string RefusedInCallDescriptionsPiece(int trapPort) {
  std::string piece;
  const std::pair<const char*, std::string> offers[] = {
      {"hidden", HiddenPortDescription(trapPort)},
      {"unreadable", UnreadableDescription(trapPort)},
  };
  int cseq = 5;
  for (const auto& [txn, body] : offers) {
    const std::string n = std::to_string(cseq++);
    piece += Request(txn, "INVITE", "SIP/2.0",
                     Via() + From() + "To: [$ourside]\n" + CallId() + "CSeq: " + n + " INVITE\n", body) +
             Answered(txn, "488", n, true, "To: [$ourside]\n");
  }
  // The answer to the client's hold.
  piece +=
      "<recv request=\"INVITE\" />\n<send><![CDATA[\n\nSIP/2.0 200 OK\n[last_Via:]\n[last_From:]\n[last_To:]\n"
      "[last_Call-ID:]\n[last_CSeq:]\nContact: <sip:far@[local_ip]:[local_port]>\n"
      "Content-Type: application/sdp\nContent-Length: [len]\n\n" +
      UnreadableDescription(trapPort) + "\n]]></send>\n<recv request=\"ACK\" />\n" + Marker(60);
  return piece;
}

std::string AnswerInTheAckPiece(int trapPort) {
  return R"(<send><![CDATA[

INVITE sip:alice@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:far@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
To: <sip:alice@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 1 INVITE
Contact: <sip:far@[local_ip]:[local_port]>
Max-Forwards: 70
Content-Length: 0

]]></send>
<recv response="100" optional="true" />
<recv response="180" optional="true" />
<recv response="200" rrs="true" />
<send><![CDATA[

ACK sip:alice@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:far@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
[last_To:]
Call-ID: [call_id]
CSeq: 1 ACK
Max-Forwards: 70
Content-Type: application/sdp
Content-Length: [len]

)" + HiddenPortDescription(trapPort) +
         "\n]]></send>\n";
}

std::string RemoveStreamPiece() {
  const std::string body = Description("m=audio 0 RTP/AVP 0", "a=sendrecv\n");
  return Request("remove", "INVITE", "SIP/2.0", Via() + From() + "To: [$ourside]\n" + CallId() + "CSeq: 5 INVITE\n",
                 body) +
         Answered("remove", "200", "5", true, "To: [$ourside]\n") + Marker(61);
}

std::string UnreadableFloodPiece(int datagrams) {
  // sipp's own loop: no helper process to start, which on a busy machine
  // can take longer than the steps around it wait.
  return "<nop><action><assign assign_to=\"sent\" value=\"0\" /></action></nop>\n"
         "<label id=\"flood\" />\n<send><![CDATA[\n\nthis is no SIP message\n\n]]></send>\n"
         "<nop><action><add assign_to=\"sent\" value=\"1\" /><test assign_to=\"more\" variable=\"sent\" "
         "compare=\"less_than\" value=\"" +
         std::to_string(datagrams) + "\" /></action></nop>\n<nop test=\"more\" next=\"flood\" />\n" +
         // Then, from the same socket, the marker, after the flood.
         Marker(51);
}

std::string Scenario(const std::string& pieces) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"far end\">\n" + pieces +
         "<label id=\"authfail\" />\n</scenario>\n";
}

}  // namespace rtc_test
