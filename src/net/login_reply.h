#pragma once

// The gateway's login reply (PKT_LOGIN_OK) decoded into what the session
// keeps of it. A pure function of the packet: the login screen applies the
// result, nothing here touches a window or a setting.
//
// Fields (absent ones read as 0 or an empty text, so a gateway may leave
// out what it has nothing for):
//   1 text own mobile number        2 byte account activated (non-zero)
//   3 text announcement             4 byte show the announcement (1 = show)
//   5 text SIP server list          6 byte MSN account stored
//   7 byte AIM account stored       8 byte Yahoo! account stored
//   13 text mail page address       14 int unread mail count
//   17 byte Google Talk account stored
// Fields 11 and 12 carry text the client does not use.

#include "afx/cstring.h"
#include "core/win_types.h"
#include "net/decoded.h"

class CPacket;

struct LoginReply {
  CString mobileNumber;
  bool accountActivated = false;
  CString announcement;
  BYTE showAnnouncement = 0;  // as sent: only 1 shows it
  CString sipServerList;
  bool msnConfigured = false;
  bool aimConfigured = false;
  bool yahooConfigured = false;
  bool gtalkConfigured = false;
  CString mailUrl;
  int newMailCount = 0;

  bool operator==(const LoginReply&) const = default;
};

// The decoded reply, or the refusal when the packet is not a login reply or
// is malformed: a number field present with a length other than its width
// (a cut or padded value would be read as a wrong number).
Decoded<LoginReply> DecodeLoginReply(const CPacket& packet);
