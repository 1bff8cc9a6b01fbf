#pragma once

// Received packets for the decoder tests, built field by field and passed
// through the wire, so that every field is plain bytes as the transport
// hands it over.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "net/packet.h"

namespace decoder_test {

inline CPacketField Text(short number, const CString& text) {
  CPacketField f;
  f.InitString(number, text);
  return f;
}
inline CPacketField Byte(short number, BYTE value) {
  CPacketField f;
  f.InitByte(number, value);
  return f;
}
inline CPacketField Short(short number, short value) {
  CPacketField f;
  f.InitShort(number, value);
  return f;
}
inline CPacketField Int(short number, int value) {
  CPacketField f;
  f.InitInt(number, value);
  return f;
}
inline CPacketField Raw(short number, std::vector<BYTE> bytes) {
  CPacketField f;
  f.InitBytes(number, bytes.data(), static_cast<DWORD>(bytes.size()));
  return f;
}

inline CPacket Received(short type, const std::vector<CPacketField>& fields) {
  CPacket sent(type, nullptr);
  for (const CPacketField& f : fields) sent.AddField(f);
  std::vector<BYTE> wire(sent.GetTotalSize());
  EXPECT_EQ(1, sent.Serialize(wire.data(), wire.size()));
  CPacket back;
  std::size_t used = 0;
  EXPECT_EQ(ParseResult::kComplete, back.ParseEx(wire.data(), wire.data() + wire.size(), &used));
  return back;
}

// Every field but the one numbered `number`.
inline std::vector<CPacketField> Without(std::vector<CPacketField> fields, short number) {
  std::erase_if(fields, [number](const CPacketField& f) { return f.GetNumber() == number; });
  return fields;
}

// The fields with the one numbered as `replacement` replaced by it.
inline std::vector<CPacketField> With(std::vector<CPacketField> fields, const CPacketField& replacement) {
  fields = Without(std::move(fields), replacement.GetNumber());
  fields.push_back(replacement);
  return fields;
}

}  // namespace decoder_test
