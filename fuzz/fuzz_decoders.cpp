// libFuzzer target: every decoder of a received packet, on whatever packet
// arbitrary bytes parse into, read as each decoder's type. Nothing is read
// past the input; a record a decoder takes holds only what its checks let
// through (ids in range, names without control characters and within their
// bounds), and a refusal always names its reason.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "net/chat_decoders.h"
#include "net/contact_decoders.h"
#include "net/field_readers.h"
#include "net/login_reply.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/session_decoders.h"
#include "received_packet.h"

namespace {

// Aborting is how libFuzzer learns of a broken rule, and unlike assert it also works in builds
// with NDEBUG.
void Check(bool ok) {
  if (!ok) std::abort();
}

// An empty text passes; where a name is required, the caller checks that separately.
bool SafeName(const CString& text, int maxLength) { return text.GetLength() <= maxLength && !fields::HasControl(text); }

// Holds in both directions: a record must come with kNone, and a missing record must come with
// some other reason.
template <typename T>
void CheckRefusal(const Decoded<T>& decoded) {
  Check(static_cast<bool>(decoded) == (decoded.Refusal() == DecodeRefusal::kNone));
}

// Runs all decoders on the same fields under the given type, not just the decoder meant for it, so
// each also meets packets of foreign types. The packet is changed: it keeps the new type
// afterwards.
void DecodeAs(CPacket& packet, short type) {
  packet.SetType(type);
  using decoders::kMaxReceivedAddress;
  using decoders::kMaxReceivedName;

  const auto contact = DecodeContact(packet);
  CheckRefusal(contact);
  if (contact) {
    // A contact may be taken from a PKT_CONTACT only, whatever the fields look like. Group id 0 is
    // allowed, contact id 0 is not.
    Check(type == PKT_CONTACT && contact->id > 0 && contact->groupId >= 0);
    for (const CString* name : {&contact->displayName, &contact->mobileNumber, &contact->userName, &contact->msnId,
                                &contact->aimId, &contact->yahooId, &contact->gtalkId}) {
      Check(SafeName(*name, kMaxReceivedName));
    }
    // Contacts and group headers answer the same IsGroupHeader question, so a received contact
    // must never pass for a header; the group check below tests the opposite case.
    Check(!contact->ToContact().IsGroupHeader());
  }
  const auto group = DecodeGroup(packet);
  CheckRefusal(group);
  if (group) {
    // Unlike a contact's names, which may be empty, a group must have one.
    Check(group->groupId >= 0 && !group->name.IsEmpty() && SafeName(group->name, kMaxReceivedName));
    Check(group->ToHeader().IsGroupHeader());
  }
  const auto presence = DecodePresence(packet);
  CheckRefusal(presence);
  if (presence) Check(presence->contactId > 0);
  const auto request = DecodeContactRequest(packet);
  CheckRefusal(request);
  if (request) {
    // The requester is required, while the profile address may be empty and has its own length
    // limit.
    Check(!request->requester.IsEmpty() && SafeName(request->requester, kMaxReceivedName));
    Check(SafeName(request->profileUrl, kMaxReceivedAddress));
  }
  const auto file = DecodeFileReceived(packet);
  CheckRefusal(file);
  if (file) Check(SafeName(file->address, kMaxReceivedAddress));

  const auto message = DecodeMessage(packet);
  CheckRefusal(message);
  // Channel and chat kind must fit in one byte, 0 to 255; the message text isn't checked here.
  if (message) Check(message->channel >= 0 && message->channel <= 255 && message->chatKind <= 255);
  const auto opened = DecodeGroupChatOpened(packet);
  CheckRefusal(opened);
  if (opened) Check(!opened->groupChatId.IsEmpty() && !fields::HasControl(opened->groupChatId));
  const auto room = DecodeRoomRow(packet);
  CheckRefusal(room);
  // Only presence and length are checked for a room name, not control characters.
  if (room) Check(!room->name.IsEmpty() && room->name.GetLength() <= decoders::kMaxRoomName);
  const auto pages = DecodeRoomPages(packet);
  CheckRefusal(pages);
  if (pages) Check(*pages >= 0 && *pages <= 255);
  // The entries aren't looked at; what is checked is that result and reason agree, as for the
  // alert, status, menu, emoticon list and account decoders below.
  CheckRefusal(DecodeNameList(packet));
  const auto emoticon = DecodeEmoticon(packet);
  CheckRefusal(emoticon);
  if (emoticon) {
    const CPacketField* gif = packet.FindField(4);
    // The picture must have exactly the length of field 4, so no byte is lost or added; a packet
    // without that field must give an empty picture.
    Check(emoticon->gif.size() == (gif ? gif->GetLength() : 0u));
  }

  CheckRefusal(DecodeAlert(packet));
  CheckRefusal(DecodeImStatus(packet));
  CheckRefusal(DecodeMenuEntry(packet));
  CheckRefusal(DecodeEmoticonList(packet));
  const auto offer = DecodeVoipOffer(packet);
  CheckRefusal(offer);
  // A caller is required and may hold no control character; its length isn't checked here.
  if (offer) Check(!offer->caller.IsEmpty() && !fields::HasControl(offer->caller));
  CheckRefusal(DecodeImAccounts(packet));
  (void)ErrorText(packet);
  (void)ReplyText(packet);
  (void)DecodeLoginReply(packet);
}

}  // namespace

// Bytes that don't parse into a packet end the run early. Otherwise one input exercises the
// decoders under every listed type, so the fuzzer needn't find each type number by itself.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CPacket packet;
  if (!ParseReceivedPacket(data, size, &packet)) return 0;
  // Saved first, because DecodeAs overwrites the packet's type. It leads the list so that types
  // not named there are tried too; a listed one simply runs twice.
  const short wire = packet.GetType();
  for (short type : {wire,
                     PKT_ERROR,
                     PKT_OK,
                     PKT_ALERT,
                     PKT_HELP_TEXT,
                     PKT_IM_STATUS,
                     PKT_GROUP,
                     PKT_CONTACT,
                     PKT_PRESENCE,
                     PKT_CONTACT_REQUEST,
                     PKT_BLOCK_LIST,
                     PKT_MESSAGE,
                     PKT_FILE_RECEIVED,
                     PKT_ROOM,
                     PKT_ROOM_PAGES,
                     PKT_ROOM_USERS,
                     PKT_GROUP_CHAT_OPENED,
                     PKT_GROUP_CHAT_USERS,
                     PKT_VOIP_INCOMING,
                     PKT_IM_ACCOUNTS,
                     PKT_MENU_ENTRY,
                     PKT_EMOTICON,
                     PKT_EMOTICON_LIST,
                     PKT_LOGIN_OK}) {
    // The packet is reused rather than parsed again, so each round sees the same fields and only
    // the type differs.
    DecodeAs(packet, type);
  }
  return 0;
}
