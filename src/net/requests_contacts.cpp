// Contact, group, presence and block-list requests.

#include "net/packet_builders.h"
#include "net/transport.h"

// The four network names run AIM, MSN, Yahoo, GTalk here, but MSN, Yahoo, AIM, GTalk in
// SendUpdateContact. All are LPCTSTR, so arguments copied from one call to the other compile and
// put names under the wrong network.
SendResult CTransport::SendAddContact(HWND window, LPCTSTR displayName, LPCTSTR mobileNumber, LPCTSTR ownUser,
                                      LPCTSTR aimUser, LPCTSTR msnUser, LPCTSTR yahooUser, LPCTSTR gtalkUser,
                                      int groupId, int shareFlag) {
  return QueueRequest(window, BuildAddContact(window, displayName, mobileNumber, ownUser, aimUser, msnUser, yahooUser,
                                              gtalkUser, groupId, shareFlag));
}

// Ends with the contact's id and then the group's, where SendAddContact ends with the group's id
// and a share flag. Both pairs are plain integers, so the compiler can't tell a mix-up.
SendResult CTransport::SendUpdateContact(HWND window, LPCTSTR displayName, LPCTSTR mobileNumber, LPCTSTR ownUser,
                                         LPCTSTR msnUser, LPCTSTR yahooUser, LPCTSTR aimUser, LPCTSTR gtalkUser,
                                         int contactId, int groupId) {
  return QueueRequest(window, BuildUpdateContact(window, displayName, mobileNumber, ownUser, msnUser, yahooUser,
                                                 aimUser, gtalkUser, contactId, groupId));
}

SendResult CTransport::SendAddGroup(HWND window, LPCTSTR name) {
  return QueueRequest(window, BuildAddGroup(window, name));
}

SendResult CTransport::SendRenameGroup(HWND window, LPCTSTR name, int groupId) {
  return QueueRequest(window, BuildRenameGroup(window, name, groupId));
}

// The contact comes first and the group second, the same order as the last two arguments of
// SendUpdateContact.
SendResult CTransport::SendMoveContact(HWND window, int contactId, int groupId) {
  return QueueRequest(window, BuildMoveContact(window, contactId, groupId));
}

// Three integers in a row: the two flags come before the group id, whereas SendAddContact puts its
// group id before the share flag.
SendResult CTransport::SendAllowContactRequest(HWND window, LPCTSTR requester, int addBack, int shareFlag,
                                               int groupId) {
  return QueueRequest(window, BuildAllowContactRequest(window, requester, addBack, shareFlag, groupId));
}

SendResult CTransport::SendGetBlockList(HWND window) { return QueueRequest(window, BuildGetBlockList(window)); }

// One request serves both directions: blockFlag carries the choice, and it is passed on as given,
// without a range check here.
SendResult CTransport::SendBlockUser(HWND window, LPCTSTR userName, int blockFlag) {
  return QueueRequest(window, BuildBlockUser(window, userName, blockFlag));
}

SendResult CTransport::SendSetPresence(HWND window, int presence) {
  return QueueRequest(window, BuildSetPresence(window, presence));
}
