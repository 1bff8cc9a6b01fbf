/*
 * Holds the demo gateway's data and answers a client's requests from it. The built-in accounts and
 * the emoticons, drawn and encoded as GIF here, are made once and stay constant; DemoState changes
 * its own copy of the accounts under m_mutex. Install hooks that state into the gateway: a login
 * goes through Lookup, which notes the user in m_current, and later requests go through Handle,
 * which passes on to SessionReply what it has no case for. Requests about the stored account find
 * it by m_current, so they need a successful Lookup first.
 */
#include "demo_data.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "catalogue.h"
#include "demo_chat.h"
#include "demo_pages.h"
#include "net/packet_types.h"

namespace gateway::demo {

namespace {

constexpr int kGroupFriends = 10;
constexpr int kGroupWork = 20;
constexpr int kGroupFamily = 30;

DemoIdentity Id(std::string user, int presence) { return {std::move(user), presence}; }
DemoIdentity None() { return {}; }  // no account on that network

std::vector<DemoAccount> MakeAccounts() {
  std::vector<DemoAccount> accounts;

  // The main demo account: activated, three of the four IM accounts stored
  // (AIM is not, so selecting it opens the account setup), contacts on every
  // network.
  DemoAccount demo;
  demo.user = "demo";
  demo.password = "demo";
  demo.mobile = "+15550100";
  demo.activated = true;
  demo.announcement = "Welcome to the demo gateway.";
  demo.showAnnouncement = 0;
  // The slots are indexed by the integer value of ImNetwork, the same cast that BuildLoginOk,
  // StoredImUser and SignIn use. An empty slot means that no account is stored for that network.
  demo.imUser[0] = "demo@msn.example";
  demo.imUser[1] = "demo_yahoo";
  demo.imUser[2] = "demo@gtalk.example";
  // SetPageBase replaces a non-empty address with the site's mail page and leaves an empty one
  // empty, so this text also marks the account as having mail.
  demo.mailUrl = "http://mail.example/inbox";
  demo.unreadMail = 2;
  demo.groups = {{kGroupFriends, "Friends"}, {kGroupWork, "Work"}, {kGroupFamily, "Family"}};
  // The identities after the mobile number are positional, so None() has to hold the place of each
  // network a contact is not on.
  demo.contacts = {
      {101, kGroupFriends, "Alice", "+15550101", Id("alice", PRESENCE_ONLINE), None(), None(), None(), None()},
      {102, kGroupFriends, "Bruno", "", Id("bruno", PRESENCE_AWAY), Id("bruno@msn.example", PRESENCE_ONLINE), None(),
       None(), None()},
      {103, kGroupFriends, "Chloe", "", None(), None(), Id("chloe_y", PRESENCE_BUSY), None(), None()},
      {104, kGroupWork, "Dmitri", "", None(), None(), None(), Id("dmitri@gtalk.example", PRESENCE_ONLINE), None()},
      {105, kGroupWork, "Esther", "", None(), None(), None(), None(), Id("esther_aim", PRESENCE_ONLINE)},
      {106, kGroupWork, "Farid", "+15550106", Id("farid", PRESENCE_OFFLINE), None(), None(), None(), None()},
      {107, kGroupFamily, "Grandma", "+15550107", None(), None(), None(), None(), None()},
      {108, kGroupFamily, "Zo\xc3\xab", "", Id("zoe", PRESENCE_ROAMING), Id("zoe@msn.example", PRESENCE_OFFLINE),
       Id("zoe_y", PRESENCE_ONLINE), Id("zoe@gtalk.example", PRESENCE_AWAY), Id("zoe_aim", PRESENCE_OFFLINE)},
      {109, kGroupWork, "Hana", "", None(), Id("hana@msn.example", PRESENCE_BUSY), None(), None(), None()},
  };
  // This account has to be pushed first: AddGeneratedContacts adds its groups and contacts to
  // m_accounts.front().
  accounts.push_back(demo);

  // Not activated yet, with an announcement: the activation screen and the
  // announcement come up before the contact list.
  DemoAccount anna;
  anna.user = "anna";
  anna.password = "anna1";
  anna.mobile = "+15550200";
  anna.activated = false;
  anna.announcement = "Service news: group chats are now free for everyone.";
  anna.showAnnouncement = 1;
  anna.groups = {{kGroupFriends, "Friends"}};
  anna.contacts = {
      {201, kGroupFriends, "Alice", "+15550101", Id("alice", PRESENCE_ONLINE), None(), None(), None(), None()},
  };
  accounts.push_back(anna);

  // Every IM account stored and an empty contact list.
  DemoAccount bob;
  bob.user = "bob";
  bob.password = "bob2";
  bob.mobile = "+15550300";
  bob.imUser[0] = "bob@msn.example";
  bob.imUser[1] = "bob_yahoo";
  bob.imUser[2] = "bob@gtalk.example";
  bob.imUser[3] = "bob_aim";
  accounts.push_back(bob);
  return accounts;
}

// A 16 x 16 face on a white ground: palette 0 white, 1 yellow, 2 black, 3 red.
std::vector<std::uint8_t> DrawFace(bool wink) {
  constexpr int kSize = 16;
  std::vector<std::uint8_t> px(kSize * kSize, 0);
  // Pixels lie row by row, the order EncodeGif reads them in: at(5, 6) is index 6 * 16 + 5 = 101.
  auto at = [&](int x, int y) -> std::uint8_t& { return px[static_cast<std::size_t>(y * kSize + x)]; };
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // The centre lies between pixels 7 and 8, which makes the circle symmetric on an even-sized
      // grid. In row 7, x = 0 is about 7.52 away and becomes outline, x = 1 is about 6.52 away and
      // becomes yellow; the corner (0, 0) at about 10.6 stays white.
      const double dx = x - 7.5, dy = y - 7.5;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d <= 7.6) at(x, y) = d >= 6.6 ? 2 : 1;
    }
  }
  // Eyes.
  at(5, 5) = 2;
  at(5, 6) = 2;
  if (wink) {
    at(9, 6) = 2;
    at(10, 6) = 2;
    at(11, 6) = 2;
  } else {
    at(10, 5) = 2;
    at(10, 6) = 2;
  }
  // Mouth.
  for (int x = 5; x <= 10; ++x) at(x, 11) = 3;
  // y grows downwards, so corners one row above the mouth line turn it into a smile.
  at(4, 10) = 3;
  at(11, 10) = 3;
  return px;
}

std::vector<DemoEmoticon> MakeEmoticons() {
  // A pixel's value is its row in this table, so the order has to match the numbers DrawFace
  // writes.
  static const std::uint8_t kPalette[4][3] = {{255, 255, 255}, {255, 214, 0}, {0, 0, 0}, {204, 0, 0}};
  return {
      {":)", ":-) (smile)", "smile", EncodeGif(16, 16, DrawFace(false), kPalette)},
      {";)", ";-) (wink)", "wink", EncodeGif(16, 16, DrawFace(true), kPalette)},
  };
}

// The size test comes first because this form of std::equal reads as many characters from b as a
// has. The casts to unsigned char are needed because tolower is undefined for negative values,
// which the bytes of UTF-8 text can be where char is signed.
bool SameUser(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Builds a packet the catalogue knows; the demo data always fits, so a
// failure is a bug in this file and is reported loudly.
CPacket Build(std::string_view name, const std::vector<FieldValue>& fields) {
  std::string error;
  auto p = BuildPacket(name, fields, 0, &error);
  if (!p) {
    // A string_view need not end in a zero byte, so its length is passed along with the pointer.
    std::fprintf(stderr, "demo: cannot build %.*s: %s\n", static_cast<int>(name.size()), name.data(), error.c_str());
    std::abort();
  }
  return *p;
}

// By default a packet answers the request it was made for; kUnsolicited is for one that comes on
// its own, such as the emoticon list after the contacts.
ScriptedReply Reply(CPacket p, ReplyId id = ReplyId::kRequest) { return {std::move(p), id}; }

// The text sits in field 2 of PKT_ERROR but in field 1 of PKT_OK, so the two helpers are not
// interchangeable.
CPacket ErrorPacket(const std::string& text) { return Build("PKT_ERROR", {{2, text}}); }
CPacket OkPacket(const std::string& text) { return Build("PKT_OK", {{1, text}}); }

std::string HelpText(int topic) {
  switch (topic) {
    case HELP_TOPIC_ROOM_SEARCH:
      return "Type part of a room's name and choose Search. Leave it empty to list every room.";
    case HELP_TOPIC_ROOM_CREATE:
      return "Choose a name of up to 20 letters or digits. You become the room's owner.";
    case HELP_TOPIC_CALL_BACK:
      return "Enter your own number and the number to call. We call you first, then connect the call.";
    // The code named in this text is the one Handle compares with for PKT_AUTH_CODE; change both
    // together.
    case HELP_TOPIC_REGISTRATION:
      return "Choose a user name of 4 to 20 letters or digits, a password of at least 4 characters, and "
             "enter your mobile number: the activation code comes by SMS (on the demo gateway it is 1234).";
    case HELP_TOPIC_VOIP_CALL:
      return "Calls over Wi-Fi need a Wi-Fi connection. Choose a contact and Call.";
    default:
      return "Help is not available for this screen.";
  }
}

// Inverts NetworkCode by trying every network, so a new network needs its code there only. This
// relies on the ImNetwork values running from 0 to kImNetworkCount - 1. A code that no network has
// gives nullopt.
std::optional<ImNetwork> FromCode(int code) {
  for (int i = 0; i < kImNetworkCount; ++i) {
    if (NetworkCode(static_cast<ImNetwork>(i)) == code) return static_cast<ImNetwork>(i);
  }
  return std::nullopt;
}

// Where PKT_SET_IM_ACCOUNTS and PKT_IM_ACCOUNTS carry each network's user.
short ImUserField(ImNetwork n) {
  // The numbers do not follow the slot order of imUser: slot 2, Google Talk, uses field 24 and
  // slot 3, AIM, uses 21. Computing 15 + 3 * slot would therefore swap these two.
  switch (n) {
    case ImNetwork::kMsn:
      return 15;
    case ImNetwork::kYahoo:
      return 18;
    case ImNetwork::kAim:
      return 21;
    case ImNetwork::kGtalk:
      return 24;
  }
  return 0;
}

}  // namespace

int NetworkCode(ImNetwork n) {
  switch (n) {
    case ImNetwork::kMsn:
      return NET_MSN;
    case ImNetwork::kYahoo:
      return NET_YAHOO;
    case ImNetwork::kGtalk:
      return NET_GTALK;
    case ImNetwork::kAim:
      return NET_AIM;
  }
  // Reached only by a value outside the enumerators handled above. Without a default label,
  // compilers can warn when a new network is left out of the switch.
  return 0;
}

const char* NetworkName(ImNetwork n) {
  switch (n) {
    case ImNetwork::kMsn:
      return "MSN";
    case ImNetwork::kYahoo:
      return "Yahoo!";
    case ImNetwork::kGtalk:
      return "Google Talk";
    case ImNetwork::kAim:
      return "AIM";
  }
  return "";
}

// The static is built on the first call, and C++ makes that initialisation thread-safe. DemoState
// starts from a copy, so registrations, activations and stored IM users never show up here.
const std::vector<DemoAccount>& Accounts() {
  static const std::vector<DemoAccount> accounts = MakeAccounts();
  return accounts;
}

// Searches the built-in accounts only, not those registered in a DemoState. The pointer stays
// valid because the static vector is never changed; null means that no name matches, ignoring
// case.
const DemoAccount* FindAccount(std::string_view user) {
  for (const auto& a : Accounts()) {
    if (SameUser(a.user, user)) return &a;
  }
  return nullptr;
}

const std::vector<DemoEmoticon>& Emoticons() {
  static const std::vector<DemoEmoticon> emoticons = MakeEmoticons();
  return emoticons;
}

// ---- GIF ------------------------------------------------------------------------------

std::vector<std::uint8_t> EncodeGif(int width, int height, const std::vector<std::uint8_t>& pixels,
                                    const std::uint8_t (&palette)[4][3]) {
  std::vector<std::uint8_t> out;
  // GIF stores 16-bit numbers low byte first, unlike the packets' big-endian fields: 16 becomes 10
  // 00 in hex.
  auto put16 = [&](int v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xff));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
  };
  for (char c : std::string_view("GIF87a")) out.push_back(static_cast<std::uint8_t>(c));
  put16(width);
  put16(height);
  out.push_back(0x91);  // global colour table of 4 entries, 2 bits of colour resolution
  out.push_back(0);     // background index
  out.push_back(0);     // no aspect ratio
  for (const auto& rgb : palette) out.insert(out.end(), rgb, rgb + 3);
  out.push_back(0x2c);  // image descriptor
  put16(0);
  put16(0);
  put16(width);
  put16(height);
  out.push_back(0);  // no local table, not interlaced

  // LZW with a minimum code size of 2: clear = 4, end = 5, codes 3 bits
  // wide. A clear after every two literals keeps the table from growing
  // past 3-bit codes, so no compression is needed to stay valid.
  constexpr int kMinCodeSize = 2;
  constexpr unsigned kClear = 4, kEnd = 5, kBits = 3;
  out.push_back(kMinCodeSize);
  std::vector<std::uint8_t> data;
  unsigned acc = 0, accBits = 0;
  auto emit = [&](unsigned code) {
    // Codes are packed from the lowest bit up and may straddle bytes. For two white pixels the
    // codes 4, 0, 0 make 9 bits: the byte 0x04 goes out and one bit waits in acc for the next
    // code.
    acc |= code << accBits;
    accBits += kBits;
    while (accBits >= 8) {
      data.push_back(static_cast<std::uint8_t>(acc & 0xff));
      acc >>= 8;
      accBits -= 8;
    }
  };
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (std::size_t i = 0; i < count; ++i) {
    if (i % 2 == 0) emit(kClear);
    // The mask keeps a literal below 4, since 4 and 5 would be read as clear and end. Pixels
    // absent from a short vector are written as colour 0, so the image always has width * height
    // pixels.
    emit(i < pixels.size() ? (pixels[i] & 3u) : 0u);
  }
  emit(kEnd);
  // The last bits rarely fill a byte. A 16 x 16 image takes 128 clears, 256 literals and one end
  // code, 385 * 3 = 1155 bits: 144 full bytes and a last one holding the 3 bits of the end code.
  if (accBits > 0) data.push_back(static_cast<std::uint8_t>(acc & 0xff));
  // The image data travels in blocks led by a one-byte length, hence at most 255 bytes each. The
  // 145 bytes of a 16 x 16 face fit in one; 300 bytes would go as 255 and 45.
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - at);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  out.push_back(0);     // block terminator
  out.push_back(0x3b);  // trailer
  return out;
}

// ---- Packets ------------------------------------------------------------------------------

CPacket BuildLoginOk(const DemoAccount& a) {
  // The login reply only says whether a user is stored for each network; the names themselves go
  // out in PKT_IM_ACCOUNTS.
  auto stored = [&](ImNetwork n) { return a.imUser[static_cast<int>(n)].empty() ? 0 : 1; };
  return Build("PKT_LOGIN_OK", {
                                   {1, a.mobile},
                                   {2, a.activated ? 1 : 0},
                                   {3, a.announcement},
                                   {4, a.showAnnouncement},
                                   {5, ""},
                                   {6, stored(ImNetwork::kMsn)},
                                   {7, stored(ImNetwork::kAim)},
                                   {8, stored(ImNetwork::kYahoo)},
                                   {13, a.mailUrl},
                                   {14, a.unreadMail},
                                   {17, stored(ImNetwork::kGtalk)},
                               });
}

std::vector<CPacket> BuildContactList(const DemoAccount& a) {
  std::vector<CPacket> out;
  // Groups go ahead of the contacts that refer to them by id in field 2. The end packet comes
  // last, and comes even for an account with no groups or contacts, such as bob.
  for (const auto& g : a.groups) out.push_back(Build("PKT_GROUP", {{1, g.id}, {2, g.name}}));
  for (const auto& c : a.contacts) {
    std::vector<FieldValue> f = {{1, c.id}, {2, c.group}, {3, c.displayName}};
    if (!c.mobile.empty()) f.emplace_back(8, c.mobile);
    auto identity = [&](const DemoIdentity& id, int network) {
      // User and presence go in as a pair or not at all, so a contact never carries a presence for
      // a network it has no user on.
      if (id.user.empty()) return;
      // Built in place: a braced FieldValue moved into the vector makes
      // GCC 12 warn (-Wmaybe-uninitialized) in optimised builds.
      f.emplace_back(IdentityFieldOf(network), id.user);
      f.emplace_back(PresenceFieldOf(network), id.presence);
    };
    identity(c.own, NET_OWN);
    identity(c.msn, NET_MSN);
    identity(c.aim, NET_AIM);
    identity(c.yahoo, NET_YAHOO);
    identity(c.gtalk, NET_GTALK);
    out.push_back(Build("PKT_CONTACT", f));
  }
  out.push_back(Build("PKT_CONTACT_LIST_END", {}));
  return out;
}

CPacket BuildEmoticonList() {
  std::string codes, aliases;
  for (const auto& e : Emoticons()) {
    codes += (codes.empty() ? "" : " ") + e.code;
    aliases += (aliases.empty() ? "" : " ") + e.aliases;
  }
  // With the two built-in emoticons the codes are ":) ;)" and the aliases ":-) (smile) ;-)
  // (wink)". One emoticon can have several aliases, so the words of the two lists do not pair up
  // by position.
  return Build("PKT_EMOTICON_LIST", {{1, codes}, {2, aliases}});
}

std::optional<CPacket> BuildEmoticon(std::string_view code) {
  for (const auto& e : Emoticons()) {
    bool match = e.code == code;
    std::size_t at = 0;
    // Compares with each space-separated alias as a whole, so "(smi" does not match. For "(smile)"
    // in ":-) (smile)" the first pass checks positions 0 to 2; the second starts at 4, finds no
    // further space and takes the rest. After the last alias, at passes the end and the loop
    // stops.
    while (!match && at < e.aliases.size()) {
      std::size_t end = e.aliases.find(' ', at);
      if (end == std::string::npos) end = e.aliases.size();
      match = e.aliases.compare(at, end - at, code) == 0;
      at = end + 1;
    }
    if (match) {
      return Build("PKT_EMOTICON", {{1, e.code}, {2, e.aliases}, {3, e.name}, {4, Raw(e.gif)}});
    }
  }
  return std::nullopt;
}

// ---- Behaviour -------------------------------------------------------------------------------

DemoState::DemoState() : m_accounts(Accounts()) {}

void DemoState::AddGeneratedContacts(int count) {
  std::lock_guard lock(m_mutex);
  DemoAccount& demo = m_accounts.front();
  constexpr int kGroups = 20;
  constexpr int kFirstGroup = 1000;
  for (int g = 0; g < kGroups; ++g) demo.groups.push_back({kFirstGroup + g, "Group " + std::to_string(g + 1)});
  // Names and presences follow a fixed pattern: the same list every run.
  static const char* const kFirst[] = {"Ada", "Ben", "Cleo", "Dan", "Eve", "Finn", "Gus", "Hana", "Ivo", "Jill"};
  static const int kPresences[] = {PRESENCE_ONLINE, PRESENCE_OFFLINE, PRESENCE_AWAY, PRESENCE_OFFLINE, PRESENCE_BUSY};
  for (int i = 0; i < count; ++i) {
    DemoContact c;
    c.id = 100000 + i;
    // 7 and 20 share no factor, so 20 contacts in a row reach all 20 groups, but not in order: the
    // first four go to 1000, 1007, 1014 and 1001.
    c.group = kFirstGroup + (i * 7) % kGroups;
    // Spreads the names so that the list does not arrive sorted: contact 0 is "Ada 0", contact 1
    // "Dan 7919" and contact 13 "Jill 2944", from 102947 % 100003.
    c.displayName = std::string(kFirst[(i * 13) % 10]) + " " + std::to_string(i * 7919 % 100003);
    const int presence = kPresences[i % 5];
    const std::string user = "user" + std::to_string(i);
    // The kind of contact repeats every 4 and the presence every 5, so the combinations repeat
    // every 20 contacts.
    switch (i % 4) {
      case 0:
        c.own = Id(user, presence);
        break;
      case 1:
        c.msn = Id(user + "@msn.example", presence);
        break;
      case 2:
        // One contact on two networks with different presences: contact 2 is offline as "user2"
        // but away as "user2_y".
        c.own = Id(user, PRESENCE_OFFLINE), c.yahoo = Id(user + "_y", presence);
        break;
      default:
        // Starting at 1000000 keeps the part after +1555 at seven digits: contact 3 gets
        // +15551000003. These contacts have a number and no identity, hence no presence.
        c.mobile = "+1555" + std::to_string(1000000 + i);
        break;
    }
    demo.contacts.push_back(std::move(c));
  }
}

// Takes m_mutex itself, so callers fetch the name while they do not hold the lock. Code that
// already holds it reads m_current directly, as HasGroup does.
std::string DemoState::CurrentUser() const {
  std::lock_guard lock(m_mutex);
  return m_current;
}

// The result is a copy, so it stays usable after the lock is released. Empty stands both for an
// unknown user and for a network without a stored account.
std::string DemoState::StoredImUser(const std::string& user, ImNetwork n) const {
  std::lock_guard lock(m_mutex);
  for (const auto& a : m_accounts) {
    if (SameUser(a.user, user)) return a.imUser[static_cast<int>(n)];
  }
  return {};
}

std::optional<LoginAccount> DemoState::Lookup(const std::string& user) {
  std::lock_guard lock(m_mutex);
  for (const auto& a : m_accounts) {
    if (SameUser(a.user, user)) {
      // Keeps the account's own spelling, not the typed one: after a login as "DEMO", m_current is
      // "demo". Later requests compare with ==, which would fail on the typed form.
      m_current = a.user;
      return LoginAccount{a.password, BuildLoginOk(a)};
    }
  }
  // Forgets the previous user as well, so after an unknown name requests for the contact list are
  // refused until another lookup succeeds.
  m_current.clear();
  return std::nullopt;
}

std::vector<ScriptedReply> DemoState::Handle(const CPacket& request) {
  // Each case takes the lock for itself instead of once up here, because SignIn, StoreImAccounts,
  // SessionReply and CurrentUser lock m_mutex on their own.
  switch (request.GetType()) {
    case PKT_GET_CONTACT_LIST: {
      std::lock_guard lock(m_mutex);
      auto it =
          std::find_if(m_accounts.begin(), m_accounts.end(), [&](const DemoAccount& a) { return a.user == m_current; });
      if (it == m_accounts.end()) return {Reply(ErrorPacket("Please log in first."))};
      std::vector<ScriptedReply> out;
      for (auto& p : BuildContactList(*it)) out.push_back(Reply(std::move(p)));
      // The emoticon codes come on their own once the list is down.
      out.push_back(Reply(BuildEmoticonList(), ReplyId::kUnsolicited));
      return out;
    }
    case PKT_IM_SIGN_IN:
      return SignIn(request);
    case PKT_IM_SIGN_OUT:
    case PKT_SET_PRESENCE:
    case PKT_RESEND_AUTH_CODE:
      return {Reply(OkPacket(""))};
    case PKT_SET_IM_ACCOUNTS:
      return StoreImAccounts(request);
    case PKT_GET_IM_ACCOUNTS: {
      std::lock_guard lock(m_mutex);
      // Only networks with a stored user add a field below. With nobody logged in no account
      // matches, and the reply carries just these two fields.
      std::vector<FieldValue> f = {{6, kImNetworkCount}, {12, ""}};
      for (const auto& a : m_accounts) {
        if (a.user != m_current) continue;
        for (int i = 0; i < kImNetworkCount; ++i) {
          if (!a.imUser[i].empty()) f.push_back({ImUserField(static_cast<ImNetwork>(i)), a.imUser[i]});
        }
      }
      return {Reply(Build("PKT_IM_ACCOUNTS", f))};
    }
    case PKT_AUTH_CODE: {
      if (request.GetField(1).GetString().ToUtf8() != "1234") return {Reply(ErrorPacket("Wrong code."))};
      std::lock_guard lock(m_mutex);
      for (auto& a : m_accounts) {
        if (a.user == m_current) a.activated = true;
      }
      return {Reply(OkPacket("Your account is activated."))};
    }
    case PKT_FORGOT_DETAILS:
      return {Reply(OkPacket("Your details were sent by SMS."))};
    case PKT_REGISTER: {
      const std::string user = request.GetField(2).GetString().ToUtf8();
      const std::string password = request.GetField(3).GetString().ToUtf8();
      // An empty user name would equal a cleared m_current, and requests made without a login
      // would then find this account.
      if (user.empty() || password.empty()) return {Reply(ErrorPacket("Username and password are required."))};
      std::lock_guard lock(m_mutex);
      for (const auto& a : m_accounts) {
        // Compared ignoring case, so "Demo" is taken as well. Names stay unique in this way, which
        // lets the searches by user stop at their first match.
        if (SameUser(a.user, user)) return {Reply(ErrorPacket("That username is taken."))};
      }
      DemoAccount a;
      a.user = user;
      // Stored in lower case; the welcome text below still shows the name as it was typed.
      std::transform(a.user.begin(), a.user.end(), a.user.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      a.password = password;
      a.mobile = request.GetField(4).GetString().ToUtf8();
      a.activated = false;
      m_accounts.push_back(a);
      return {Reply(OkPacket("Welcome, " + user + ". Your account is ready."))};
    }
    case PKT_MESSAGE: {
      // SMS, e-mail and anything the chat partners do not answer still get
      // their OK, so the sender's wait ends.
      auto replies = AnswerChatMessage(request, CurrentUser());
      if (replies.empty()) replies.push_back(Reply(OkPacket("")));
      return replies;
    }
    case PKT_GET_EMOTICON: {
      auto p = BuildEmoticon(request.GetField(1).GetString().ToUtf8());
      if (!p) return {Reply(ErrorPacket("No such emoticon."))};
      return {Reply(std::move(*p))};
    }
    default:
      return SessionReply(request);
  }
}

// The rest of what a client may ask during a session: every request gets
// the reply type the client waits for, so no screen is left waiting.
std::vector<ScriptedReply> DemoState::SessionReply(const CPacket& request) {
  // Chat rooms get the first look at a request. Any value returned, even an empty list, is the
  // final answer; only a result without a value falls through to the switch.
  if (auto rooms = m_rooms.Handle(request, CurrentUser())) return std::move(*rooms);
  auto text = [&](short n) { return request.GetField(n).GetString().ToUtf8(); };
  switch (request.GetType()) {
    case PKT_GET_HELP:
      return {Reply(Build("PKT_HELP_TEXT", {{1, HelpText(request.GetField(1).GetInt())}}))};
    case PKT_LOGOUT: {
      // The session ends here; the client does not wait for an answer.
      std::lock_guard lock(m_mutex);
      m_current.clear();
      return {};
    }
    case PKT_ADD_CONTACT:
    case PKT_UPDATE_CONTACT: {
      std::lock_guard lock(m_mutex);
      const bool add = request.GetType() == PKT_ADD_CONTACT;
      // A new contact draws a fresh id from the counter shared with groups and group chats; an
      // update keeps the id the client sent, so the reply replaces the same contact.
      const int id = add ? m_nextId++ : request.GetField(1).GetInt();
      // A contact comes into the group asked for; one asked into no group
      // (0, as the IM add sends) or an unknown one comes into Friends.
      int group = request.FindField(2) ? request.GetField(2).GetInt() : kGroupFriends;
      if (!HasGroup(group)) group = kGroupFriends;
      // Named as asked, else after the first identity given, as the
      // service names a contact added by user name alone.
      std::string name = text(3);
      // The mobile number in field 8 comes last, so it names the contact only when no identity
      // does. With fields 8 and 14 given and no name, the contact is called after field 14.
      for (short n : {12, 14, 16, 18, 22, 8}) {
        if (name.empty() && request.FindField(n)) name = text(n);
      }
      std::vector<FieldValue> f = {{1, id}, {2, group}, {3, name}};
      // Only fields present in the request are echoed. The contact lives in this reply alone:
      // m_accounts is not changed, so a later PKT_GET_CONTACT_LIST does not return it.
      for (short n : {8, 12, 14, 16, 18, 22}) {
        if (request.FindField(n)) f.push_back({n, text(n)});
      }
      return {Reply(Build("PKT_CONTACT", f))};
    }
    case PKT_ADD_GROUP: {
      std::lock_guard lock(m_mutex);
      // HasGroup accepts this id later because it lies below the advanced m_nextId.
      return {Reply(Build("PKT_GROUP", {{1, m_nextId++}, {2, text(2)}}))};
    }
    case PKT_ALLOW_CONTACT_REQUEST: {
      // Added back: the requester comes as a new contact of the chosen
      // group; otherwise the OK is the whole answer.
      if (request.GetField(2).GetByte() != 1) return {Reply(OkPacket(text(1) + " may now see you online."))};
      std::lock_guard lock(m_mutex);
      return {Reply(Build(
          "PKT_CONTACT",
          {{1, m_nextId++}, {2, request.GetField(3).GetInt()}, {3, text(1)}, {12, text(1)}, {13, PRESENCE_ONLINE}}))};
    }
    case PKT_DELETE_CONTACT:
    case PKT_DELETE_GROUP:
    case PKT_RENAME_GROUP:
    case PKT_MOVE_CONTACT:
    case PKT_REJECT_CONTACT_REQUEST:
    case PKT_LEAVE_GROUP_CHAT:
    case PKT_VOIP_READY:
      return {Reply(OkPacket(""))};
    case PKT_GET_BLOCK_LIST: {
      std::lock_guard lock(m_mutex);
      std::string list;
      // Every name is followed by a semicolon, the last one too: "anna;bob;".
      for (const auto& user : m_blocked) list += user + ";";
      return {Reply(Build("PKT_BLOCK_LIST", {{2, list}}))};
    }
    case PKT_BLOCK_USER: {
      std::lock_guard lock(m_mutex);
      const std::string user = text(1);
      // Removing first serves both directions: it is all that unblocking needs, and it keeps a
      // user who is blocked twice from being listed twice.
      std::erase(m_blocked, user);
      if (request.GetField(2).GetByte() == BLOCK_USER_BLOCK) m_blocked.push_back(user);
      return {Reply(OkPacket(""))};
    }
    case PKT_MESSAGE:
      return {Reply(OkPacket(""))};
    case PKT_UPLOAD_PHOTO:
      return {Reply(OkPacket("Your photo was uploaded."))};
    case PKT_START_GROUP_CHAT:
    case PKT_INVITE_TO_GROUP_CHAT: {
      const bool start = request.GetType() == PKT_START_GROUP_CHAT;
      std::lock_guard lock(m_mutex);
      // Field 1 of the request means two things. For a start it goes back in field 2 beside a new
      // id such as "group" plus the counter; for an invitation it is the id of the open chat and
      // goes back in field 1.
      const std::string id = start ? "group" + std::to_string(m_nextId++) : text(1);
      return {Reply(Build("PKT_GROUP_CHAT_OPENED", {{1, id}, {2, start ? text(1) : ""}}))};
    }
    case PKT_GET_GROUP_CHAT_USERS:
      return {Reply(Build("PKT_GROUP_CHAT_USERS", {{2, CurrentUser() + ";anna;"}}))};
    case PKT_CALL_BACK:
      // A call back takes two requests: the first asks for the terms and gets the price as a
      // question, the next one places the call.
      if (request.GetField(4).GetByte() == CALL_BACK_ASK_TERMS) {
        return {Reply(OkPacket("A call back to " + text(2) + " costs 0.10 per minute. Continue?"))};
      }
      return {Reply(OkPacket("Your call is being placed. Your phone will ring shortly."))};
    case PKT_VOIP_CALL:
      return {Reply(ErrorPacket("Calls over Wi-Fi are not available on the demo gateway."))};
    case PKT_INVITE_FRIEND:
      return {Reply(OkPacket("Your invitation was sent to " + text(1) + "."))};
    case PKT_GET_PAGE_URL:
      // The address travels as the text of an ordinary OK. PageAddress locks m_mutex, so this case
      // must not hold it.
      return {Reply(OkPacket(PageAddress(request.GetField(1).GetByte(), text(2))))};
    default:
      return {Reply(ErrorPacket("The demo gateway does not know this request."))};
  }
}

std::string DemoState::PageAddress(int kind, const std::string& user) const {
  // The community site of the demo web server (demo_pages.h) stands for
  // every page kind: profiles are its user page, the rest its index.
  std::lock_guard lock(m_mutex);
  switch (kind) {
    case PAGE_KIND_MY_PROFILE:
      return m_pageBase + "community/user.html?name=" + demo_pages::Encoded(m_current);
    case PAGE_KIND_USER_PROFILE:
      return m_pageBase + "community/user.html?name=" + demo_pages::Encoded(user);
    case PAGE_KIND_MY_SCRAPBOOK:
    case PAGE_KIND_SCRAPBOOK_LIST:
      return m_pageBase + "community/scrapbook.html";
    default:
      return m_pageBase + "community/index.html";
  }
}

bool DemoState::HasGroup(int id) const {
  // Called with m_mutex held.
  if (id == 0) return false;
  // The current account's own groups are looked at first, such as 10, 20 and 30 for demo; contacts
  // asked into a group not found here or below end up in Friends.
  for (const auto& a : m_accounts) {
    if (a.user != m_current) continue;
    for (const auto& g : a.groups) {
      if (g.id == id) return true;
    }
  }
  // Groups added in this run are not kept per account: any id the run
  // handed out is taken as one.
  return id >= 1000 && id < m_nextId;
}

std::string DemoState::PageBase() const {
  std::lock_guard lock(m_mutex);
  return m_pageBase;
}

void DemoState::SetPageBase(std::string base) {
  std::lock_guard lock(m_mutex);
  // Set before the loop, which builds the mail addresses from it. The base has to end in a slash,
  // since paths such as "community/mail.html" are appended directly.
  m_pageBase = std::move(base);
  // The mail page moves with the site.
  for (auto& a : m_accounts) {
    if (!a.mailUrl.empty()) a.mailUrl = m_pageBase + "community/mail.html";
  }
}

std::vector<ScriptedReply> DemoState::SignIn(const CPacket& request) {
  const auto n = FromCode(request.GetField(1).GetByte());
  if (!n) return {Reply(ErrorPacket("Unknown network."))};
  std::lock_guard lock(m_mutex);
  for (const auto& a : m_accounts) {
    if (a.user != m_current) continue;
    // Signing in only checks that a user is stored; nothing is recorded, so PKT_IM_SIGN_OUT has
    // nothing to undo and gets a plain OK.
    if (a.imUser[static_cast<int>(*n)].empty()) {
      return {Reply(ErrorPacket(std::string("No ") + NetworkName(*n) + " account is stored."))};
    }
    return {Reply(OkPacket(std::string("Signed in to ") + NetworkName(*n) + "."))};
  }
  return {Reply(ErrorPacket("Please log in first."))};
}

std::vector<ScriptedReply> DemoState::StoreImAccounts(const CPacket& request) {
  std::lock_guard lock(m_mutex);
  for (auto& a : m_accounts) {
    if (a.user != m_current) continue;
    for (int i = 0; i < kImNetworkCount; ++i) {
      const CPacketField* f = request.FindField(ImUserField(static_cast<ImNetwork>(i)));
      // A field that is absent or empty leaves the stored user as it is, so a client can send just
      // the networks it changes.
      if (!f || f->GetLength() == 0) continue;
      // An enabled account without a user name comes as int 0 (4 zero
      // bytes): the client removed it, and the gateway forgets it.
      if (f->GetLength() == 4 && f->GetInt() == 0) {
        a.imUser[i].clear();
        continue;
      }
      // A four-letter name such as "anna" also has length 4, but its bytes do not read as int 0,
      // so it passes the test above and is stored as text.
      const std::string user = f->GetString().ToUtf8();
      if (user.find('\0') != std::string::npos || user.empty()) continue;
      a.imUser[i] = user;
    }
    return {Reply(OkPacket("Your IM accounts are saved."))};
  }
  return {Reply(ErrorPacket("Please log in first."))};
}

std::shared_ptr<DemoState> Install(TcpGateway& gateway) {
  auto state = std::make_shared<DemoState>();
  // Both handlers hold the shared_ptr, so the state lives as long as the gateway keeps either of
  // them, even if the caller drops the returned one. The caller can use that one to reach the same
  // state, for instance to call SetPageBase.
  gateway.SetAccountLookup([state](const std::string& user) { return state->Lookup(user); });
  gateway.SetRequestHandler([state](const CPacket& request) { return state->Handle(request); });
  return state;
}

}  // namespace gateway::demo
