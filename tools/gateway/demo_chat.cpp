/*
 * Plays the other side of a chat: a request that is a private, group or room message becomes an OK
 * plus an answering message. Anything else gives an empty list, which tells the caller to reply
 * itself.
 */
#include "demo_chat.h"

#include "catalogue.h"
#include "demo_data.h"
#include "net/packet_types.h"

namespace gateway::demo {

std::string ChatAnswerText(int messageKind, const std::string& text) {
  switch (messageKind) {
    case 2:
      return "Nice photo!";
    case 5:
      return "Nice scrapbook item!";
    default:
      return "You said: " + text;
  }
}

std::vector<ScriptedReply> AnswerChatMessage(const CPacket& request, const std::string& currentUser) {
  if (request.GetType() != PKT_MESSAGE) return {};
  const int channel = request.GetField(1).GetByte();
  const int chatKind = request.GetField(3).GetByte();
  if (channel == MSG_CHANNEL_SMS || channel == MSG_CHANNEL_EMAIL) return {};
  if (chatKind != CHAT_KIND_PRIVATE && chatKind != CHAT_KIND_GROUP && chatKind != CHAT_KIND_ROOM) return {};
  const std::string to = request.GetField(4).GetString().ToUtf8();
  const int messageKind = request.GetField(6).GetShort();
  // Photos come as bytes; only a text is repeated.
  const std::string text = messageKind == 2 ? std::string() : request.GetField(8).GetString().ToUtf8();
  const std::string answer = ChatAnswerText(messageKind, text);

  std::string keys;
  for (const DemoEmoticon& e : Emoticons()) {
    // The codes found in the answer go out space-separated: "You said: hi :) ;)" gives ":) ;)".
    // The quoted text counts too, so the user's own emoticons come back.
    if (answer.find(e.code) != std::string::npos) keys += (keys.empty() ? "" : " ") + e.code;
  }
  const bool isPrivate = chatKind == CHAT_KIND_PRIVATE;
  // A private answer swaps the two ends, recipient to field 2 and current user to field 4;
  // otherwise field 4 keeps the group or room.
  std::vector<FieldValue> fields = {{1, channel},  {2, isPrivate ? to : std::string(kGroupEchoUser)},
                                    {3, chatKind}, {4, isPrivate ? currentUser : to},
                                    {6, 1},        {8, answer}};
  if (!keys.empty()) fields.push_back({11, keys});

  std::vector<ScriptedReply> out;
  // The OK precedes the answer.
  if (auto ok = BuildPacket("PKT_OK", {{1, std::string("ok")}})) out.push_back({std::move(*ok), ReplyId::kRequest});
  if (auto message = BuildPacket("PKT_MESSAGE", fields)) out.push_back({std::move(*message), ReplyId::kUnsolicited});
  return out;
}

}  // namespace gateway::demo
