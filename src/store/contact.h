#pragma once

// One record of the contact list: a group header (m_groupName not empty) or
// a contact with its identities on the service's own network and on the
// four IM gateways, each with a presence.

#include "afx/cstring.h"
#include "core/win_types.h"
#include "store/network_codes.h"

// Presence codes. A presence of 0 from the gateway means "offline" in a
// contact row and is stored as PRESENCE_OFFLINE.
inline constexpr int PRESENCE_UNCHANGED = 0;

// Network codes and the other presence codes: net/network_codes.h.

class CContact {
 public:
  CContact() = default;

  // A full record. Each identity that is given gets its presence (0 stored
  // as 99); then the primary network and shown presence are worked out.
  // Presences are in the order MSN, Yahoo!, AIM, Google Talk.
  void Construct(int id, int groupId, const CString& displayName, const CString& mobileNumber, const CString& userName,
                 int presence, const CString& msnId, const CString& yahooId, const CString& aimId,
                 const CString& gtalkId, int msnPresence, int yahooPresence, int aimPresence, int gtalkPresence,
                 const CString& groupName);

  void Copy(const CContact& other) { *this = other; }

  bool IsGroupHeader() const { return !m_groupName.IsEmpty(); }
  bool IsOnline() const { return m_shownPresence != PRESENCE_OFFLINE; }
  // The identity and the presence stored for a network code (empty / 99 for
  // an unknown code).
  CString IdentityOn(int network) const;
  // The name the list shows: the display name, or where the gateway gave
  // none, the identity on the primary network, then the mobile number.
  CString ShownName() const;
  int PresenceOn(int network) const;
  void SetPresenceOn(int network, int presence);
  // Sets m_primaryNetwork and m_shownPresence from the identities.
  void RecomputePrimary();

  int m_id = 0;
  int m_groupId = 0;
  CString m_displayName;
  CString m_mobileNumber;
  CString m_userName;
  BYTE m_presence = PRESENCE_OFFLINE;
  CString m_msnId;
  CString m_yahooId;
  CString m_aimId;
  CString m_gtalkId;
  BYTE m_msnPresence = PRESENCE_OFFLINE;
  BYTE m_yahooPresence = PRESENCE_OFFLINE;
  BYTE m_aimPresence = PRESENCE_OFFLINE;
  BYTE m_gtalkPresence = PRESENCE_OFFLINE;
  CString m_groupName;
  int m_shownPresence = PRESENCE_OFFLINE;
  int m_primaryNetwork = NET_OWN;
};

// The network of the first identity that is set and not offline, in the
// order own network, MSN, Yahoo!, Google Talk, AIM; else the first identity
// that is set; else the own network.
int PrimaryNetworkOf(const CContact& contact);
