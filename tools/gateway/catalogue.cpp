/*
 * Keeps one table of packet kinds, with their direction and numbered fields, and uses it both to
 * turn packets into readable text and to build packets from typed values. Decode takes a CPacket,
 * finds its row with FindSpec and its fields with FindField, and fills DecodedField records that
 * the ToString methods render. In the other direction, BuildPacketFromText splits a line into
 * FieldValue items and hands them to BuildPacket, which checks them against the row through
 * AddValue. The table is the only shared state: it is built on first use and is constant
 * afterwards, so no setup call is needed.
 */
#include "catalogue.h"

#include <cctype>
#include <cstdio>
#include <limits>

#include "net/packet_types.h"
#include "net/packet_utf.h"

namespace gateway {

namespace {

using FT = FieldType;
// A row's direction is part of its lookup key, so one packet type can have a different field
// layout per direction.
constexpr Direction kUp = Direction::kToGateway;
constexpr Direction kDown = Direction::kToClient;
constexpr Direction kLocal = Direction::kLocal;
// Marks fields whose value DecodedField::ToString withholds, printing only the byte count. The
// mark has no effect on building a packet.
constexpr Secrecy kSecret = Secrecy::kSecret;

// The number that opens a field entry is its key in the packet, not its position, so gaps such as
// the step from 3 to 5 in PKT_LOGIN are meaningful and must stay. Row order matters only when a
// type has several rows and none has the wanted direction: FindSpec then returns the first.
// PKT_MESSAGE is the type with two rows, one for each way. Within a row, a repeated field number
// would hide the later entry, because FindField stops at the first match.
std::vector<PacketSpec> MakeCatalogue() {
  return {
      // ---- replies and control
      {PKT_ERROR, "PKT_ERROR", kDown, {{2, FT::kText, "error text"}}},
      {PKT_OK, "PKT_OK", kDown, {{1, FT::kText, "text"}}},
      {PKT_PING, "PKT_PING", kUp, {}},
      {PKT_PING_REPLY, "PKT_PING_REPLY", kDown, {}},
      {PKT_ALERT, "PKT_ALERT", kDown, {{1, FT::kShort, "level"}, {2, FT::kText, "text"}}},
      {PKT_HELP_TEXT, "PKT_HELP_TEXT", kDown, {{1, FT::kText, "help text"}}},
      {PKT_GET_HELP, "PKT_GET_HELP", kUp, {{1, FT::kInt, "topic"}}},

      // ---- account
      {PKT_REGISTER,
       "PKT_REGISTER",
       kUp,
       {{1, FT::kByte, "version"},
        {2, FT::kText, "user name"},
        {3, FT::kText, "password", kSecret},
        {4, FT::kText, "mobile number"}}},

      // ---- session and login
      {PKT_LOGIN,
       "PKT_LOGIN",
       kUp,
       {{1, FT::kShort, "protocol"},
        {2, FT::kByte, "client kind"},
        {3, FT::kShort, "version"},
        {5, FT::kText, "user name"},
        {7, FT::kText, "edition"},
        {8, FT::kText, "device"},
        {9, FT::kByte, "presence"},
        {10, FT::kByte, "wifi"},
        {11, FT::kInt, "field 11"},
        {12, FT::kInt, "screen width"},
        {13, FT::kInt, "screen height"},
        {14, FT::kInt, "field 14"}}},
      {PKT_LOGIN_CHALLENGE,
       "PKT_LOGIN_CHALLENGE",
       kDown,
       {{1, FT::kBytes, "challenge"}, {2, FT::kBytes, "session id"}}},
      {PKT_LOGIN_RESPONSE, "PKT_LOGIN_RESPONSE", kUp, {{1, FT::kInt, "answer", kSecret}}},
      {PKT_LOGIN_OK,
       "PKT_LOGIN_OK",
       kDown,
       {{1, FT::kText, "mobile number"},
        {2, FT::kByte, "activated"},
        {3, FT::kText, "announcement"},
        {4, FT::kByte, "show announcement"},
        {5, FT::kText, "SIP servers"},
        {6, FT::kByte, "MSN stored"},
        {7, FT::kByte, "AIM stored"},
        {8, FT::kByte, "Yahoo! stored"},
        {11, FT::kText, "field 11"},
        {12, FT::kText, "field 12"},
        {13, FT::kText, "mail page"},
        {14, FT::kInt, "unread mail"},
        {17, FT::kByte, "Google Talk stored"}}},
      {PKT_AUTH_CODE, "PKT_AUTH_CODE", kUp, {{1, FT::kText, "code"}}},
      {PKT_RESEND_AUTH_CODE, "PKT_RESEND_AUTH_CODE", kUp, {{1, FT::kText, "mobile number"}}},
      {PKT_IM_SIGN_IN,
       "PKT_IM_SIGN_IN",
       kUp,
       {{1, FT::kByte, "network"}, {2, FT::kByte, "sign in"}, {3, FT::kByte, "show offline"}}},
      {PKT_IM_STATUS,
       "PKT_IM_STATUS",
       kDown,
       {{1, FT::kByte, "network"}, {2, FT::kByte, "status"}, {3, FT::kText, "reason"}}},
      {PKT_LOGOUT, "PKT_LOGOUT", kUp, {}},
      {PKT_SESSION_ENDED, "PKT_SESSION_ENDED", kDown, {}},
      {PKT_IM_SIGN_OUT, "PKT_IM_SIGN_OUT", kUp, {{1, FT::kByte, "network"}}},

      // ---- contact list, contacts and groups
      {PKT_GET_CONTACT_LIST, "PKT_GET_CONTACT_LIST", kUp, {}},
      {PKT_GROUP, "PKT_GROUP", kDown, {{1, FT::kInt, "group id"}, {2, FT::kText, "group name"}}},
      {PKT_CONTACT,
       "PKT_CONTACT",
       kDown,
       {{1, FT::kInt, "contact id"},
        {2, FT::kInt, "group id"},
        {3, FT::kText, "display name"},
        {8, FT::kText, "mobile number"},
        {12, FT::kText, "user"},
        {13, FT::kByte, "presence"},
        {14, FT::kText, "MSN user"},
        {15, FT::kByte, "MSN presence"},
        {16, FT::kText, "AIM user"},
        {17, FT::kByte, "AIM presence"},
        {18, FT::kText, "Yahoo! user"},
        {19, FT::kByte, "Yahoo! presence"},
        {22, FT::kText, "Google Talk user"},
        {23, FT::kByte, "Google Talk presence"}}},
      {PKT_CONTACT_LIST_END, "PKT_CONTACT_LIST_END", kDown, {}},
      {PKT_PRESENCE,
       "PKT_PRESENCE",
       kDown,
       {{1, FT::kInt, "contact id"},
        {2, FT::kByte, "presence"},
        {3, FT::kByte, "MSN presence"},
        {4, FT::kByte, "AIM presence"},
        {5, FT::kByte, "Yahoo! presence"},
        {7, FT::kByte, "Google Talk presence"}}},
      {PKT_ADD_CONTACT,
       "PKT_ADD_CONTACT",
       kUp,
       {{2, FT::kInt, "group id"},
        {3, FT::kText, "display name"},
        {8, FT::kText, "mobile number"},
        {12, FT::kText, "user"},
        {14, FT::kText, "MSN user"},
        {16, FT::kText, "AIM user"},
        {18, FT::kText, "Yahoo! user"},
        {22, FT::kText, "Google Talk user"},
        {24, FT::kByte, "share mobile"}}},
      {PKT_DELETE_CONTACT, "PKT_DELETE_CONTACT", kUp, {{1, FT::kInt, "contact id"}}},
      {PKT_UPDATE_CONTACT,
       "PKT_UPDATE_CONTACT",
       kUp,
       {{1, FT::kInt, "contact id"},
        {2, FT::kInt, "group id"},
        {3, FT::kText, "display name"},
        {8, FT::kText, "mobile number"},
        {12, FT::kText, "user"},
        {14, FT::kText, "MSN user"},
        {16, FT::kText, "AIM user"},
        {18, FT::kText, "Yahoo! user"},
        {22, FT::kText, "Google Talk user"}}},
      {PKT_ADD_GROUP, "PKT_ADD_GROUP", kUp, {{2, FT::kText, "group name"}}},
      {PKT_DELETE_GROUP, "PKT_DELETE_GROUP", kUp, {{1, FT::kInt, "group id"}}},
      {PKT_RENAME_GROUP, "PKT_RENAME_GROUP", kUp, {{1, FT::kInt, "group id"}, {2, FT::kText, "new name"}}},
      {PKT_MOVE_CONTACT, "PKT_MOVE_CONTACT", kUp, {{1, FT::kInt, "contact id"}, {2, FT::kInt, "group id"}}},
      {PKT_CONTACT_REQUEST,
       "PKT_CONTACT_REQUEST",
       kDown,
       {{1, FT::kText, "requester"}, {2, FT::kText, "profile page"}}},
      {PKT_ALLOW_CONTACT_REQUEST,
       "PKT_ALLOW_CONTACT_REQUEST",
       kUp,
       {{1, FT::kText, "requester"},
        {2, FT::kByte, "add back"},
        {3, FT::kInt, "group id"},
        {4, FT::kByte, "share mobile"}}},
      {PKT_REJECT_CONTACT_REQUEST, "PKT_REJECT_CONTACT_REQUEST", kUp, {{1, FT::kText, "requester"}}},
      {PKT_GET_BLOCK_LIST, "PKT_GET_BLOCK_LIST", kUp, {{1, FT::kByte, "list"}}},
      {PKT_BLOCK_LIST, "PKT_BLOCK_LIST", kDown, {{2, FT::kText, "blocked users"}}},
      {PKT_BLOCK_USER, "PKT_BLOCK_USER", kUp, {{1, FT::kText, "user"}, {2, FT::kByte, "block"}}},

      // ---- messages, files, mail, photos, presence
      {PKT_MESSAGE,
       "PKT_MESSAGE",
       kUp,
       {{1, FT::kByte, "channel"},
        {2, FT::kText, "sender"},
        {3, FT::kByte, "chat kind"},
        {4, FT::kText, "recipient"},
        // A group id (int) in a private message, the message kind (short)
        // in a group chat or room message.
        {5, FT::kShortOrInt, "group id or kind"},
        {6, FT::kShort, "message kind"},
        {8, FT::kText, "content"}}},
      {PKT_MESSAGE,
       "PKT_MESSAGE",
       kDown,
       {{1, FT::kByte, "channel"},
        {2, FT::kText, "sender"},
        {3, FT::kByte, "chat kind"},
        {4, FT::kText, "peer"},
        {5, FT::kInt, "group chat id"},
        {6, FT::kShort, "message kind"},
        {8, FT::kText, "text"},
        {9, FT::kByte, "info"},
        {11, FT::kText, "emoticon keys"}}},
      {PKT_FILE_RECEIVED, "PKT_FILE_RECEIVED", kDown, {{4, FT::kText, "prompt"}, {5, FT::kText, "file page"}}},
      {PKT_MAIL_COUNT, "PKT_MAIL_COUNT", kDown, {{1, FT::kInt, "unread mail"}}},
      {PKT_UPLOAD_PHOTO,
       "PKT_UPLOAD_PHOTO",
       kUp,
       {{1, FT::kShort, "field 1"}, {2, FT::kBytes, "photo"}, {4, FT::kShort, "field 4"}}},
      {PKT_SET_PRESENCE, "PKT_SET_PRESENCE", kUp, {{1, FT::kByte, "presence"}}},

      // ---- chat rooms
      {PKT_GET_ROOMS,
       "PKT_GET_ROOMS",
       kUp,
       {{1, FT::kText, "search"}, {2, FT::kByte, "page"}, {3, FT::kText, "field 3"}}},
      {PKT_ROOM, "PKT_ROOM", kDown, {{1, FT::kText, "room"}, {3, FT::kInt, "capacity"}, {4, FT::kInt, "users"}}},
      {PKT_ROOM_PAGES, "PKT_ROOM_PAGES", kDown, {{1, FT::kByte, "pages"}}},
      {PKT_JOIN_ROOM, "PKT_JOIN_ROOM", kUp, {{1, FT::kText, "room"}}},
      {PKT_LEAVE_ROOM, "PKT_LEAVE_ROOM", kUp, {{1, FT::kText, "room"}}},
      {PKT_CREATE_ROOM, "PKT_CREATE_ROOM", kUp, {{1, FT::kText, "room"}}},
      {PKT_KICK_USER, "PKT_KICK_USER", kUp, {{1, FT::kText, "room"}, {2, FT::kText, "user"}}},
      {PKT_GET_ROOM_USERS, "PKT_GET_ROOM_USERS", kUp, {{1, FT::kText, "room"}}},
      {PKT_ROOM_USERS, "PKT_ROOM_USERS", kDown, {{2, FT::kText, "users"}}},

      // ---- group chats
      {PKT_GROUP_CHAT_OPENED,
       "PKT_GROUP_CHAT_OPENED",
       kDown,
       {{1, FT::kText, "group chat id"}, {2, FT::kText, "peer"}}},
      {PKT_START_GROUP_CHAT, "PKT_START_GROUP_CHAT", kUp, {{1, FT::kText, "peer"}, {2, FT::kText, "invitee"}}},
      {PKT_INVITE_TO_GROUP_CHAT,
       "PKT_INVITE_TO_GROUP_CHAT",
       kUp,
       {{1, FT::kText, "group chat id"}, {2, FT::kText, "invitee"}}},
      {PKT_LEAVE_GROUP_CHAT, "PKT_LEAVE_GROUP_CHAT", kUp, {{1, FT::kText, "group chat id"}}},
      {PKT_GET_GROUP_CHAT_USERS, "PKT_GET_GROUP_CHAT_USERS", kUp, {{1, FT::kText, "group chat id"}}},
      {PKT_GROUP_CHAT_USERS, "PKT_GROUP_CHAT_USERS", kDown, {{2, FT::kText, "users"}}},

      // ---- calls and invitations
      {PKT_CALL_BACK,
       "PKT_CALL_BACK",
       kUp,
       {{1, FT::kText, "origin"}, {2, FT::kText, "destination"}, {4, FT::kByte, "ask terms"}}},
      {PKT_VOIP_CALL,
       "PKT_VOIP_CALL",
       kUp,
       {{1, FT::kByte, "field 1"},
        {2, FT::kText, "callee"},
        {3, FT::kInt, "SIP server id"},
        {4, FT::kText, "SIP server"},
        {5, FT::kByte, "first request"},
        {6, FT::kByte, "field 6"}}},
      {PKT_VOIP_INCOMING,
       "PKT_VOIP_INCOMING",
       kDown,
       {{1, FT::kText, "caller"},
        {2, FT::kText, "field 2"},
        {3, FT::kInt, "SIP server id"},
        {4, FT::kText, "SIP server"},
        {5, FT::kShort, "field 5"}}},
      {PKT_VOIP_READY,
       "PKT_VOIP_READY",
       kUp,
       {{1, FT::kText, "caller"},
        {2, FT::kInt, "SIP server id"},
        {3, FT::kText, "SIP server"},
        {4, FT::kByte, "field 4"},
        {5, FT::kByte, "field 5"}}},
      {PKT_INVITE_FRIEND, "PKT_INVITE_FRIEND", kUp, {{1, FT::kText, "mobile number"}, {2, FT::kText, "own name"}}},

      // ---- account details, IM accounts, pages, menus, emoticons
      {PKT_FORGOT_DETAILS, "PKT_FORGOT_DETAILS", kUp, {{2, FT::kText, "mobile number"}}},
      {PKT_GET_IM_ACCOUNTS, "PKT_GET_IM_ACCOUNTS", kUp, {}},
      {PKT_IM_ACCOUNTS,
       "PKT_IM_ACCOUNTS",
       kDown,
       {{6, FT::kInt, "number"},
        {12, FT::kText, "text"},
        {15, FT::kText, "MSN user"},
        {18, FT::kText, "Yahoo! user"},
        {21, FT::kText, "AIM user"},
        {24, FT::kText, "Google Talk user"}}},
      // An enabled account without user name sends int 0 in its user and
      // password fields; the readable form shows those as bytes.
      {PKT_SET_IM_ACCOUNTS,
       "PKT_SET_IM_ACCOUNTS",
       kUp,
       {{6, FT::kInt, "number"},
        {12, FT::kText, "text"},
        {15, FT::kText, "MSN user"},
        {16, FT::kText, "MSN password", kSecret},
        {17, FT::kInt, "MSN field"},
        {18, FT::kText, "Yahoo! user"},
        {19, FT::kText, "Yahoo! password", kSecret},
        {20, FT::kInt, "Yahoo! field"},
        {21, FT::kText, "AIM user"},
        {22, FT::kText, "AIM password", kSecret},
        {23, FT::kInt, "AIM field"},
        {24, FT::kText, "Google Talk user"},
        {25, FT::kText, "Google Talk password", kSecret},
        {26, FT::kInt, "Google Talk field"}}},
      {PKT_GET_PAGE_URL, "PKT_GET_PAGE_URL", kUp, {{1, FT::kByte, "page kind"}, {2, FT::kText, "user"}}},
      {PKT_MENU_ENTRY,
       "PKT_MENU_ENTRY",
       kDown,
       {{1, FT::kInt, "category"}, {2, FT::kInt, "position"}, {3, FT::kText, "text"}, {4, FT::kText, "address"}}},
      {PKT_GET_EMOTICON, "PKT_GET_EMOTICON", kUp, {{1, FT::kText, "key"}}},
      {PKT_EMOTICON,
       "PKT_EMOTICON",
       kDown,
       {{1, FT::kText, "keys"}, {2, FT::kText, "alternate keys"}, {3, FT::kText, "name"}, {4, FT::kBytes, "GIF"}}},
      {PKT_EMOTICON_LIST,
       "PKT_EMOTICON_LIST",
       kDown,
       {{1, FT::kText, "hot keys"}, {2, FT::kText, "alternate hot keys"}}},

      // ---- local requests
      {PKT_FETCH_PAGE, "PKT_FETCH_PAGE", kLocal, {{1, FT::kText, "address"}, {2, FT::kText, "form data"}}},
      {PKT_FETCH_IMAGE, "PKT_FETCH_IMAGE", kLocal, {{1, FT::kText, "address"}}},
      {PKT_HTTP_POLL, "PKT_HTTP_POLL", kLocal, {}},
  };
}

// Writes two lowercase digits per byte, high half first, so the bytes 10 and 255 give "0aff". Only
// the first limit bytes are written: 40 bytes with the default limit give 64 digits followed by
// "...", and callers print the full length separately.
std::string Hex(const std::vector<std::uint8_t>& bytes, std::size_t limit = 32) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  if (bytes.size() > limit) out += "...";
  return out;
}

// Text is shown as text only when it is valid UTF-8 without control
// characters; anything else is shown as bytes, so a log line stays one line.
bool IsPrintableUtf8(const std::vector<std::uint8_t>& bytes) {
  // Empty input skips the loop and passes, so an empty text field is shown as a pair of quotes and
  // not as zero bytes.
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::uint8_t b = bytes[i];
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
      if (b < 0x20 || b == 0x7F) return false;
      ++i;
      continue;
    }
    // The lead byte tells how many continuation bytes follow and supplies the top bits of the code
    // point. For E2 82 AC, extra is 2 and cp starts at 2; the continuation bytes then make it 130
    // and 8364, which is U+20AC.
    if ((b & 0xE0) == 0xC0) {
      extra = 1;
      cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2;
      cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3;
      cp = b & 0x07;
    } else {
      // A continuation byte in the lead position (80 to BF) or a lead byte from F8 upwards cannot
      // start a sequence.
      return false;
    }
    // The sum i + extra is the index of the sequence's last byte. Checking it first keeps the
    // inner loop within the vector when the text is cut off: E2 82 alone gives 0 + 2 >= 2 and is
    // refused.
    if (i + extra >= bytes.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (bytes[i + k] & 0x3F);
    }
    // Smallest code point that needs this many continuation bytes, indexed by extra. It refuses
    // overlong forms: C0 AF decodes to 0x2F, which is below 0x80. The same test refuses surrogates
    // and values above U+10FFFF, which UTF-8 does not allow.
    static const std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// The length decides the sign: two and four bytes are read as signed, so FF FE gives -2, while a
// single byte takes the default branch and stays in 0 to 255, so FF gives 255. Decode passes only
// one, two or four bytes; with more than eight, the leading ones would be shifted out.
std::int64_t BigEndian(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t v = 0;
  for (std::uint8_t b : bytes) v = (v << 8) | b;
  switch (bytes.size()) {
    case 2:
      return static_cast<std::int16_t>(v);
    case 4:
      return static_cast<std::int32_t>(v);
    default:
      return static_cast<std::int64_t>(v);
  }
}

// Escapes just the quote and the backslash, the two characters that LineReader::Quoted treats
// specially, so quoted output can be read back by BuildPacketFromText. The text a"b becomes
// "a\"b".
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// Supplies the wording for AddValue's error messages. The switch has no default, which lets a
// compiler warn when a new FieldType is not handled; the "?" is reached only by a value outside
// the listed ones.
const char* TypeWord(FieldType type) {
  switch (type) {
    case FT::kByte:
      return "byte";
    case FT::kShort:
      return "short";
    case FT::kInt:
      return "int";
    case FT::kText:
      return "text";
    case FT::kBytes:
      return "bytes";
    case FT::kShortOrInt:
      return "short or int";
  }
  return "?";
}

}  // namespace

// Returns a pointer into this spec's own vector, or null for a number the row does not list. For
// rows of the catalogue the pointer stays valid as long as the catalogue does.
const FieldSpec* PacketSpec::FindField(short number) const {
  for (const FieldSpec& f : fields)
    if (f.number == number) return &f;
  return nullptr;
}

// The function-local static is built at the first call, and the language guarantees that
// concurrent first calls build it once. It also works when called during the start-up of other
// static objects. The vector never changes afterwards, so callers can keep pointers to its rows.
const std::vector<PacketSpec>& Catalogue() {
  static const std::vector<PacketSpec> catalogue = MakeCatalogue();
  return catalogue;
}

// A row with the wanted direction wins; otherwise the first row of that type is returned, whatever
// its direction. Asking for PKT_PING with kToClient therefore yields its kToGateway row. A
// non-null result does not prove that the packet travels in the requested direction; null means
// the type is in no row.
const PacketSpec* FindSpec(short type, Direction direction) {
  const PacketSpec* any = nullptr;
  for (const PacketSpec& spec : Catalogue()) {
    if (spec.type != type) continue;
    if (spec.direction == direction) return &spec;
    if (!any) any = &spec;
  }
  return any;
}

// Follows the same rule of exact direction first, then first row found. The prefix is optional, so
// "LOGIN" and "PKT_LOGIN" find the same row, but the comparison is case-sensitive.
const PacketSpec* FindSpec(std::string_view name, Direction direction) {
  std::string full(name);
  // Searching backwards from position 0 can only match at the very start, which makes this a
  // prefix test without scanning the rest of the name.
  if (full.rfind("PKT_", 0) != 0) full = "PKT_" + full;
  const PacketSpec* any = nullptr;
  for (const PacketSpec& spec : Catalogue()) {
    if (full != spec.name) continue;
    if (spec.direction == direction) return &spec;
    if (!any) any = &spec;
  }
  return any;
}

// The direction passed here does not limit the result, because FindSpec falls back to other
// directions and both PKT_MESSAGE rows carry the same name. An unlisted type 999 gives "type 999".
std::string TypeName(short type) {
  const PacketSpec* spec = FindSpec(type, Direction::kToClient);
  return spec ? spec->name : "type " + std::to_string(type);
}

// ---- Reading ----------------------------------------------------------------------

std::string DecodedField::ToString() const {
  // The output starts with number and label, as in: 5 user name="bob".
  std::string out = std::to_string(number) + " " + label + "=";
  // This test must come before the one for malformed values. Otherwise a password that is not
  // printable UTF-8 would be written to the log as hex.
  if (secret) return out + "<secret, " + std::to_string(bytes.size()) + " bytes>";
  // A value that does not fit its table type is shown as raw bytes, so the mismatch is visible
  // instead of being hidden behind a wrong number. The count is the full length, even where Hex
  // cuts the digits short.
  if (!wellFormed) return out + "<" + std::to_string(bytes.size()) + " bytes: " + Hex(bytes) + ">";
  switch (type) {
    case FT::kByte:
    case FT::kShort:
    case FT::kInt:
    case FT::kShortOrInt:
      return out + std::to_string(number_value);
    case FT::kText:
      return out + Quote(text);
    case FT::kBytes:
      return out + "<" + std::to_string(bytes.size()) + " bytes: " + Hex(bytes) + ">";
  }
  return out;
}

// Returns null when the packet did not carry the field. The pointer refers to an element of
// fields, so it ends with this object or with a change to that vector; do not take it from a
// temporary Decode result.
const DecodedField* DecodedPacket::Find(short number) const {
  for (const DecodedField& f : fields)
    if (f.number == number) return &f;
  return nullptr;
}

// An unread mail count of 12 in a packet with id 3 ends in: id 3 {1 unread mail=12}. Fields appear
// in the order in which Decode stored them.
std::string DecodedPacket::ToString() const {
  std::string out = name + " (" + std::to_string(type) + ") id " + std::to_string(id) + " {";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ", ";
    out += fields[i].ToString();
  }
  return out + "}";
}

// Has no failure result: unknown packets, unknown fields and values of the wrong length are still
// returned, marked by known, by the label "?" and by wellFormed, so a log can show whatever
// arrived.
DecodedPacket Decode(const CPacket& packet, Direction direction) {
  DecodedPacket out;
  out.type = packet.GetType();
  out.id = packet.GetId();
  const PacketSpec* spec = FindSpec(out.type, direction);
  out.known = spec != nullptr;
  // Because FindSpec already tried the other directions, a null spec means the type is in no row,
  // and TypeName then yields the "type N" form.
  out.name = spec ? spec->name : TypeName(out.type);
  for (const auto& [number, field] : packet.GetFields()) {
    DecodedField d;
    d.number = number;
    const BYTE* data = field.GetData();
    // With no data pointer, bytes stays empty unless one of the integer kinds below fills it.
    if (data) d.bytes.assign(data, data + field.GetLength());
    // A field built here (not parsed) holds its integers in native order;
    // take them through the getters so both read the same.
    if (field.GetKind() == FIELD_BYTE)
      d.bytes = {field.GetByte()};
    else if (field.GetKind() == FIELD_SHORT) {
      // The value is made unsigned before shifting and split high byte first, the order BigEndian
      // expects. A short of 258 becomes {1, 2}; -2 becomes {FF, FE} and is read back as -2.
      auto v = static_cast<std::uint16_t>(field.GetShort());
      d.bytes = {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    } else if (field.GetKind() == FIELD_INT) {
      auto v = static_cast<std::uint32_t>(field.GetInt());
      d.bytes = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                 static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    }
    // A field missing from the row, or any field of an unknown packet, is treated as plain bytes
    // with the label "?" and is not secret.
    const FieldSpec* fs = spec ? spec->FindField(number) : nullptr;
    d.label = fs ? fs->label : "?";
    d.type = fs ? fs->type : FT::kBytes;
    d.secret = fs && fs->secrecy == Secrecy::kSecret;
    const std::size_t n = d.bytes.size();
    // Numbers are judged by length alone: an int field holding two bytes is malformed and is later
    // shown as hex. The kBytes case leaves wellFormed at its initial value, which does not affect
    // the output, since ToString prints bytes the same way in both cases.
    switch (d.type) {
      case FT::kByte:
        d.wellFormed = n == 1;
        break;
      case FT::kShort:
        d.wellFormed = n == 2;
        break;
      case FT::kInt:
        d.wellFormed = n == 4;
        break;
      case FT::kShortOrInt:
        d.wellFormed = n == 2 || n == 4;
        break;
      case FT::kText:
        d.wellFormed = IsPrintableUtf8(d.bytes);
        if (d.wellFormed) d.text.assign(d.bytes.begin(), d.bytes.end());
        break;
      case FT::kBytes:
        break;
    }
    // Relies on the length checks above, so BigEndian sees only lengths it handles. For malformed,
    // text and bytes fields number_value is not set here; check wellFormed and type before using
    // it.
    if (d.wellFormed && d.type != FT::kText && d.type != FT::kBytes) d.number_value = BigEndian(d.bytes);
    out.fields.push_back(std::move(d));
  }
  return out;
}

// ---- Building -----------------------------------------------------------------------

FieldValue::FieldValue(short n, std::u16string_view text)
    : number(n), kind(Kind::kText), text(packet_utf::Utf16ToUtf8(text.data(), text.size())) {}

namespace {

// Returns false so that a caller can report and leave in one statement. The error pointer may be
// null, in which case the message is dropped.
bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// Adds one value to the packet after checking that its form suits the table type: text for text or
// bytes fields, integers for the number types, raw for any type. On failure it returns false and
// the error names the field by number and label.
bool AddValue(CPacket& packet, const FieldSpec& spec, const FieldValue& value, std::string* error) {
  CPacketField field;
  const std::string where = "field " + std::to_string(spec.number) + " (" + spec.label + ")";
  // Raw bytes go in without comparing their length with the table type, so an int field can be
  // given three bytes. Decode would then show that field as malformed.
  if (value.kind == FieldValue::Kind::kRaw) {
    field.InitBytes(spec.number, value.raw.data(), static_cast<DWORD>(value.raw.size()));
  } else if (value.kind == FieldValue::Kind::kText) {
    if (spec.type != FT::kText && spec.type != FT::kBytes)
      return Fail(error, where + " is " + TypeWord(spec.type) + ", not text");
    field.InitBytes(spec.number, value.text.data(), static_cast<DWORD>(value.text.size()));
  } else {
    const std::int64_t v = value.integer;
    auto fits = [v](std::int64_t lo, std::int64_t hi) { return v >= lo && v <= hi; };
    switch (spec.type) {
      case FT::kByte:
        // Bytes are codes and flags (0..255); a -1 written by habit is let through as 255.
        if (!fits(-128, 255)) return Fail(error, where + ": " + std::to_string(v) + " does not fit a byte");
        // The cast keeps the low eight bits, so -128 to -1 become 128 to 255.
        field.InitByte(spec.number, static_cast<BYTE>(v));
        break;
      case FT::kShort:
        // The range joins the signed and unsigned readings of 16 bits, -32768 to 65535. Both 65535
        // and -1 are stored as the same two bytes, and Decode shows either as -1.
        if (!fits(std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::uint16_t>::max()))
          return Fail(error, where + ": " + std::to_string(v) + " does not fit a short");
        field.InitShort(spec.number, static_cast<short>(v));
        break;
      // A plain number for a kShortOrInt field is built as a four-byte int, however small it is.
      // To send the two-byte form, give it as raw bytes, for example 5=hex:0001. As with shorts,
      // the range covers both readings, so 4294967295 is stored as -1.
      case FT::kInt:
      case FT::kShortOrInt:
        if (!fits(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::uint32_t>::max()))
          return Fail(error, where + ": " + std::to_string(v) + " does not fit an int");
        field.InitInt(spec.number, static_cast<int>(static_cast<std::int32_t>(v)));
        break;
      case FT::kText:
      case FT::kBytes:
        return Fail(error, where + " is " + TypeWord(spec.type) + ", not a number");
    }
  }
  // A refusal by AddField is reported as a repeated field number, so the first value given is not
  // silently replaced by a later one.
  if (!packet.AddField(field)) return Fail(error, where + " given twice");
  return true;
}

}  // namespace

// Stops at the first bad value and returns no packet, leaving the reason in error; on success
// error is not touched. Fields that are listed in the table but not given are no error, so an
// empty list builds a packet without fields.
std::optional<CPacket> BuildPacket(std::string_view name, const std::vector<FieldValue>& fields, short id,
                                   std::string* error, Direction direction) {
  const PacketSpec* spec = FindSpec(name, direction);
  if (!spec) {
    Fail(error, "unknown packet " + std::string(name));
    return std::nullopt;
  }
  CPacket packet(spec->type, nullptr);
  packet.SetId(id);
  for (const FieldValue& value : fields) {
    // The number must be in the row even for raw values. The direction matters here: PKT_MESSAGE
    // lists field 9 only in its kDown row.
    const FieldSpec* fs = spec->FindField(value.number);
    if (!fs) {
      Fail(error, std::string(spec->name) + " has no field " + std::to_string(value.number));
      return std::nullopt;
    }
    if (!AddValue(packet, *fs, value, error)) return std::nullopt;
  }
  return packet;
}

namespace {

// A cursor that moves only forward over text it does not own. The words it returns are views into
// the same storage, so the line must outlive both the reader and those words.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  // The cast to unsigned char is needed because std::isspace is undefined for negative values
  // other than EOF, which UTF-8 bytes become where char is signed.
  void SkipBlanks() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  // Skips blanks before testing, so trailing blanks do not look like the start of another field.
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= text_.size();
  }
  // Stops before a blank or '=' without consuming it, and returns an empty view if one of these is
  // next or the line has ended. In 5=12 it gives "5", then "12" once Take has removed the '='. A
  // value cannot contain a bare '=': after 5=1 the rest of 5=1=2 starts with '=' and fails as a
  // field number.
  std::string_view Word() {
    SkipBlanks();
    std::size_t start = pos_;
    while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_])) && text_[pos_] != '=') ++pos_;
    return text_.substr(start, pos_ - start);
  }
  // Does not skip blanks, so the '=' must directly follow the field number, and a quoted value
  // must directly follow the '='.
  bool Take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Without an opening quote nothing is consumed, and the caller can try another form of value.
  // Without a closing quote the rest of the line is consumed and out holds partial text; the
  // caller then reads an empty word and reports a bad value.
  bool Quoted(std::string* out) {
    if (!Take('"')) return false;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return true;
      // The character after a backslash is taken as it stands, so \" gives a quote and \n gives
      // the letter n, not a line break.
      if (c == '\\') {
        if (pos_ >= text_.size()) return false;
        c = text_[pos_++];
      }
      *out += c;
    }
    return false;  // no closing quote
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Accepts an optional minus sign and decimal digits, nothing else; out is written only on success.
// The length limit of 20 leaves room for a sign and 19 digits.
bool ParseInteger(std::string_view word, std::int64_t* out) {
  if (word.empty() || word.size() > 20) return false;
  std::size_t i = 0;
  bool negative = false;
  if (word[0] == '-') {
    negative = true;
    i = 1;
    if (word.size() == 1) return false;
  }
  std::int64_t v = 0;
  for (; i < word.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(word[i]))) return false;
    // Tested before multiplying, because signed overflow is undefined. The bound leaves room for
    // any last digit, which also refuses the few largest 64-bit values; these are far above what
    // AddValue takes for an int field.
    if (v > (std::numeric_limits<std::int64_t>::max() - 9) / 10) return false;
    v = v * 10 + (word[i] - '0');
  }
  *out = negative ? -v : v;
  return true;
}

// Needs an even number of digits, in either case, and appends to out. An empty word succeeds with
// no bytes, so "hex:" alone gives an empty field. On a bad digit, bytes converted before it remain
// in out, so callers must ignore out after a failure.
bool ParseHex(std::string_view word, std::vector<std::uint8_t>* out) {
  if (word.size() % 2) return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < word.size(); i += 2) {
    // The even length checked above keeps i + 1 within the word.
    int hi = digit(word[i]), lo = digit(word[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return true;
}

}  // namespace

// Reads a packet name followed by number=value items separated by blanks, for example: ADD_GROUP
// 2="my friends". A value is quoted text, hex: with digits, or a decimal integer. The whole line
// is parsed before the name is looked up, so a syntax error is reported ahead of an unknown
// packet. The direction is the default one of BuildPacket.
std::optional<CPacket> BuildPacketFromText(std::string_view line, short id, std::string* error) {
  LineReader reader(line);
  std::string_view name = reader.Word();
  if (name.empty()) {
    Fail(error, "no packet name");
    return std::nullopt;
  }
  std::vector<FieldValue> fields;
  while (!reader.AtEnd()) {
    std::string_view numberWord = reader.Word();
    std::int64_t number = 0;
    // The range is checked before the cast to short, since 70000 would otherwise wrap to 4464 and
    // address another field. Take comes last because it consumes the '=' when it succeeds.
    if (!ParseInteger(numberWord, &number) || number < std::numeric_limits<short>::min() ||
        number > std::numeric_limits<short>::max() || !reader.Take('=')) {
      Fail(error, "expected <field number>=<value> at \"" + std::string(numberWord) + "\"");
      return std::nullopt;
    }
    const auto n = static_cast<short>(number);
    std::string text;
    // Quotes decide the type: 8="123" gives text, 8=123 gives an integer, which AddValue refuses
    // for a text field.
    if (reader.Quoted(&text)) {
      fields.emplace_back(n, std::move(text));
      continue;
    }
    std::string_view valueWord = reader.Word();
    std::int64_t v = 0;
    std::vector<std::uint8_t> bytes;
    // If the digits after "hex:" are bad, the word falls through to ParseInteger, which refuses it
    // too, and ends as a bad value. The partly filled bytes are not used in that case.
    if (valueWord.rfind("hex:", 0) == 0 && ParseHex(valueWord.substr(4), &bytes)) {
      fields.emplace_back(n, Raw(std::move(bytes)));
    } else if (ParseInteger(valueWord, &v)) {
      fields.emplace_back(n, v);
    } else {
      Fail(error, "field " + std::to_string(n) + ": bad value \"" + std::string(valueWord) + "\"");
      return std::nullopt;
    }
  }
  return BuildPacket(name, fields, id, error);
}

}  // namespace gateway
