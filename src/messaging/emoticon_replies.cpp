/*
 * Copies fields 1 to 4 of each reply row into an EmoticonRecord and hands it to the store.
 */
#include "messaging/emoticon_replies.h"

#include <cstdint>
#include <span>

#include "messaging/emoticon_store.h"
#include "net/packet.h"

void StoreEmoticonReplies(EmoticonStore& store, const std::vector<CPacket>& rows) {
  for (const CPacket& row : rows) {
    // Kept in a local because the record's span does not own the bytes.
    const CPacketField gif = row.GetField(4);
    EmoticonRecord record;
    record.mainCode = row.GetField(1).GetString();
    record.aliasCodes = row.GetField(2).GetString();
    record.name = row.GetField(3).GetString();
    record.gif = std::span<const std::uint8_t>(gif.GetData(), gif.GetLength());
    store.StoreEmoticonImage(record);
  }
}
