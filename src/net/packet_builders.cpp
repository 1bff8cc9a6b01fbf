/*
 * Turns typed arguments into CPacket objects that carry the numbered fields the gateway reads.
 * Builders with required arguments test them first and return null before a packet exists;
 * otherwise they create the packet through NewPacket, add fields through the Add helpers and hand
 * ownership to the caller. The helpers fix each field's width, so choosing AddByte, AddShort or
 * AddInt is part of the wire contract. A packet's id and request number keep their initial zero
 * here. No state is kept between calls.
 */
#include "net/packet_builders.h"

#include "net/packet.h"
#include "net/packet_types.h"

namespace {

// The field writers. Every request field goes through these, so the kinds
// used on the wire are decided in one place.
void AddByte(CPacket& packet, std::int16_t number, int value) {
  CPacketField field;
  // Only the low 8 bits survive the cast: 300 is stored as 44 and -1 as 255.
  field.InitByte(number, static_cast<BYTE>(value));
  // AddField keeps the first field of a number and its result is ignored here, so a builder must
  // use each number once; a second add would vanish silently.
  packet.AddField(field);
}

void AddShort(CPacket& packet, std::int16_t number, int value) {
  CPacketField field;
  // Keeps the low 16 bits: 305 fits unchanged, while 40000 becomes -25536.
  field.InitShort(number, static_cast<std::int16_t>(value));
  packet.AddField(field);
}

void AddInt(CPacket& packet, std::int16_t number, std::int32_t value) {
  CPacketField field;
  field.InitInt(number, value);
  packet.AddField(field);
}

// A null text is written as an empty field; callers that must leave the
// field out test for null first.
void AddString(CPacket& packet, std::int16_t number, LPCTSTR text) {
  CPacketField field;
  field.InitString(number, text ? text : u"");
  packet.AddField(field);
}

// Null leaves the number out of the packet, but "" still adds a field of length 0, so callers can
// tell the gateway "not given" and "empty" apart.
void AddStringWhenGiven(CPacket& packet, std::int16_t number, LPCTSTR text) {
  if (text) AddString(packet, number, text);
}

void AddBytes(CPacket& packet, std::int16_t number, const BYTE* data, int length) {
  CPacketField field;
  // The length becomes unsigned here, so -1 would turn into 4294967295. Callers must refuse a
  // negative count before they get this far, as the message and photo builders do.
  field.InitBytes(number, data, static_cast<std::uint32_t>(length));
  packet.AddField(field);
}

PacketPtr NewPacket(std::int16_t type, HWND window) { return std::make_unique<CPacket>(type, window); }

// Field 8 of a message: the bytes when the caller passes a block, else the text.
void AddMessageContent(CPacket& packet, LPCTSTR text, const BYTE* bytes, int byteCount) {
  // The pointer decides, not the count: a non-null block with count 0 gives an empty field 8 and
  // the text is ignored. With both null the text branch still writes an empty field, so field 8 is
  // present in every message.
  if (bytes)
    AddBytes(packet, 8, bytes, byteCount);
  else
    AddString(packet, 8, text);
}

}  // namespace

PacketPtr BuildEmptyPacket(HWND window, std::int16_t type) { return NewPacket(type, window); }

PacketPtr BuildStringPacket(HWND window, std::int16_t type, LPCTSTR text) {
  // Only null is refused; "" passes and gives field 1 with length 0.
  if (!text) return nullptr;
  auto packet = NewPacket(type, window);
  AddString(*packet, 1, text);
  return packet;
}

PacketPtr BuildIdPacket(HWND window, std::int16_t type, int id) {
  auto packet = NewPacket(type, window);
  // The id is written as it is, -1 included; the "not given" meaning of -1 is not applied here.
  AddInt(*packet, 1, id);
  return packet;
}

PacketPtr BuildImSignInOut(HWND window, std::int16_t type, int network, int second, int showOffline) {
  // The type is checked because it also selects the field layout below; a sign-out ignores the
  // last two arguments.
  if (type != PKT_IM_SIGN_IN && type != PKT_IM_SIGN_OUT) return nullptr;
  auto packet = NewPacket(type, window);
  AddByte(*packet, 1, network);
  if (type == PKT_IM_SIGN_IN) {
    AddByte(*packet, 2, second);
    AddByte(*packet, 3, showOffline);
  }
  return packet;
}

PacketPtr BuildLogin(HWND window, LPCTSTR userName, LPCTSTR password, int presence, int wifiFlag, int field11,
                     int screenWidth, int screenHeight, int field14, LPCTSTR oemInfo) {
  if (!userName || !password) return nullptr;
  auto packet = NewPacket(PKT_LOGIN, window);
  AddShort(*packet, 1, 1);
  AddByte(*packet, 2, 7);
  // 305 does not fit in a byte, hence the short. The same digits end both edition texts in field
  // 7.
  AddShort(*packet, 3, 305);
  AddString(*packet, 5, userName);
  // The edition tells the gateway whether this device can take VoIP calls.
  AddString(*packet, 7, wifiFlag ? u"ZU6VIZIVa305" : u"VE6RIVa305");
  // Not tested for null above: a null text still yields field 8, with length 0.
  AddString(*packet, 8, oemInfo);
  AddByte(*packet, 9, presence);
  AddByte(*packet, 10, wifiFlag);
  AddInt(*packet, 11, field11);
  // The reported size is smaller than the screen by fixed margins: 240 x 320 is sent as 234 x 300.
  // Nothing clamps the result, so a width of 0 gives -6, which the signed int field can hold.
  AddInt(*packet, 12, screenWidth - 6);
  AddInt(*packet, 13, screenHeight - 20);
  AddInt(*packet, 14, field14);
  return packet;
}

PacketPtr BuildLoginResponse(HWND window, std::int32_t answer) {
  auto packet = NewPacket(PKT_LOGIN_RESPONSE, window);
  AddInt(*packet, 1, answer);
  return packet;
}

PacketPtr BuildRegister(HWND window, LPCTSTR userName, LPCTSTR password, LPCTSTR mobileNumber) {
  // All three texts must be non-null, though they may be empty. Unlike in BuildLogin, the password
  // does go into the packet, as field 3.
  if (!userName || !password || !mobileNumber) return nullptr;
  auto packet = NewPacket(PKT_REGISTER, window);
  AddByte(*packet, 1, 1);
  AddString(*packet, 2, userName);
  AddString(*packet, 3, password);
  AddString(*packet, 4, mobileNumber);
  return packet;
}

PacketPtr BuildForgotDetails(HWND window, LPCTSTR mobileNumber) {
  if (!mobileNumber) return nullptr;
  auto packet = NewPacket(PKT_FORGOT_DETAILS, window);
  // The number goes in field 2; field 1 stays absent from this request.
  AddString(*packet, 2, mobileNumber);
  return packet;
}

PacketPtr BuildImAccounts(HWND window, const ImAccountBlock* block) {
  if (!block) return nullptr;
  auto packet = NewPacket(PKT_SET_IM_ACCOUNTS, window);
  AddInt(*packet, 6, block->number);
  // A null pointer cannot occur here, since the text is a CString member; an empty one gives a
  // field 12 of length 0.
  AddString(*packet, 12, block->text);
  // Wire order and first field of each gateway's three.
  struct WireSlot {
    ImAccountBlock::Slot slot;
    std::int16_t firstField;
  };
  // Each gateway owns three consecutive numbers: 15-17, 18-20, 21-23 and 24-26. The packet keeps
  // its fields in a map sorted by number, so these numbers, not the loop order, place AIM ahead of
  // Google Talk. The slot is named in each row because ImAccountBlock stores those two the other
  // way round.
  static constexpr WireSlot kWireOrder[] = {
      {ImAccountBlock::MSN, 15},
      {ImAccountBlock::YAHOO, 18},
      {ImAccountBlock::AIM, 21},
      {ImAccountBlock::GTALK, 24},
  };
  for (const WireSlot& wire : kWireOrder) {
    const ImAccount& account = block->accounts[wire.slot];
    // A disabled account adds none of its three numbers, which differs from the zeros sent for an
    // enabled account without a name.
    if (!account.enabled) continue;
    if (!account.userName.IsEmpty()) {
      // For AIM this gives 21 = user name, 22 = password and 23 = int 0. The sums are cast because
      // short plus int is computed as int.
      AddString(*packet, wire.firstField, account.userName);
      AddString(*packet, static_cast<std::int16_t>(wire.firstField + 1), account.password);
      AddInt(*packet, static_cast<std::int16_t>(wire.firstField + 2), 0);
    } else {
      // An enabled account without user name asks the gateway to forget it.
      AddInt(*packet, wire.firstField, 0);
      // The short form has two int fields and no third: for AIM, 21 = 0 and 22 = 0, with 23
      // absent. The first field therefore changes from text to a 4-byte int.
      AddInt(*packet, static_cast<std::int16_t>(wire.firstField + 1), 0);
    }
  }
  return packet;
}

PacketPtr BuildAddContact(HWND window, LPCTSTR displayName, LPCTSTR mobileNumber, LPCTSTR ownUser, LPCTSTR aimUser,
                          LPCTSTR msnUser, LPCTSTR yahooUser, LPCTSTR gtalkUser, int groupId, int shareFlag) {
  auto packet = NewPacket(PKT_ADD_CONTACT, window);
  // -1 means no group, so field 2 is left out; 0 is written like any other id.
  if (groupId != -1) AddInt(*packet, 2, groupId);
  AddStringWhenGiven(*packet, 3, displayName);
  AddStringWhenGiven(*packet, 8, mobileNumber);
  if (ownUser) {
    // Sharing the own mobile number only means something towards a member
    // of the own network, so the flag travels with that user name.
    AddString(*packet, IdentityFieldOf(NET_OWN), ownUser);
    AddByte(*packet, 24, shareFlag);
  }
  // The numbers from IdentityFieldOf must stay distinct from each other and from 2, 3, 8 and 24,
  // because a repeated number loses its later field.
  AddStringWhenGiven(*packet, IdentityFieldOf(NET_MSN), msnUser);
  AddStringWhenGiven(*packet, IdentityFieldOf(NET_AIM), aimUser);
  AddStringWhenGiven(*packet, IdentityFieldOf(NET_YAHOO), yahooUser);
  AddStringWhenGiven(*packet, IdentityFieldOf(NET_GTALK), gtalkUser);
  return packet;
}

// The network names come in another order than in BuildAddContact (MSN, Yahoo!, AIM here; AIM,
// MSN, Yahoo! there). All are LPCTSTR, so a mix-up compiles without complaint and puts a name
// under the wrong network.
PacketPtr BuildUpdateContact(HWND window, LPCTSTR displayName, LPCTSTR mobileNumber, LPCTSTR ownUser, LPCTSTR msnUser,
                             LPCTSTR yahooUser, LPCTSTR aimUser, LPCTSTR gtalkUser, int contactId, int groupId) {
  auto packet = NewPacket(PKT_UPDATE_CONTACT, window);
  AddInt(*packet, 1, contactId);
  // Written without a test for -1, unlike in BuildAddContact, so a contact update always carries
  // field 2.
  AddInt(*packet, 2, groupId);
  AddStringWhenGiven(*packet, 3, displayName);
  AddStringWhenGiven(*packet, 8, mobileNumber);
  AddStringWhenGiven(*packet, IdentityFieldOf(NET_OWN), ownUser);
  AddStringWhenGiven(*packet, IdentityFieldOf(NET_MSN), msnUser);
  AddStringWhenGiven(*packet, IdentityFieldOf(NET_AIM), aimUser);
  AddStringWhenGiven(*packet, IdentityFieldOf(NET_YAHOO), yahooUser);
  AddStringWhenGiven(*packet, IdentityFieldOf(NET_GTALK), gtalkUser);
  return packet;
}

PacketPtr BuildAddGroup(HWND window, LPCTSTR name) {
  if (!name) return nullptr;
  auto packet = NewPacket(PKT_ADD_GROUP, window);
  AddString(*packet, 2, name);
  return packet;
}

PacketPtr BuildRenameGroup(HWND window, LPCTSTR name, int groupId) {
  auto packet = NewPacket(PKT_RENAME_GROUP, window);
  AddInt(*packet, 1, groupId);
  // A null name still produces a packet, holding the group id alone.
  AddStringWhenGiven(*packet, 2, name);
  return packet;
}

PacketPtr BuildMoveContact(HWND window, int contactId, int groupId) {
  auto packet = NewPacket(PKT_MOVE_CONTACT, window);
  AddInt(*packet, 1, contactId);
  AddInt(*packet, 2, groupId);
  return packet;
}

PacketPtr BuildAllowContactRequest(HWND window, LPCTSTR requester, int addBack, int shareFlag, int groupId) {
  auto packet = NewPacket(PKT_ALLOW_CONTACT_REQUEST, window);
  AddStringWhenGiven(*packet, 1, requester);
  AddByte(*packet, 2, addBack);
  // The wire order differs from the argument order: groupId is the last argument but goes in field
  // 3, and shareFlag follows in field 4. All three are ints, so swapped arguments would compile.
  AddInt(*packet, 3, groupId);
  AddByte(*packet, 4, shareFlag);
  return packet;
}

PacketPtr BuildGetBlockList(HWND window) {
  auto packet = NewPacket(PKT_GET_BLOCK_LIST, window);
  AddByte(*packet, 1, 2);
  return packet;
}

PacketPtr BuildBlockUser(HWND window, LPCTSTR userName, int blockFlag) {
  if (!userName) return nullptr;
  auto packet = NewPacket(PKT_BLOCK_USER, window);
  AddString(*packet, 1, userName);
  AddByte(*packet, 2, blockFlag);
  return packet;
}

PacketPtr BuildGetPageUrl(HWND window, int pageKind, LPCTSTR userName) {
  auto packet = NewPacket(PKT_GET_PAGE_URL, window);
  AddByte(*packet, 1, pageKind);
  AddStringWhenGiven(*packet, 2, userName);
  return packet;
}

PacketPtr BuildHelpRequest(HWND window, int topic) {
  auto packet = NewPacket(PKT_GET_HELP, window);
  AddInt(*packet, 1, topic);
  return packet;
}

PacketPtr BuildPageFetch(HWND window, std::int16_t type, LPCTSTR address, LPCTSTR formData) {
  // Any other type is refused rather than corrected, so a caller passing the wrong one gets null
  // and has nothing to queue.
  if (type != PKT_FETCH_PAGE || !address) return nullptr;
  auto packet = NewPacket(PKT_FETCH_PAGE, window);
  AddString(*packet, 1, address);
  // Null form data leaves field 2 out, while "" adds it with length 0.
  AddStringWhenGiven(*packet, 2, formData);
  return packet;
}

PacketPtr BuildImageFetch(HWND window, LPCTSTR address) {
  if (!address) return nullptr;
  auto packet = NewPacket(PKT_FETCH_IMAGE, window);
  AddString(*packet, 1, address);
  return packet;
}

PacketPtr BuildSetPresence(HWND window, int presence) {
  auto packet = NewPacket(PKT_SET_PRESENCE, window);
  AddByte(*packet, 1, presence);
  return packet;
}

PacketPtr BuildDirectMessage(HWND window, int channel, LPCTSTR sender, LPCTSTR recipient, int groupId, LPCTSTR text,
                             const BYTE* bytes, int byteCount, int messageKind) {
  // The count matters only when a block is passed; a text message may come with any count, even
  // -1.
  if (bytes && byteCount < 0) return nullptr;
  auto packet = NewPacket(PKT_MESSAGE, window);
  AddByte(*packet, 1, channel);
  AddStringWhenGiven(*packet, 2, sender);
  AddByte(*packet, 3, CHAT_KIND_PRIVATE);
  AddStringWhenGiven(*packet, 4, recipient);
  // The group id is a 4-byte int here, whereas BuildGroupMessage writes a 2-byte short under the
  // same number. A reader must look at field 3, the chat kind, before it decodes field 5.
  if (groupId != -1) AddInt(*packet, 5, groupId);
  AddShort(*packet, 6, messageKind);
  AddMessageContent(*packet, text, bytes, byteCount);
  return packet;
}

PacketPtr BuildGroupMessage(HWND window, int channel, LPCTSTR sender, LPCTSTR groupOrRoom, LPCTSTR text, int chatKind,
                            const BYTE* bytes, int byteCount, int messageKind) {
  if (bytes && byteCount < 0) return nullptr;
  auto packet = NewPacket(PKT_MESSAGE, window);
  AddByte(*packet, 1, channel);
  AddStringWhenGiven(*packet, 2, sender);
  AddByte(*packet, 3, chatKind);
  AddStringWhenGiven(*packet, 4, groupOrRoom);
  // Field 5, which holds a group id in a private message, repeats the
  // message kind here; it is left out when the kind is -1.
  if (messageKind != -1) AddShort(*packet, 5, messageKind);
  // Unlike field 5, this one is written for every kind: -1 goes out as the short -1, both bytes
  // 0xFF.
  AddShort(*packet, 6, messageKind);
  AddMessageContent(*packet, text, bytes, byteCount);
  return packet;
}

PacketPtr BuildUploadPhoto(HWND window, int field1, const BYTE* bytes, int byteCount, int field4) {
  // A count of 0 is accepted and gives an empty field 2, but the block pointer must still be
  // non-null.
  if (!bytes || byteCount < 0) return nullptr;
  auto packet = NewPacket(PKT_UPLOAD_PHOTO, window);
  AddShort(*packet, 1, field1);
  // Around the photo the packet adds 31 bytes: the 9-byte header, 6 for this field's head and 8
  // for each of the two shorts. A photo of 1000 bytes makes GetTotalSize 1031.
  AddBytes(*packet, 2, bytes, byteCount);
  AddShort(*packet, 4, field4);
  return packet;
}

PacketPtr BuildGetRooms(HWND window, LPCTSTR searchText, int page, LPCTSTR third) {
  auto packet = NewPacket(PKT_GET_ROOMS, window);
  AddStringWhenGiven(*packet, 1, searchText);
  // Page 0 is sent; only -1 drops the field. Other values are cut to a byte, so page 256 would be
  // sent as 0.
  if (page != -1) AddByte(*packet, 2, page);
  AddStringWhenGiven(*packet, 3, third);
  return packet;
}

PacketPtr BuildKickUser(HWND window, LPCTSTR userName, LPCTSTR room) {
  if (!userName || !room) return nullptr;
  auto packet = NewPacket(PKT_KICK_USER, window);
  // The room goes first on the wire although it is the last argument; both are texts, so the
  // compiler will not catch a swap.
  AddString(*packet, 1, room);
  AddString(*packet, 2, userName);
  return packet;
}

PacketPtr BuildGroupChatInvite(HWND window, LPCTSTR peer, LPCTSTR invitee, LPCTSTR groupChatId) {
  // The invitee is required, plus at least one of peer and group chat id. When both are given the
  // group chat id wins and the peer is not sent.
  if (!invitee || (!peer && !groupChatId)) return nullptr;
  // A group chat that exists takes the invitee in; otherwise the private
  // chat with the peer becomes a new group chat.
  auto packet = NewPacket(groupChatId ? PKT_INVITE_TO_GROUP_CHAT : PKT_START_GROUP_CHAT, window);
  AddString(*packet, 1, groupChatId ? groupChatId : peer);
  AddString(*packet, 2, invitee);
  return packet;
}

PacketPtr BuildCallBack(HWND window, LPCTSTR origin, LPCTSTR destination, int stage) {
  if (!origin || !destination) return nullptr;
  auto packet = NewPacket(PKT_CALL_BACK, window);
  AddString(*packet, 1, origin);
  AddString(*packet, 2, destination);
  // The stage sits in field 4; number 3 is not used by this request.
  AddByte(*packet, 4, stage);
  return packet;
}

PacketPtr BuildVoipCall(HWND window, int field1, LPCTSTR callee, int serverId, LPCTSTR serverAddress, int request,
                        int field6) {
  if (!callee || !serverAddress) return nullptr;
  auto packet = NewPacket(PKT_VOIP_CALL, window);
  AddByte(*packet, 1, field1);
  AddString(*packet, 2, callee);
  // Server id and address are fields 3 and 4 here but 2 and 3 in BuildVoipReady, which has no
  // leading byte field; the two layouts cannot share a reader.
  AddInt(*packet, 3, serverId);
  AddString(*packet, 4, serverAddress);
  AddByte(*packet, 5, request);
  AddByte(*packet, 6, field6);
  return packet;
}

PacketPtr BuildVoipReady(HWND window, LPCTSTR caller, int serverId, LPCTSTR serverAddress, int field4, int field5) {
  if (!caller || !serverAddress) return nullptr;
  auto packet = NewPacket(PKT_VOIP_READY, window);
  AddString(*packet, 1, caller);
  AddInt(*packet, 2, serverId);
  AddString(*packet, 3, serverAddress);
  AddByte(*packet, 4, field4);
  AddByte(*packet, 5, field5);
  return packet;
}

PacketPtr BuildInviteFriend(HWND window, LPCTSTR mobileNumber, LPCTSTR ownName) {
  // Both texts must be non-null; an empty one is still sent, as a field of length 0.
  if (!mobileNumber || !ownName) return nullptr;
  auto packet = NewPacket(PKT_INVITE_FRIEND, window);
  AddString(*packet, 1, mobileNumber);
  AddString(*packet, 2, ownName);
  return packet;
}
