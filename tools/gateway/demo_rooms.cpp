/*
 * Keeps the chat rooms of one run in memory and answers the room requests of a client. Handle
 * takes the lock once, reads the request's fields and passes them to the private methods, which
 * rely on that lock and take none themselves. Rooms and Members lock on their own and return
 * copies. Room names are compared without regard to case, while names in a member list must match
 * exactly.
 */
#include "demo_rooms.h"

#include <algorithm>
#include <cctype>

#include "catalogue.h"
#include "net/packet_types.h"

namespace gateway::demo {

namespace {

constexpr std::size_t kMaxRoomName = 20;

// A packet that cannot be built is replaced by a default one, so the caller still gets a reply to
// send.
ScriptedReply Reply(std::string_view name, const std::vector<FieldValue>& fields, ReplyId id = ReplyId::kRequest) {
  auto packet = BuildPacket(name, fields);
  return {packet ? std::move(*packet) : CPacket(), id};
}

ScriptedReply Error(const std::string& text) { return Reply("PKT_ERROR", {{2, text}}); }
ScriptedReply Ok(const std::string& text) { return Reply("PKT_OK", {{1, text}}); }

// The unsigned char parameter matters: tolower is undefined for the negative values that bytes
// above 127 can have as plain char.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool SameName(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

}  // namespace

// The last number of a row counts nameless users on top of the member list. Lobby starts with 12
// and two named members, so List reports 14.
DemoRooms::DemoRooms() {
  static const DemoRoom kRooms[] = {{"Lobby", 50, 12},    {"Music", 30, 7},   {"Travel", 30, 3},
                                    {"Football", 40, 18}, {"Movies", 30, 9},  {"Books", 20, 2},
                                    {"Cooking", 20, 5},   {"Gaming", 40, 21}, {"Photography", 20, 4},
                                    {"Jazz", 20, 1},      {"Hiking", 20, 6},  {"Night Owls", 30, 11}};
  for (const DemoRoom& r : kRooms) m_rooms.push_back(Room{r, {kRoomRegular, "bob"}});
}

std::optional<std::vector<ScriptedReply>> DemoRooms::Handle(const CPacket& request, const std::string& user) {
  // A missing field reads as an empty string, which the room methods treat like an unknown or
  // missing name.
  const auto text = [&](short n) { return request.FindField(n) ? request.GetField(n).GetString().ToUtf8() : ""; };
  std::lock_guard lock(m_mutex);
  switch (request.GetType()) {
    case PKT_GET_ROOMS:
      return List(request);
    case PKT_JOIN_ROOM:
      return Join(text(1), user);
    case PKT_LEAVE_ROOM:
      // Leaving succeeds even when the room is unknown or the user is not in it, so repeating the
      // request does no harm. A room stays in the list when its last member goes.
      if (Room* room = Find(text(1))) std::erase(room->members, user);
      return std::vector<ScriptedReply>{Ok("")};
    case PKT_CREATE_ROOM:
      return Create(text(1), user);
    case PKT_KICK_USER:
      return Kick(text(1), text(2), user);
    case PKT_GET_ROOM_USERS: {
      const Room* room = Find(text(1));
      if (!room) return std::vector<ScriptedReply>{Error("There is no room of that name.")};
      std::string list;
      // Every name is followed by a semicolon, the last one too: "bob;alice;".
      for (const std::string& m : room->members) list += m + ";";
      return std::vector<ScriptedReply>{Reply("PKT_ROOM_USERS", {{2, list}})};
    }
    default:
      // Tells the caller that this is not a room request, so that something else can answer it.
      return std::nullopt;
  }
}

std::vector<ScriptedReply> DemoRooms::List(const CPacket& request) const {
  const std::string search = request.FindField(1) ? Lower(request.GetField(1).GetString().ToUtf8()) : "";
  const int page = request.FindField(2) ? request.GetField(2).GetByte() : 1;
  std::vector<const Room*> matching;
  for (const Room& r : m_rooms) {
    if (search.empty() || Lower(r.info.name).find(search) != std::string::npos) matching.push_back(&r);
  }
  // Rounds up: 12 matches at 5 a page would give (12 + 4) / 5 = 3. No match gives 0 pages.
  const int pages = static_cast<int>((matching.size() + kPageSize - 1) / kPageSize);
  std::vector<ScriptedReply> out;
  // Page 0 counts as page 1; without the max, the subtraction would turn into a huge index. A page
  // past the end simply yields no rows.
  const std::size_t first = static_cast<std::size_t>(std::max(page, 1) - 1) * kPageSize;
  for (std::size_t i = first; i < matching.size() && i < first + kPageSize; ++i) {
    const DemoRoom& r = matching[i]->info;
    // Row packets carry the request's id but do not end the client's wait.
    out.push_back(Reply("PKT_ROOM",
                        {{1, r.name}, {3, r.capacity}, {4, static_cast<int>(matching[i]->members.size()) + r.users}}));
  }
  // Comes after the rows and is sent even without any, so an empty search is answered too.
  out.push_back(Reply("PKT_ROOM_PAGES", {{1, pages}}));
  return out;
}

// Joining again leaves a single entry in the member list but repeats the greeting. The greeting is
// unsolicited because the OK before it already answers the request.
std::vector<ScriptedReply> DemoRooms::Join(const std::string& name, const std::string& user) {
  Room* room = Find(name);
  if (!room) return {Error("There is no room of that name.")};
  if (std::find(room->members.begin(), room->members.end(), user) == room->members.end()) {
    room->members.push_back(user);
  }
  // The room's tab opens with its first message: a regular says hello.
  return {Ok("You joined " + room->info.name + "."),
          Reply("PKT_MESSAGE",
                {{1, MSG_CHANNEL_OWN},
                 {2, std::string(kRoomRegular)},
                 {3, CHAT_KIND_ROOM},
                 {4, room->info.name},
                 {6, 1},
                 {8, "Hi " + user + ", welcome to " + room->info.name + "!"}},
                ReplyId::kUnsolicited)};
}

std::vector<ScriptedReply> DemoRooms::Create(const std::string& name, const std::string& user) {
  if (name.empty()) return {Error("A room needs a name.")};
  if (name.size() > kMaxRoomName) return {Error("A room's name has at most 20 characters.")};
  // Found regardless of case, so "lobby" is refused while "Lobby" exists. This keeps names unique
  // for Find.
  if (Find(name)) return {Error("The room " + name + " already exists.")};
  // The creator is the only member and there are no nameless users, so the list shows 1 of 20.
  m_rooms.push_back(Room{DemoRoom{name, 20, 0}, {user}});
  return {Ok("The room " + name + " was created.")};
}

std::vector<ScriptedReply> DemoRooms::Kick(const std::string& name, const std::string& target,
                                           const std::string& user) {
  Room* room = Find(name);
  if (!room) return {Error("There is no room of that name.")};
  // Checked before membership and without regard to case, so users get this answer even for a room
  // they are not in.
  if (SameName(target, user)) return {Error("You cannot kick yourself.")};
  const auto it = std::find(room->members.begin(), room->members.end(), target);
  if (it == room->members.end()) return {Error(target + " is not in this room.")};
  room->members.erase(it);
  return {Ok(target + " was kicked.")};
}

// Call with m_mutex held. The pointer leads into m_rooms, so use it only while the lock lasts.
DemoRooms::Room* DemoRooms::Find(const std::string& name) {
  for (Room& r : m_rooms) {
    if (SameName(r.info.name, name)) return &r;
  }
  return nullptr;
}

const DemoRooms::Room* DemoRooms::Find(const std::string& name) const {
  // Casting const away is harmless here, since the other overload changes nothing.
  return const_cast<DemoRooms*>(this)->Find(name);
}

// The user numbers in the copies leave out the named members, which List adds for the client.
std::vector<DemoRoom> DemoRooms::Rooms() const {
  std::lock_guard lock(m_mutex);
  std::vector<DemoRoom> out;
  for (const Room& r : m_rooms) out.push_back(r.info);
  return out;
}

std::vector<std::string> DemoRooms::Members(const std::string& room) const {
  std::lock_guard lock(m_mutex);
  const Room* r = Find(room);
  // An unknown room and an empty one both give an empty list.
  return r ? r->members : std::vector<std::string>{};
}

}  // namespace gateway::demo
