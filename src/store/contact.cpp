/*
 * Holds a contact's identities on five networks with a presence for each, and derives from them
 * the primary network and the presence shown. Construct fills the fields and then derives both;
 * SetPresenceOn changes one presence and derives nothing, so RecomputePrimary has to follow once
 * the updates are in. ShownName relies on the stored primary network, so it too can lag until
 * then.
 */
#include "store/contact.h"

namespace {

// The order in which identities compete to be the primary one.
constexpr int kPrimaryOrder[] = {NET_OWN, NET_MSN, NET_YAHOO, NET_GTALK, NET_AIM};

// PRESENCE_UNCHANGED has no earlier value to keep when a contact is being built, so it is stored
// as offline.
BYTE StoredPresence(int given) { return static_cast<BYTE>(given == PRESENCE_UNCHANGED ? PRESENCE_OFFLINE : given); }

}  // namespace

void CContact::Construct(int id, int groupId, const CString& displayName, const CString& mobileNumber,
                         const CString& userName, int presence, const CString& msnId, const CString& yahooId,
                         const CString& aimId, const CString& gtalkId, int msnPresence, int yahooPresence,
                         int aimPresence, int gtalkPresence, const CString& groupName) {
  *this = CContact();
  m_id = id;
  m_groupId = groupId;
  m_displayName = displayName;
  m_mobileNumber = mobileNumber;
  m_userName = userName;
  m_msnId = msnId;
  m_yahooId = yahooId;
  m_aimId = aimId;
  m_gtalkId = gtalkId;
  m_groupName = groupName;
  // A presence is taken only along with its identity; without one the field keeps the default of a
  // fresh CContact, whatever presence was passed.
  if (!userName.IsEmpty()) m_presence = StoredPresence(presence);
  if (!msnId.IsEmpty()) m_msnPresence = StoredPresence(msnPresence);
  if (!yahooId.IsEmpty()) m_yahooPresence = StoredPresence(yahooPresence);
  if (!aimId.IsEmpty()) m_aimPresence = StoredPresence(aimPresence);
  if (!gtalkId.IsEmpty()) m_gtalkPresence = StoredPresence(gtalkPresence);
  // One rule for the primary network everywhere: after 0 became 99, "not
  // offline" picks the same identity as "given presence not 0", and a 99
  // sent by the gateway no longer makes an offline identity primary over an
  // online one.
  RecomputePrimary();
}

CString CContact::IdentityOn(int network) const {
  switch (network) {
    case NET_OWN:
      return m_userName;
    case NET_MSN:
      return m_msnId;
    case NET_AIM:
      return m_aimId;
    case NET_YAHOO:
      return m_yahooId;
    case NET_GTALK:
      return m_gtalkId;
    default:
      return CString();
  }
}

// Falls back from display name to primary identity, then to the first identity present, then to
// the mobile number, which may itself be empty. Right after RecomputePrimary an empty primary
// identity means there is none at all; the loop helps when the stored primary network no longer
// matches the identities.
CString CContact::ShownName() const {
  if (!m_displayName.IsEmpty()) return m_displayName;
  const CString primary = IdentityOn(m_primaryNetwork);
  if (!primary.IsEmpty()) return primary;
  for (int network : {NET_OWN, NET_MSN, NET_YAHOO, NET_GTALK, NET_AIM}) {
    if (!IdentityOn(network).IsEmpty()) return IdentityOn(network);
  }
  return m_mobileNumber;
}

int CContact::PresenceOn(int network) const {
  switch (network) {
    case NET_OWN:
      return m_presence;
    case NET_MSN:
      return m_msnPresence;
    case NET_AIM:
      return m_aimPresence;
    case NET_YAHOO:
      return m_yahooPresence;
    case NET_GTALK:
      return m_gtalkPresence;
    default:
      return PRESENCE_OFFLINE;
  }
}

// Unlike Construct, this stores the value as given, narrowed to a byte, with no translation of
// PRESENCE_UNCHANGED. An unknown network is ignored.
void CContact::SetPresenceOn(int network, int presence) {
  BYTE value = static_cast<BYTE>(presence);
  switch (network) {
    case NET_OWN:
      m_presence = value;
      break;
    case NET_MSN:
      m_msnPresence = value;
      break;
    case NET_AIM:
      m_aimPresence = value;
      break;
    case NET_YAHOO:
      m_yahooPresence = value;
      break;
    case NET_GTALK:
      m_gtalkPresence = value;
      break;
    default:
      break;
  }
}

// The network must be chosen first, since the shown presence is read from it.
void CContact::RecomputePrimary() {
  m_primaryNetwork = PrimaryNetworkOf(*this);
  m_shownPresence = PresenceOn(m_primaryNetwork);
}

// The first pass wants an identity that is not offline, the second takes any identity. With an
// offline own name and an online Yahoo one the result is NET_YAHOO; with both offline it is
// NET_OWN, which comes earlier in the order. A contact with no identity also gives NET_OWN, so
// that result does not prove a user name exists.
int PrimaryNetworkOf(const CContact& contact) {
  for (int network : kPrimaryOrder) {
    if (!contact.IdentityOn(network).IsEmpty() && contact.PresenceOn(network) != PRESENCE_OFFLINE) return network;
  }
  for (int network : kPrimaryOrder) {
    if (!contact.IdentityOn(network).IsEmpty()) return network;
  }
  return NET_OWN;
}
