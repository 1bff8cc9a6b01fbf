#pragma once

// The test gateway's demo mode: a few accounts with passwords, groups and
// contacts on every network with presence, and the replies a client needs to
// sign in, download its contact list, sign in to its IM gateways and fetch
// emoticon pictures. Every packet is built with the catalogue, so its fields
// have the widths the client decodes.
//
// The data is fixed and public; nothing here is a real secret.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "demo_rooms.h"
#include "net/packet.h"
#include "tcp_gateway.h"

namespace gateway::demo {

struct DemoGroup {
  int id = 0;
  std::string name;
};

// One identity on one network; an empty user means "not on that network".
struct DemoIdentity {
  std::string user;
  int presence = 0;  // PRESENCE_* code; 0 = not known
};

struct DemoContact {
  int id = 0;
  int group = 0;
  std::string displayName;
  std::string mobile;
  DemoIdentity own, msn, yahoo, gtalk, aim;
};

// The four IM gateways in the client's chain order.
enum class ImNetwork { kMsn, kYahoo, kGtalk, kAim };
inline constexpr int kImNetworkCount = 4;
// The network code on the wire (NET_MSN, ...).
int NetworkCode(ImNetwork n);
const char* NetworkName(ImNetwork n);

struct DemoAccount {
  std::string user;      // as the client sends it: lower case
  std::string password;  // ASCII
  std::string mobile;
  bool activated = true;
  std::string announcement;
  int showAnnouncement = 0;  // 1 shows it
  // IM gateway accounts stored on the gateway (user name; empty = none).
  std::string imUser[kImNetworkCount];
  std::string mailUrl;
  int unreadMail = 0;
  std::vector<DemoGroup> groups;
  std::vector<DemoContact> contacts;
};

struct DemoEmoticon {
  std::string code;     // main code
  std::string aliases;  // alias codes, space separated
  std::string name;     // picture name
  std::vector<std::uint8_t> gif;
};

// Every demo account; the first is the one `make run` suggests ("demo").
const std::vector<DemoAccount>& Accounts();
// By user name, compared without regard to ASCII case. Null when unknown.
const DemoAccount* FindAccount(std::string_view user);
const std::vector<DemoEmoticon>& Emoticons();

// ---- Packets ----------------------------------------------------------------------
CPacket BuildLoginOk(const DemoAccount& account);
// PKT_GROUP rows, PKT_CONTACT rows, PKT_CONTACT_LIST_END.
std::vector<CPacket> BuildContactList(const DemoAccount& account);
CPacket BuildEmoticonList();
// PKT_EMOTICON for a code (main or alias); null when no emoticon has it.
std::optional<CPacket> BuildEmoticon(std::string_view code);

// A small GIF87a picture drawn in code: `pixels` holds one palette index
// (0..3) per pixel, row by row; `palette` four RGB triples.
std::vector<std::uint8_t> EncodeGif(int width, int height, const std::vector<std::uint8_t>& pixels,
                                    const std::uint8_t (&palette)[4][3]);

// ---- Behaviour ------------------------------------------------------------------------
// What one demo gateway remembers: who is signed in and which IM accounts
// each user stored during this run of the gateway.
class DemoState {
 public:
  DemoState();
  // The account signed in last (empty before any login).
  std::string CurrentUser() const;
  // The IM gateway user name stored for a demo user (after PKT_SET_IM_ACCOUNTS).
  std::string StoredImUser(const std::string& user, ImNetwork n) const;
  std::optional<LoginAccount> Lookup(const std::string& user);
  // The reply to every request a client can send (an unknown type gets
  // PKT_ERROR): nothing a screen waits for goes unanswered.
  std::vector<ScriptedReply> Handle(const CPacket& request);
  // Gives the demo account `count` more contacts, spread over 20 more
  // groups, some online on each network (a large list for measurements).
  void AddGeneratedContacts(int count);
  // Where page addresses point ("http://host:port/"); the web server of the
  // gateway serves them.
  // The mail address of the accounts moves there too.
  void SetPageBase(std::string base);
  std::string PageBase() const;
  // The chat rooms of this run.
  DemoRooms& ChatRooms() { return m_rooms; }

 private:
  std::vector<ScriptedReply> SignIn(const CPacket& request);
  std::vector<ScriptedReply> StoreImAccounts(const CPacket& request);
  std::vector<ScriptedReply> SessionReply(const CPacket& request);
  // The address a page request of the kind (PAGE_KIND_*) gets; user names
  // the profile of another user.
  std::string PageAddress(int kind, const std::string& user) const;
  // Whether the signed-in account has the group (m_mutex held).
  bool HasGroup(int id) const;

  mutable std::mutex m_mutex;
  std::string m_current;
  std::vector<DemoAccount> m_accounts;  // copies: stored IM accounts change them
  // Users the account has blocked; two to start with, so the settings
  // menu's block list has something to unblock.
  std::vector<std::string> m_blocked{"spam.bot", "old.flame"};
  int m_nextId = 1000;  // ids of contacts, groups and group chats added in this run
  std::string m_pageBase = "http://localhost/";
  DemoRooms m_rooms;
};

// Installs the demo behaviour: per-account login check and replies for the
// requests of a session. The returned state lives as long as the gateway
// keeps the handlers (until they are replaced).
std::shared_ptr<DemoState> Install(TcpGateway& gateway);

}  // namespace gateway::demo
