#pragma once

// The demo gateway's chat partners: every chat message is accepted with
// PKT_OK, and the other side answers at once with a PKT_MESSAGE of its
// own, so a conversation can be held against the demo gateway. In a
// private chat the recipient answers; in a group chat or chat room the demo
// user "echo" does. SMS (channel 2) is not a chat and gets no answer here.

#include <string>
#include <vector>

#include "net/packet.h"
#include "tcp_gateway.h"

namespace gateway::demo {

inline constexpr const char* kGroupEchoUser = "echo";

// The replies to one PKT_MESSAGE from the client whose user is
// `currentUser`; empty for anything that is not a chat message.
std::vector<ScriptedReply> AnswerChatMessage(const CPacket& request, const std::string& currentUser);

// The text the demo partner answers a message with.
std::string ChatAnswerText(int messageKind, const std::string& text);

}  // namespace gateway::demo
