#pragma once

// The demo gateway's chat rooms: a list of public rooms shown a page at a
// time (more than one page), searched by part of a name, joined and left,
// created and kicked from. A user who joins hears from a room regular at
// once, so a room has something to show; what is said in a room is
// answered by the chat partners (demo_chat.h).
//
// Thread-safe: the gateway's thread asks, tests read the state.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/packet.h"
#include "tcp_gateway.h"

namespace gateway::demo {

struct DemoRoom {
  std::string name;
  int capacity = 0;
  int users = 0;
};

// The one who greets every user joining a room.
inline constexpr const char* kRoomRegular = "anna";

class DemoRooms {
 public:
  static constexpr int kPageSize = 5;

  DemoRooms();

  // The replies to a room request of `user`; nullopt for any other type.
  std::optional<std::vector<ScriptedReply>> Handle(const CPacket& request, const std::string& user);

  // ---- For tests ----
  std::vector<DemoRoom> Rooms() const;
  // The users in a room (the regulars and whoever joined).
  std::vector<std::string> Members(const std::string& room) const;

 private:
  struct Room {
    DemoRoom info;
    std::vector<std::string> members;
  };

  std::vector<ScriptedReply> List(const CPacket& request) const;
  std::vector<ScriptedReply> Join(const std::string& room, const std::string& user);
  std::vector<ScriptedReply> Create(const std::string& room, const std::string& user);
  std::vector<ScriptedReply> Kick(const std::string& room, const std::string& target, const std::string& user);
  Room* Find(const std::string& name);
  const Room* Find(const std::string& name) const;

  mutable std::mutex m_mutex;
  std::vector<Room> m_rooms;
};

}  // namespace gateway::demo
