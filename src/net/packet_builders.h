#pragma once

// Pure builders for every request the client sends: each makes the packet,
// owned by the requesting window, with its fields exactly as the gateway
// expects them, and touches nothing else. The CTransport members of the
// same names (transport_requests.inc) queue what these build; tests and
// the test gateway use them directly, without sockets.
//
// Conventions shared by all of them:
// - A text argument is "given" when it is not null; an id is given when it
//   is not -1. Fields marked "when given" are left out otherwise.
// - A required argument that is missing makes the builder return null and
//   nothing is sent.
// - Text goes on the wire as UTF-8 without terminator.

#include <cstdint>
#include <memory>

#include "afx/cstring.h"
#include "core/win_types.h"

class CPacket;

// One IM gateway account as the main dialog keeps it between the account
// screens and PKT_SET_IM_ACCOUNTS.
struct ImAccount {
  CString userName;
  CString password;
  BYTE enabled = 0;  // takes part in the next PKT_SET_IM_ACCOUNTS
};

// The main dialog's IM-account block. The accounts are held in the order
// MSN, Yahoo!, Google Talk, AIM; on the wire they go MSN, Yahoo!, AIM,
// Google Talk.
struct ImAccountBlock {
  enum Slot { MSN = 0, YAHOO = 1, GTALK = 2, AIM = 3, COUNT = 4 };
  CString text;  // field 12
  ImAccount accounts[COUNT];
  int number = 0;  // field 6
};

using PacketPtr = std::unique_ptr<CPacket>;

// ---- Generic shapes -----------------------------------------------------------
// A packet without fields (PKT_PING, PKT_LOGOUT, PKT_GET_CONTACT_LIST, PKT_GET_IM_ACCOUNTS).
PacketPtr BuildEmptyPacket(HWND window, std::int16_t type);
// Field 1 = text (required).
PacketPtr BuildStringPacket(HWND window, std::int16_t type, LPCTSTR text);
// Field 1 = int id.
PacketPtr BuildIdPacket(HWND window, std::int16_t type, int id);
// PKT_IM_SIGN_IN: bytes 1 network, 2 second, 3 show-offline.
// PKT_IM_SIGN_OUT: byte 1 network only. Any other type: null.
PacketPtr BuildImSignInOut(HWND window, std::int16_t type, int network, int second, int showOffline);

// ---- Session, account ----------------------------------------------------------
// PKT_LOGIN. `oemInfo` is the device's OEM information text. The password is
// required but never written: the transport keeps it for the challenge answer.
PacketPtr BuildLogin(HWND window, LPCTSTR userName, LPCTSTR password, int presence, int wifiFlag, int field11,
                     int screenWidth, int screenHeight, int field14, LPCTSTR oemInfo);
// PKT_LOGIN_RESPONSE: int 1 = the challenge answer.
PacketPtr BuildLoginResponse(HWND window, std::int32_t answer);
PacketPtr BuildRegister(HWND window, LPCTSTR userName, LPCTSTR password, LPCTSTR mobileNumber);
PacketPtr BuildForgotDetails(HWND window, LPCTSTR mobileNumber);
PacketPtr BuildImAccounts(HWND window, const ImAccountBlock* block);

// ---- Contacts, groups, requests, blocking -----------------------------------------
PacketPtr BuildAddContact(HWND window, LPCTSTR displayName, LPCTSTR mobileNumber, LPCTSTR ownUser, LPCTSTR aimUser,
                          LPCTSTR msnUser, LPCTSTR yahooUser, LPCTSTR gtalkUser, int groupId, int shareFlag);
PacketPtr BuildUpdateContact(HWND window, LPCTSTR displayName, LPCTSTR mobileNumber, LPCTSTR ownUser, LPCTSTR msnUser,
                             LPCTSTR yahooUser, LPCTSTR aimUser, LPCTSTR gtalkUser, int contactId, int groupId);
PacketPtr BuildAddGroup(HWND window, LPCTSTR name);
PacketPtr BuildRenameGroup(HWND window, LPCTSTR name, int groupId);
PacketPtr BuildMoveContact(HWND window, int contactId, int groupId);
PacketPtr BuildAllowContactRequest(HWND window, LPCTSTR requester, int addBack, int shareFlag, int groupId);
PacketPtr BuildGetBlockList(HWND window);
PacketPtr BuildBlockUser(HWND window, LPCTSTR userName, int blockFlag);

// ---- Pages, help -------------------------------------------------------------------
PacketPtr BuildGetPageUrl(HWND window, int pageKind, LPCTSTR userName);
PacketPtr BuildHelpRequest(HWND window, int topic);
// Local requests. `type` must be PKT_FETCH_PAGE: the transport's replacement
// rule for waiting page requests keys on it.
PacketPtr BuildPageFetch(HWND window, std::int16_t type, LPCTSTR address, LPCTSTR formData);
PacketPtr BuildImageFetch(HWND window, LPCTSTR address);

// ---- Presence, messages, photos ---------------------------------------------------------
PacketPtr BuildSetPresence(HWND window, int presence);
// Field 8 carries `bytes` (count bytes, unchanged) when bytes is not null,
// else `text`. A negative count is refused.
PacketPtr BuildDirectMessage(HWND window, int channel, LPCTSTR sender, LPCTSTR recipient, int groupId, LPCTSTR text,
                             const BYTE* bytes, int byteCount, int messageKind);
PacketPtr BuildGroupMessage(HWND window, int channel, LPCTSTR sender, LPCTSTR groupOrRoom, LPCTSTR text, int chatKind,
                            const BYTE* bytes, int byteCount, int messageKind);
PacketPtr BuildUploadPhoto(HWND window, int field1, const BYTE* bytes, int byteCount, int field4);

// ---- Chat rooms, group chats --------------------------------------------------------------
PacketPtr BuildGetRooms(HWND window, LPCTSTR searchText, int page, LPCTSTR third);
PacketPtr BuildKickUser(HWND window, LPCTSTR userName, LPCTSTR room);
// PKT_INVITE_TO_GROUP_CHAT when a group chat id is given, else PKT_START_GROUP_CHAT.
PacketPtr BuildGroupChatInvite(HWND window, LPCTSTR peer, LPCTSTR invitee, LPCTSTR groupChatId);

// ---- Calls, invitations ----------------------------------------------------------------------
PacketPtr BuildCallBack(HWND window, LPCTSTR origin, LPCTSTR destination, int stage);
// `request` is field 5: VOIP_CALL_FIRST_REQUEST or VOIP_CALL_CONFIRMED.
PacketPtr BuildVoipCall(HWND window, int field1, LPCTSTR callee, int serverId, LPCTSTR serverAddress, int request,
                        int field6);
PacketPtr BuildVoipReady(HWND window, LPCTSTR caller, int serverId, LPCTSTR serverAddress, int field4, int field5);
PacketPtr BuildInviteFriend(HWND window, LPCTSTR mobileNumber, LPCTSTR ownName);
