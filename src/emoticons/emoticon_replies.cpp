/*
 * Decodes reply rows one at a time and passes each picture to the store, so a refused row is
 * logged without stopping later ones.
 */
#include "emoticons/emoticon_replies.h"

#include <cstdint>
#include <span>

#include "emoticons/emoticon_store.h"
#include "net/chat_decoders.h"
#include "net/packet.h"

void StoreEmoticonReplies(EmoticonStore& store, const std::vector<CPacket>& rows) {
  for (const CPacket& row : rows) {
    const Decoded<EmoticonReply> reply = DecodeEmoticon(row);
    if (!reply) {
      LogRefusal(row.GetType(), reply.Refusal());
      continue;
    }
    EmoticonRecord record;
    record.mainCode = reply->mainCode;
    record.aliasCodes = reply->aliasCodes;
    record.name = reply->name;
    // A view, not a copy: `reply` owns the bytes and must outlive the store call.
    record.gif = std::span<const std::uint8_t>(reply->gif.data(), reply->gif.size());
    store.StoreEmoticonImage(record);
  }
}
