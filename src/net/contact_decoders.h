#pragma once

// The contact list packets the gateway sends, each decoded into its record:
// group rows, contact rows, presence changes, contact requests and received
// files. Pure functions of the packet; nothing here touches a window, the
// store or a queue.
//
// What is refused is only what could not be kept safely: a name with a
// control character, a text longer than the client keeps, an empty key
// (a group without a name, a request without a requester) and ids no record
// can hold. Anything else the gateway confirmed is taken as it is sent: a
// long display name, an identity with a blank or a ';'.

#include "afx/cstring.h"
#include "core/win_types.h"
#include "net/decoded.h"
#include "store/contact.h"

class CPacket;
class CContactStore;

namespace decoders {

// Longest name (display name, identity, group name, mobile number, requester)
// taken from the gateway: what a 260-character buffer holds with its
// terminator. Longer ones are refused, not cut (cut, they would name someone
// else).
inline constexpr int kMaxReceivedName = 259;
// Longest page address taken from the gateway.
inline constexpr int kMaxReceivedAddress = 2048;

}  // namespace decoders

// PKT_GROUP: 1 int group id (0 or more), 2 text group name (not empty).
struct GroupRecord {
  int groupId = 0;
  CString name;

  // The group's header for the contact store.
  CContact ToHeader() const;
  bool operator==(const GroupRecord&) const = default;
};

// PKT_CONTACT: 1 int contact id (above 0), 2 int group id (0 or more),
// 3 display name, 8 mobile number, then for each network its identity and
// presence byte: own 12/13, MSN 14/15, AIM 16/17, Yahoo! 18/19, Google Talk
// 22/23. Absent texts are empty, absent presences 0 (offline).
struct ContactRecord {
  int id = 0;
  int groupId = 0;
  CString displayName;
  CString mobileNumber;
  CString userName;
  BYTE presence = 0;
  CString msnId;
  BYTE msnPresence = 0;
  CString aimId;
  BYTE aimPresence = 0;
  CString yahooId;
  BYTE yahooPresence = 0;
  CString gtalkId;
  BYTE gtalkPresence = 0;

  // The contact for the store (no group name).
  CContact ToContact() const;
  // An update of a contact the store holds: its name and identities.
  void UpdateIdentitiesIn(CContactStore& store) const;
  bool operator==(const ContactRecord&) const = default;
};

// PKT_PRESENCE: 1 int contact id (above 0); one byte per network in field
// 1 + its network code: own 2, MSN 3, AIM 4, Yahoo! 5, Google Talk 7.
// 0 means unchanged.
struct PresenceRecord {
  int contactId = 0;
  BYTE own = 0;
  BYTE msn = 0;
  BYTE aim = 0;
  BYTE yahoo = 0;
  BYTE gtalk = 0;

  // CContactStore::UpdatePresence with this record: true when the shown
  // presence changed.
  bool ApplyTo(CContactStore& store) const;
  bool operator==(const PresenceRecord&) const = default;
};

// PKT_CONTACT_REQUEST: 1 text requester (not empty), 2 text profile address.
struct ContactRequestRecord {
  CString requester;
  CString profileUrl;
  bool operator==(const ContactRequestRecord&) const = default;
};

// PKT_FILE_RECEIVED: 4 text the prompt, 5 text the file's page address.
struct FileReceivedRecord {
  CString prompt;
  CString address;
  bool operator==(const FileReceivedRecord&) const = default;
};

Decoded<GroupRecord> DecodeGroup(const CPacket& packet);
Decoded<ContactRecord> DecodeContact(const CPacket& packet);
Decoded<PresenceRecord> DecodePresence(const CPacket& packet);
Decoded<ContactRequestRecord> DecodeContactRequest(const CPacket& packet);
Decoded<FileReceivedRecord> DecodeFileReceived(const CPacket& packet);
