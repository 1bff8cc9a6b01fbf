#pragma once

// The packet types of the gateway protocol and the small code tables their
// fields carry. Shared by the client and the test gateway, so it holds
// numbers only: no behaviour, no platform types beyond plain integers.
//
// Direction in the comments: c>g client to gateway, g>c gateway to client.

#include <cstdint>

#include "store/network_codes.h"

// ---- Replies and control -------------------------------------------------
inline constexpr std::int16_t PKT_ERROR = 0;       // g>c 2 text
inline constexpr std::int16_t PKT_OK = 1;          // g>c 1 text (optional)
inline constexpr std::int16_t PKT_PING = 2;        // c>g none
inline constexpr std::int16_t PKT_PING_REPLY = 3;  // g>c none
inline constexpr std::int16_t PKT_ALERT = 5;       // g>c 1 short level, 2 text
inline constexpr std::int16_t PKT_HELP_TEXT = 6;   // g>c 1 text
inline constexpr std::int16_t PKT_GET_HELP = 7;    // c>g 1 int topic

// ---- Account ---------------------------------------------------------------
inline constexpr std::int16_t PKT_REGISTER = 100;  // c>g

// ---- Session and login -----------------------------------------------------
inline constexpr std::int16_t PKT_LOGIN = 200;             // c>g
inline constexpr std::int16_t PKT_LOGIN_CHALLENGE = 201;   // g>c
inline constexpr std::int16_t PKT_LOGIN_RESPONSE = 202;    // c>g
inline constexpr std::int16_t PKT_LOGIN_OK = 203;          // g>c
inline constexpr std::int16_t PKT_AUTH_CODE = 204;         // c>g
inline constexpr std::int16_t PKT_RESEND_AUTH_CODE = 205;  // c>g
inline constexpr std::int16_t PKT_IM_SIGN_IN = 206;        // c>g
inline constexpr std::int16_t PKT_IM_STATUS = 207;         // g>c
inline constexpr std::int16_t PKT_LOGOUT = 300;            // c>g
inline constexpr std::int16_t PKT_SESSION_ENDED = 301;     // g>c
inline constexpr std::int16_t PKT_IM_SIGN_OUT = 302;       // c>g

// ---- Contact list, contacts and groups -------------------------------------
inline constexpr std::int16_t PKT_GET_CONTACT_LIST = 400;        // c>g
inline constexpr std::int16_t PKT_GROUP = 401;                   // g>c
inline constexpr std::int16_t PKT_CONTACT = 402;                 // g>c
inline constexpr std::int16_t PKT_CONTACT_LIST_END = 403;        // g>c
inline constexpr std::int16_t PKT_PRESENCE = 404;                // g>c
inline constexpr std::int16_t PKT_ADD_CONTACT = 405;             // c>g
inline constexpr std::int16_t PKT_DELETE_CONTACT = 406;          // c>g
inline constexpr std::int16_t PKT_UPDATE_CONTACT = 407;          // c>g
inline constexpr std::int16_t PKT_ADD_GROUP = 408;               // c>g
inline constexpr std::int16_t PKT_DELETE_GROUP = 409;            // c>g
inline constexpr std::int16_t PKT_RENAME_GROUP = 410;            // c>g
inline constexpr std::int16_t PKT_MOVE_CONTACT = 411;            // c>g
inline constexpr std::int16_t PKT_CONTACT_REQUEST = 412;         // g>c
inline constexpr std::int16_t PKT_ALLOW_CONTACT_REQUEST = 413;   // c>g
inline constexpr std::int16_t PKT_REJECT_CONTACT_REQUEST = 414;  // c>g
inline constexpr std::int16_t PKT_GET_BLOCK_LIST = 415;          // c>g
inline constexpr std::int16_t PKT_BLOCK_LIST = 416;              // g>c
inline constexpr std::int16_t PKT_BLOCK_USER = 417;              // c>g

// ---- Messages, files, mail, photos -----------------------------------------
inline constexpr std::int16_t PKT_MESSAGE = 500;        // both
inline constexpr std::int16_t PKT_FILE_RECEIVED = 502;  // g>c
inline constexpr std::int16_t PKT_MAIL_COUNT = 503;     // g>c
inline constexpr std::int16_t PKT_UPLOAD_PHOTO = 504;   // c>g
inline constexpr std::int16_t PKT_SET_PRESENCE = 600;   // c>g

// ---- Chat rooms ---------------------------------------------------------------
inline constexpr std::int16_t PKT_GET_ROOMS = 700;       // c>g
inline constexpr std::int16_t PKT_ROOM = 701;            // g>c
inline constexpr std::int16_t PKT_ROOM_PAGES = 702;      // g>c
inline constexpr std::int16_t PKT_JOIN_ROOM = 703;       // c>g
inline constexpr std::int16_t PKT_LEAVE_ROOM = 704;      // c>g
inline constexpr std::int16_t PKT_CREATE_ROOM = 705;     // c>g
inline constexpr std::int16_t PKT_KICK_USER = 706;       // c>g
inline constexpr std::int16_t PKT_GET_ROOM_USERS = 707;  // c>g
inline constexpr std::int16_t PKT_ROOM_USERS = 708;      // g>c

// ---- Group chats --------------------------------------------------------------
inline constexpr std::int16_t PKT_GROUP_CHAT_OPENED = 750;     // g>c
inline constexpr std::int16_t PKT_START_GROUP_CHAT = 751;      // c>g
inline constexpr std::int16_t PKT_INVITE_TO_GROUP_CHAT = 752;  // c>g
inline constexpr std::int16_t PKT_LEAVE_GROUP_CHAT = 753;      // c>g
inline constexpr std::int16_t PKT_GET_GROUP_CHAT_USERS = 754;  // c>g
inline constexpr std::int16_t PKT_GROUP_CHAT_USERS = 755;      // g>c

// ---- Calls and invitations ----------------------------------------------------
inline constexpr std::int16_t PKT_CALL_BACK = 800;      // c>g
inline constexpr std::int16_t PKT_VOIP_CALL = 801;      // c>g
inline constexpr std::int16_t PKT_VOIP_INCOMING = 802;  // g>c
inline constexpr std::int16_t PKT_VOIP_READY = 803;     // c>g
inline constexpr std::int16_t PKT_INVITE_FRIEND = 900;  // c>g

// ---- Account details, IM accounts, pages, menus, emoticons --------------------
inline constexpr std::int16_t PKT_FORGOT_DETAILS = 904;   // c>g
inline constexpr std::int16_t PKT_GET_IM_ACCOUNTS = 905;  // c>g
inline constexpr std::int16_t PKT_IM_ACCOUNTS = 906;      // g>c
inline constexpr std::int16_t PKT_SET_IM_ACCOUNTS = 907;  // c>g
inline constexpr std::int16_t PKT_GET_PAGE_URL = 910;     // c>g
inline constexpr std::int16_t PKT_MENU_ENTRY = 911;       // g>c
inline constexpr std::int16_t PKT_GET_EMOTICON = 913;     // c>g
inline constexpr std::int16_t PKT_EMOTICON = 914;         // g>c
inline constexpr std::int16_t PKT_EMOTICON_LIST = 916;    // g>c

// ---- Local request types: queued like packets, served by the send thread,
// never written to the gateway.
inline constexpr std::int16_t PKT_FETCH_PAGE = 998;
inline constexpr std::int16_t PKT_FETCH_IMAGE = 999;
inline constexpr std::int16_t PKT_HTTP_POLL = 4095;  // the in-flight packet's type for an HTTP poll

// ---- Network codes (PKT_IM_SIGN_IN field 1, PKT_IM_STATUS field 1, ...) --------
// A contact's identity on network n is field 10 + 2n, its presence 11 + 2n.

constexpr std::int16_t IdentityFieldOf(int network) { return static_cast<std::int16_t>(10 + 2 * network); }
constexpr std::int16_t PresenceFieldOf(int network) { return static_cast<std::int16_t>(11 + 2 * network); }

// ---- Presence codes ---------------------------------------------------------------
// (PRESENCE_ONLINE ... PRESENCE_OFFLINE: net/network_codes.h)

// ---- PKT_MESSAGE codes --------------------------------------------------------------
// Field 1: the channel a message travels on.
inline constexpr int MSG_CHANNEL_OWN = 1;
inline constexpr int MSG_CHANNEL_SMS = 2;
inline constexpr int MSG_CHANNEL_MSN = 4;
inline constexpr int MSG_CHANNEL_AIM = 5;
inline constexpr int MSG_CHANNEL_YAHOO = 6;
inline constexpr int MSG_CHANNEL_GTALK = 8;
inline constexpr int MSG_CHANNEL_EMAIL = 9;
// Field 3: the kind of chat.
inline constexpr int CHAT_KIND_PRIVATE = 1;
inline constexpr int CHAT_KIND_GROUP = 2;
inline constexpr int CHAT_KIND_ROOM = 3;

// ---- PKT_GET_HELP topics ------------------------------------------------------------
inline constexpr int HELP_TOPIC_ROOM_SEARCH = 1;
inline constexpr int HELP_TOPIC_ROOM_CREATE = 2;
inline constexpr int HELP_TOPIC_CALL_BACK = 4;
inline constexpr int HELP_TOPIC_REGISTRATION = 5;
inline constexpr int HELP_TOPIC_VOIP_CALL = 37;

// ---- PKT_GET_PAGE_URL page kinds ------------------------------------------------------
inline constexpr int PAGE_KIND_MY_SCRAPBOOK = 1;
inline constexpr int PAGE_KIND_USER_PROFILE = 2;
inline constexpr int PAGE_KIND_MY_PROFILE = 3;
inline constexpr int PAGE_KIND_MY_ACCOUNT = 4;
inline constexpr int PAGE_KIND_COMMUNITY = 5;
inline constexpr int PAGE_KIND_SCRAPBOOK_LIST = 6;

// ---- PKT_BLOCK_USER field 2 -------------------------------------------------------------
inline constexpr int BLOCK_USER_UNBLOCK = 1;
inline constexpr int BLOCK_USER_BLOCK = 2;

// ---- PKT_CALL_BACK field 4 ---------------------------------------------------------------
inline constexpr int CALL_BACK_PLACE = 0;      // place the call-back
inline constexpr int CALL_BACK_ASK_TERMS = 1;  // ask for the confirmation text first

// ---- PKT_VOIP_CALL field 5 ----------------------------------------------------------------
// The first request of a call asks for the terms (answered by PKT_OK with a
// text to confirm); the confirmed one has the gateway place the call.
inline constexpr int VOIP_CALL_FIRST_REQUEST = 1;
inline constexpr int VOIP_CALL_CONFIRMED = 0;
