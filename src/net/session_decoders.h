#pragma once

// The session packets the gateway sends, each decoded into its record: the
// texts of the general replies, server alerts, IM gateway status, the
// gateway's menu entries, the emoticon lists, incoming VoIP call offers and
// the IM account details. Pure functions of the packet.

#include "afx/cstring.h"
#include "net/decoded.h"

class CPacket;

// PKT_ERROR field 2: the text the user is shown. Empty when absent, or when
// the packet is no PKT_ERROR.
CString ErrorText(const CPacket& packet);
// Field 1 of PKT_OK and PKT_HELP_TEXT: a text or an address. Empty when
// absent, or when the packet is neither.
CString ReplyText(const CPacket& packet);

// PKT_ALERT: 1 short level (1 information, 2 warning, 3 error), 2 text.
struct AlertRecord {
  int level = 0;
  CString text;
  bool operator==(const AlertRecord&) const = default;
};

// PKT_IM_STATUS: 1 byte network code, 2 byte status (2: the gateway's
// session ended), 3 text the reason.
struct ImStatusRecord {
  int network = 0;
  int status = 0;
  CString reason;
  bool operator==(const ImStatusRecord&) const = default;
};

// PKT_MENU_ENTRY: a menu entry the gateway defines (1 int category, 2 int
// place in its menu, 3 text, 4 the page it opens); the contact and chat
// menus show them.
struct ServerMenuEntry {
  int category = 0;
  int positionKey = 0;
  CString text;
  CString address;
  bool operator==(const ServerMenuEntry&) const = default;
};

// PKT_EMOTICON_LIST: 1 the hot-key list, 2 the alternate hot-key list.
struct EmoticonListRecord {
  CString hotKeys;
  CString alternateHotKeys;
  bool operator==(const EmoticonListRecord&) const = default;
};

// PKT_VOIP_INCOMING: an incoming call offer (1 text caller, 2 text a detail
// of the caller, 3 int SIP server id, 4 text SIP server address, 5 short
// the call kind).
struct IncomingVoipCall {
  CString caller;
  CString callerDetail;
  int sipServerId = 0;
  CString sipServerAddress;
  int callKind = 0;
  bool operator==(const IncomingVoipCall&) const = default;
};

// PKT_IM_ACCOUNTS: 6 int, 12 text, and the user names of the four IM
// gateway accounts: MSN 15, Yahoo! 18, AIM 21, Google Talk 24.
struct ImAccountsRecord {
  int number = 0;
  CString text;
  CString msnUser;
  CString yahooUser;
  CString aimUser;
  CString gtalkUser;
  bool operator==(const ImAccountsRecord&) const = default;
};

Decoded<AlertRecord> DecodeAlert(const CPacket& packet);
Decoded<ImStatusRecord> DecodeImStatus(const CPacket& packet);
Decoded<ServerMenuEntry> DecodeMenuEntry(const CPacket& packet);
Decoded<EmoticonListRecord> DecodeEmoticonList(const CPacket& packet);
// The caller must be named, without control characters.
Decoded<IncomingVoipCall> DecodeVoipOffer(const CPacket& packet);
Decoded<ImAccountsRecord> DecodeImAccounts(const CPacket& packet);
