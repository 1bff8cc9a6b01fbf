/*
 * Supplies the request table that the builder tests and the gateway tests both loop over. A row
 * pairs a callable that makes one packet with the packet type and the fields that must come out,
 * their data spelled as wire bytes. The small helpers do that byte work without the packet
 * classes, so a mistake in those classes can't hide in the expected values. No packet is built
 * while the table is made: that happens when a test calls the row's callable and then compares the
 * result with the row's fields by position.
 */
#include "builder_rows.h"

#include <string>

#include "net/packet_types.h"

namespace catalogue_test {

// The value only has to be recognizable: the builders receive it and the tests compare it with
// GetWindow(). The extern declaration in the header gives it external linkage; without that, a
// namespace-scope const would be private to this file and the tests would not link.
HWND const kWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234));

namespace {

Expected Byte(short n, std::uint8_t v) { return {n, FIELD_BYTE, {v}}; }
// Two bytes, high byte first: Short(3, 305) is 0x0131 and expects 01 31; Short(6, -1) expects FF
// FF.
Expected Short(short n, std::int16_t v) {
  // The detour through unsigned keeps the bit pattern of a negative value and makes the shift
  // bring in zeros instead of copies of the sign bit.
  auto u = static_cast<std::uint16_t>(v);
  return {n, FIELD_SHORT, {static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)}};
}
// Four bytes, high byte first. Int(1, 0x01020304) expects 01 02 03 04, so a swapped order shows at
// once; Int(1, -2) expects FF FF FF FE; Int(2, 65536) expects 00 01 00 00, which a builder that
// cut the value to 16 bits would miss.
Expected Int(short n, std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  return {n,
          FIELD_INT,
          {static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 8),
           static_cast<std::uint8_t>(u)}};
}
// `utf8` is the text's expected UTF-8 form, spelled in bytes.
Expected Text(short n, const char* utf8) {
  // This constructor stops at the first zero byte and needs a non-null pointer, so data with zeros
  // in it has to go through Raw(). An empty text still gives a field, one with no data, which is
  // not the same as leaving the field out.
  std::string s(utf8);
  return {n, FIELD_BYTES, Bytes(s.begin(), s.end())};
}
// Text and raw data share the kind FIELD_BYTES. The length comes from the vector, so zero bytes
// survive, as in the photo that starts 00 FF D8.
Expected Raw(short n, Bytes data) { return {n, FIELD_BYTES, std::move(data)}; }

// Covers the three states of an account: enabled with a user, enabled without one, and not
// enabled. The row "set IM accounts" expects ten fields from it: 6 and 12 for the block itself, 15
// to 17 for MSN, 18 and 19 for Yahoo!, and 24 to 26 for Google Talk.
ImAccountBlock AccountsBlock() {
  ImAccountBlock block;
  block.number = 77;
  block.text = kJose;
  block.accounts[ImAccountBlock::MSN] = {u"msn\u00e9", u"pw1", 1};
  // The zeros take the places of user and password, fields 18 and 19, with kind int in place of
  // bytes, and no third field follows as it does for MSN. The gateway test makes an exception for
  // this case in IsEmptyAccountSlot().
  block.accounts[ImAccountBlock::YAHOO] = {u"", u"", 1};  // enabled, no user: two int 0
  block.accounts[ImAccountBlock::GTALK] = {u"gt", u"pw\u20ac", 1};
  // With user and password filled in, the 0 flag alone is what keeps fields 21 to 23 out of the
  // packet.
  block.accounts[ImAccountBlock::AIM] = {u"aim", u"pw3", 0};  // not enabled: nothing
  return block;
}

}  // namespace

// The callables capture nothing, so rows can be copied and run at any later time. A row added here
// is picked up by the wire test and by the gateway test, which also needs a catalogue entry for
// its type and fields. Keep the fields in ascending number order, since both tests match them by
// position.
std::vector<Row> BuilderRows() {
  // Argument order and field order can differ, so read each row against its builder.
  // BuildAddContact() takes aim, msn, yah and BuildUpdateContact() takes msn, yah, aim, yet both
  // expect msn in 14, aim in 16 and yah in 18. Group id -1 drops field 2 when adding a contact but
  // is sent as -1 when updating one. The login rows expect the given size less 6 and less 20: 240
  // by 320 gives 234 and 300, 320 by 240 gives 314 and 220.
  return {
      // ---- generic shapes
      {"ping", [] { return BuildEmptyPacket(kWindow, PKT_PING); }, PKT_PING, {}},
      {"logout", [] { return BuildEmptyPacket(kWindow, PKT_LOGOUT); }, PKT_LOGOUT, {}},
      {"get contact list", [] { return BuildEmptyPacket(kWindow, PKT_GET_CONTACT_LIST); }, PKT_GET_CONTACT_LIST, {}},
      {"get IM accounts", [] { return BuildEmptyPacket(kWindow, PKT_GET_IM_ACCOUNTS); }, PKT_GET_IM_ACCOUNTS, {}},
      {"auth code",
       [] { return BuildStringPacket(kWindow, PKT_AUTH_CODE, u"A1b2"); },
       PKT_AUTH_CODE,
       {Text(1, "A1b2")}},
      {"resend auth code",
       [] { return BuildStringPacket(kWindow, PKT_RESEND_AUTH_CODE, u"+4930"); },
       PKT_RESEND_AUTH_CODE,
       {Text(1, "+4930")}},
      {"reject contact request",
       [] { return BuildStringPacket(kWindow, PKT_REJECT_CONTACT_REQUEST, kJose); },
       PKT_REJECT_CONTACT_REQUEST,
       {Text(1, kJoseUtf8)}},
      {"get emoticon",
       [] { return BuildStringPacket(kWindow, PKT_GET_EMOTICON, u":)"); },
       PKT_GET_EMOTICON,
       {Text(1, ":)")}},
      {"join room",
       [] { return BuildStringPacket(kWindow, PKT_JOIN_ROOM, kCyrillic); },
       PKT_JOIN_ROOM,
       {Text(1, kCyrillicUtf8)}},
      {"leave room",
       [] { return BuildStringPacket(kWindow, PKT_LEAVE_ROOM, u"Lobby"); },
       PKT_LEAVE_ROOM,
       {Text(1, "Lobby")}},
      {"create room",
       [] { return BuildStringPacket(kWindow, PKT_CREATE_ROOM, kSmile); },
       PKT_CREATE_ROOM,
       {Text(1, kSmileUtf8)}},
      {"get room users",
       [] { return BuildStringPacket(kWindow, PKT_GET_ROOM_USERS, u"Lobby"); },
       PKT_GET_ROOM_USERS,
       {Text(1, "Lobby")}},
      {"leave group chat",
       [] { return BuildStringPacket(kWindow, PKT_LEAVE_GROUP_CHAT, u"g17"); },
       PKT_LEAVE_GROUP_CHAT,
       {Text(1, "g17")}},
      {"get group chat users",
       [] { return BuildStringPacket(kWindow, PKT_GET_GROUP_CHAT_USERS, u"g17"); },
       PKT_GET_GROUP_CHAT_USERS,
       {Text(1, "g17")}},
      {"string packet, empty text",
       [] { return BuildStringPacket(kWindow, PKT_AUTH_CODE, u""); },
       PKT_AUTH_CODE,
       {Text(1, "")}},
      {"delete contact",
       [] { return BuildIdPacket(kWindow, PKT_DELETE_CONTACT, 0x01020304); },
       PKT_DELETE_CONTACT,
       {Int(1, 0x01020304)}},
      {"delete group", [] { return BuildIdPacket(kWindow, PKT_DELETE_GROUP, -2); }, PKT_DELETE_GROUP, {Int(1, -2)}},
      {"IM sign in",
       [] { return BuildImSignInOut(kWindow, PKT_IM_SIGN_IN, NET_YAHOO, 1, 1); },
       PKT_IM_SIGN_IN,
       {Byte(1, 4), Byte(2, 1), Byte(3, 1)}},
      {"IM sign out: field 1 only",
       [] { return BuildImSignInOut(kWindow, PKT_IM_SIGN_OUT, NET_GTALK, 0, 1); },
       PKT_IM_SIGN_OUT,
       {Byte(1, 6)}},

      // ---- session and account
      {"login on 240x320, Wi-Fi, online",
       [] { return BuildLogin(kWindow, kJose, u"secret", PRESENCE_ONLINE, 1, 12, 240, 320, 0, u"Phone \u00c9"); },
       PKT_LOGIN,
       {Short(1, 1), Byte(2, 7), Short(3, 305), Text(5, kJoseUtf8), Text(7, "ZU6VIZIVa305"), Text(8, "Phone \xC3\x89"),
        Byte(9, 1), Byte(10, 1), Int(11, 12), Int(12, 234), Int(13, 300), Int(14, 0)}},
      {"login without Wi-Fi, invisible",
       [] { return BuildLogin(kWindow, u"bob", u"pw", PRESENCE_OFFLINE, 0, 12, 320, 240, 0, u""); },
       PKT_LOGIN,
       {Short(1, 1), Byte(2, 7), Short(3, 305), Text(5, "bob"), Text(7, "VE6RIVa305"), Text(8, ""), Byte(9, 99),
        Byte(10, 0), Int(11, 12), Int(12, 314), Int(13, 220), Int(14, 0)}},
      {"login response",
       [] { return BuildLoginResponse(kWindow, -123456789); },
       PKT_LOGIN_RESPONSE,
       {Int(1, -123456789)}},
      {"register",
       [] { return BuildRegister(kWindow, kJose, u"p\u00e4ss", u"0170123"); },
       PKT_REGISTER,
       {Byte(1, 1), Text(2, kJoseUtf8), Text(3, "p\xC3\xA4ss"), Text(4, "0170123")}},
      {"forgot details",
       [] { return BuildForgotDetails(kWindow, u"0170123"); },
       PKT_FORGOT_DETAILS,
       {Text(2, "0170123")}},
      {"set IM accounts",
       [] {
         // The block is local to the callable and gone before the test serializes the packet, so
         // this row depends on the packet holding its own data, not pointers into the block.
         ImAccountBlock block = AccountsBlock();
         return BuildImAccounts(kWindow, &block);
       },
       PKT_SET_IM_ACCOUNTS,
       {Int(6, 77), Text(12, kJoseUtf8), Text(15, "msn\xC3\xA9"), Text(16, "pw1"), Int(17, 0), Int(18, 0), Int(19, 0),
        Text(24, "gt"), Text(25, "pw\xE2\x82\xAC"), Int(26, 0)}},
      {"set IM accounts, AIM enabled: between Yahoo! and Google Talk",
       [] {
         // A default block must start with number 0, empty text and no account enabled: the row
         // expects field 6 as int 0, field 12 empty, and nothing in 15 to 19 for MSN and Yahoo!.
         ImAccountBlock block;
         block.accounts[ImAccountBlock::AIM] = {u"a", u"b", 1};
         // With Google Talk enabled as well, the row shows that its fields stay at 24 to 26
         // whether or not AIM takes up 21 to 23: the numbers are fixed per account, not counted
         // up.
         block.accounts[ImAccountBlock::GTALK] = {u"g", u"h", 1};
         return BuildImAccounts(kWindow, &block);
       },
       PKT_SET_IM_ACCOUNTS,
       {Int(6, 0), Text(12, ""), Text(21, "a"), Text(22, "b"), Int(23, 0), Text(24, "g"), Text(25, "h"), Int(26, 0)}},

      // ---- contacts and groups
      {"add contact, everything given",
       [] { return BuildAddContact(kWindow, kJose, u"0170", u"own", u"aim", u"msn", u"yah", u"gt", 9, 1); },
       PKT_ADD_CONTACT,
       {Int(2, 9), Text(3, kJoseUtf8), Text(8, "0170"), Text(12, "own"), Text(14, "msn"), Text(16, "aim"),
        Text(18, "yah"), Text(22, "gt"), Byte(24, 1)}},
      {"add contact, mobile only, no group",
       [] { return BuildAddContact(kWindow, nullptr, u"0170", nullptr, nullptr, nullptr, nullptr, nullptr, -1, 1); },
       PKT_ADD_CONTACT,
       {Text(8, "0170")}},
      {"add contact, own user with share flag 0",
       [] { return BuildAddContact(kWindow, nullptr, nullptr, kSmile, nullptr, nullptr, nullptr, nullptr, 0, 0); },
       PKT_ADD_CONTACT,
       {Int(2, 0), Text(12, kSmileUtf8), Byte(24, 0)}},
      {"add contact, gateway user",
       [] { return BuildAddContact(kWindow, nullptr, nullptr, nullptr, nullptr, nullptr, u"y@x", nullptr, 0, 1); },
       PKT_ADD_CONTACT,
       {Int(2, 0), Text(18, "y@x")}},
      {"update contact",
       [] { return BuildUpdateContact(kWindow, kEuro, u"0170", u"own", u"msn", u"yah", u"aim", u"gt", 42, 7); },
       PKT_UPDATE_CONTACT,
       {Int(1, 42), Int(2, 7), Text(3, kEuroUtf8), Text(8, "0170"), Text(12, "own"), Text(14, "msn"), Text(16, "aim"),
        Text(18, "yah"), Text(22, "gt")}},
      {"update contact, strings not given",
       [] { return BuildUpdateContact(kWindow, u"N", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 42, -1); },
       PKT_UPDATE_CONTACT,
       {Int(1, 42), Int(2, -1), Text(3, "N")}},
      {"add group", [] { return BuildAddGroup(kWindow, kCyrillic); }, PKT_ADD_GROUP, {Text(2, kCyrillicUtf8)}},
      {"rename group",
       [] { return BuildRenameGroup(kWindow, kJose, 3); },
       PKT_RENAME_GROUP,
       {Int(1, 3), Text(2, kJoseUtf8)}},
      {"rename group without a name",
       [] { return BuildRenameGroup(kWindow, nullptr, 3); },
       PKT_RENAME_GROUP,
       {Int(1, 3)}},
      {"move contact",
       [] { return BuildMoveContact(kWindow, 42, 65536); },
       PKT_MOVE_CONTACT,
       {Int(1, 42), Int(2, 65536)}},
      {"allow contact request",
       [] { return BuildAllowContactRequest(kWindow, kJose, 1, 0, 5); },
       PKT_ALLOW_CONTACT_REQUEST,
       {Text(1, kJoseUtf8), Byte(2, 1), Int(3, 5), Byte(4, 0)}},
      {"allow contact request, no requester",
       [] { return BuildAllowContactRequest(kWindow, nullptr, 0, 1, 5); },
       PKT_ALLOW_CONTACT_REQUEST,
       {Byte(2, 0), Int(3, 5), Byte(4, 1)}},
      {"get block list", [] { return BuildGetBlockList(kWindow); }, PKT_GET_BLOCK_LIST, {Byte(1, 2)}},
      {"block user",
       [] { return BuildBlockUser(kWindow, kJose, BLOCK_USER_BLOCK); },
       PKT_BLOCK_USER,
       {Text(1, kJoseUtf8), Byte(2, 2)}},
      {"unblock user",
       [] { return BuildBlockUser(kWindow, u"x", BLOCK_USER_UNBLOCK); },
       PKT_BLOCK_USER,
       {Text(1, "x"), Byte(2, 1)}},

      // ---- pages and help
      {"page url of a profile",
       [] { return BuildGetPageUrl(kWindow, PAGE_KIND_USER_PROFILE, kJose); },
       PKT_GET_PAGE_URL,
       {Byte(1, 2), Text(2, kJoseUtf8)}},
      {"page url, empty user name is sent empty",
       [] { return BuildGetPageUrl(kWindow, PAGE_KIND_MY_ACCOUNT, u""); },
       PKT_GET_PAGE_URL,
       {Byte(1, 4), Text(2, "")}},
      {"page url of the scrapbook list",
       [] { return BuildGetPageUrl(kWindow, PAGE_KIND_SCRAPBOOK_LIST, nullptr); },
       PKT_GET_PAGE_URL,
       {Byte(1, 6)}},
      {"help request", [] { return BuildHelpRequest(kWindow, HELP_TOPIC_VOIP_CALL); }, PKT_GET_HELP, {Int(1, 37)}},
      {"page fetch",
       [] { return BuildPageFetch(kWindow, PKT_FETCH_PAGE, u"http://h/p?q=\u00e9", nullptr); },
       PKT_FETCH_PAGE,
       {Text(1, "http://h/p?q=\xC3\xA9")}},
      {"page fetch with form data",
       [] { return BuildPageFetch(kWindow, PKT_FETCH_PAGE, u"http://h/f", u"a=1&b=2"); },
       PKT_FETCH_PAGE,
       {Text(1, "http://h/f"), Text(2, "a=1&b=2")}},
      {"image fetch",
       [] { return BuildImageFetch(kWindow, u"http://h/i.gif"); },
       PKT_FETCH_IMAGE,
       {Text(1, "http://h/i.gif")}},

      // ---- presence, messages, photos
      {"set presence away", [] { return BuildSetPresence(kWindow, PRESENCE_AWAY); }, PKT_SET_PRESENCE, {Byte(1, 4)}},
      {"set presence offline",
       [] { return BuildSetPresence(kWindow, PRESENCE_OFFLINE); },
       PKT_SET_PRESENCE,
       {Byte(1, 99)}},
      {"private chat text without group id",
       [] { return BuildDirectMessage(kWindow, MSG_CHANNEL_OWN, u"me", kJose, -1, kSmile, nullptr, 0, 1); },
       PKT_MESSAGE,
       {Byte(1, 1), Text(2, "me"), Byte(3, 1), Text(4, kJoseUtf8), Short(6, 1), Text(8, kSmileUtf8)}},
      {"e-mail to a contact: contact id in field 5",
       [] { return BuildDirectMessage(kWindow, MSG_CHANNEL_EMAIL, u"me", u"Ann", 1234, kEuro, nullptr, 0, 1); },
       PKT_MESSAGE,
       {Byte(1, 9), Text(2, "me"), Byte(3, 1), Text(4, "Ann"), Int(5, 1234), Short(6, 1), Text(8, kEuroUtf8)}},
      {"SMS",
       [] { return BuildDirectMessage(kWindow, MSG_CHANNEL_SMS, u"0170", u"0171", -1, u"hi", nullptr, 0, 1); },
       PKT_MESSAGE,
       {Byte(1, 2), Text(2, "0170"), Byte(3, 1), Text(4, "0171"), Short(6, 1), Text(8, "hi")}},
      {"photo to a private chat: bytes unchanged",
       [] {
         // sizeof gives 7 because kPhoto is an array here, not a pointer. Text and photo are both
         // passed, and field 8 must hold the photo. Its first byte is 00, so code that measured it
         // like a string would send nothing. Contact id 3 goes out in field 5, which the rows
         // passing -1 don't have.
         return BuildDirectMessage(kWindow, MSG_CHANNEL_MSN, u"me", u"p", 3, u"ignored", kPhoto, sizeof kPhoto, 2);
       },
       PKT_MESSAGE,
       {Byte(1, 4), Text(2, "me"), Byte(3, 1), Text(4, "p"), Int(5, 3), Short(6, 2), Raw(8, kPhotoBytes)}},
      {"private message, no sender or recipient given",
       [] { return BuildDirectMessage(kWindow, MSG_CHANNEL_OWN, nullptr, nullptr, -1, u"t", nullptr, 0, 6); },
       PKT_MESSAGE,
       {Byte(1, 1), Byte(3, 1), Short(6, 6), Text(8, "t")}},
      {"group chat text",
       [] { return BuildGroupMessage(kWindow, MSG_CHANNEL_OWN, u"me", u"g17", kJose, CHAT_KIND_GROUP, nullptr, 0, 1); },
       PKT_MESSAGE,
       {Byte(1, 1), Text(2, "me"), Byte(3, 2), Text(4, "g17"), Short(5, 1), Short(6, 1), Text(8, kJoseUtf8)}},
      {"room message with kind -1: no field 5",
       [] {
         // The last argument, -1, still goes out in field 6 as FF FF, but field 5 is absent. In
         // the group chat rows that argument fills both fields: 1 gives 1 and 1, 2 gives 2 and 2.
         // Field 5 is a short in those rows and an int in direct messages.
         return BuildGroupMessage(kWindow, MSG_CHANNEL_OWN, u"me", kCyrillic, u"x", CHAT_KIND_ROOM, nullptr, 0, -1);
       },
       PKT_MESSAGE,
       {Byte(1, 1), Text(2, "me"), Byte(3, 3), Text(4, kCyrillicUtf8), Short(6, -1), Text(8, "x")}},
      {"group chat photo",
       [] { return BuildGroupMessage(kWindow, MSG_CHANNEL_OWN, u"me", u"g1", nullptr, CHAT_KIND_GROUP, kPhoto, 3, 2); },
       PKT_MESSAGE,
       {Byte(1, 1), Text(2, "me"), Byte(3, 2), Text(4, "g1"), Short(5, 2), Short(6, 2), Raw(8, {0x00, 0xFF, 0xD8})}},
      {"upload photo",
       [] { return BuildUploadPhoto(kWindow, 1, kPhoto, sizeof kPhoto, 1); },
       PKT_UPLOAD_PHOTO,
       {Short(1, 1), Raw(2, kPhotoBytes), Short(4, 1)}},

      // ---- chat rooms and group chats
      {"first rooms request: empty field 3 only",
       [] { return BuildGetRooms(kWindow, nullptr, -1, u""); },
       PKT_GET_ROOMS,
       {Text(3, "")}},
      {"rooms page while searching",
       [] { return BuildGetRooms(kWindow, kJose, 3, nullptr); },
       PKT_GET_ROOMS,
       {Text(1, kJoseUtf8), Byte(2, 3)}},
      {"kick user: room first",
       [] { return BuildKickUser(kWindow, kJose, u"Lobby"); },
       PKT_KICK_USER,
       {Text(1, "Lobby"), Text(2, kJoseUtf8)}},
      {"start group chat",
       [] { return BuildGroupChatInvite(kWindow, u"peer", kJose, nullptr); },
       PKT_START_GROUP_CHAT,
       {Text(1, "peer"), Text(2, kJoseUtf8)}},
      {"invite to group chat wins over peer",
       [] { return BuildGroupChatInvite(kWindow, u"peer", u"inv", u"g9"); },
       PKT_INVITE_TO_GROUP_CHAT,
       {Text(1, "g9"), Text(2, "inv")}},
      {"invite to group chat without peer",
       [] { return BuildGroupChatInvite(kWindow, nullptr, u"inv", u"g9"); },
       PKT_INVITE_TO_GROUP_CHAT,
       {Text(1, "g9"), Text(2, "inv")}},

      // ---- calls and invitations
      {"call-back, ask for terms",
       [] { return BuildCallBack(kWindow, u"+49170", u"+44\u00a0207", CALL_BACK_ASK_TERMS); },
       PKT_CALL_BACK,
       {Text(1, "+49170"),
        Text(2,
             "+44\xC2\xA0"
             "207"),
        Byte(4, 1)}},
      {"call-back, place",
       [] { return BuildCallBack(kWindow, u"1", u"2", CALL_BACK_PLACE); },
       PKT_CALL_BACK,
       {Text(1, "1"), Text(2, "2"), Byte(4, 0)}},
      {"VoIP call, first request",
       [] { return BuildVoipCall(kWindow, 2, kJose, 3, u"sip.example:5060", VOIP_CALL_FIRST_REQUEST, 2); },
       PKT_VOIP_CALL,
       {Byte(1, 2), Text(2, kJoseUtf8), Int(3, 3), Text(4, "sip.example:5060"), Byte(5, 1), Byte(6, 2)}},
      {"VoIP call, confirmed",
       [] { return BuildVoipCall(kWindow, 2, u"bob", 3, u"s", VOIP_CALL_CONFIRMED, 2); },
       PKT_VOIP_CALL,
       {Byte(1, 2), Text(2, "bob"), Int(3, 3), Text(4, "s"), Byte(5, 0), Byte(6, 2)}},
      {"VoIP ready",
       [] { return BuildVoipReady(kWindow, kJose, 4, u"10.0.0.1", 2, 2); },
       PKT_VOIP_READY,
       {Text(1, kJoseUtf8), Int(2, 4), Text(3, "10.0.0.1"), Byte(4, 2), Byte(5, 2)}},
      {"invite friend",
       [] { return BuildInviteFriend(kWindow, u"0170", kSmile); },
       PKT_INVITE_FRIEND,
       {Text(1, "0170"), Text(2, kSmileUtf8)}},
  };
}

}  // namespace catalogue_test
