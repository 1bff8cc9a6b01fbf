#pragma once

// The pictures a PKT_EMOTICON reply carries (one per row: field 1 the main
// code, 2 the alias codes, 3 the name, 4 the GIF bytes), stored through the
// emoticon store in order. Used by the chat view and the picker.

#include <vector>

class CPacket;
class EmoticonStore;

void StoreEmoticonReplies(EmoticonStore& store, const std::vector<CPacket>& rows);
