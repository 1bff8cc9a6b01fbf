/*
 * Reads packet fields by number and checks them before a record is built. A missing field reads as
 * 0 or empty text, just like one sent with that value, so a decoder that must tell them apart
 * needs Present or CheckFields. Both checks report the first rule broken, in the caller's order.
 */
#include "net/field_readers.h"

#include "net/packet.h"

namespace fields {

CString Text(const CPacket& packet, short number) {
  const CPacketField* field = packet.FindField(number);
  return field ? field->GetString() : CString();
}

BYTE Byte(const CPacket& packet, short number) {
  const CPacketField* field = packet.FindField(number);
  return field ? field->GetByte() : 0;
}

short Short(const CPacket& packet, short number) {
  const CPacketField* field = packet.FindField(number);
  return field ? field->GetShort() : 0;
}

int Int(const CPacket& packet, short number) {
  const CPacketField* field = packet.FindField(number);
  return field ? field->GetInt() : 0;
}

bool Present(const CPacket& packet, short number) { return packet.FindField(number) != nullptr; }

// A missing field passes; one that is present but empty fails unless the width is 0.
bool AbsentOrWidth(const CPacket& packet, short number, DWORD width) {
  const CPacketField* field = packet.FindField(number);
  return !field || field->GetLength() == width;
}

// Covers the ASCII controls, 0x7F to 0x9F, and the Unicode line and paragraph separators.
bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029; }

bool HasControl(const CString& text) {
  const int length = text.GetLength();
  for (int i = 0; i < length; ++i) {
    if (IsControl(text[i])) return true;
  }
  return false;
}

std::optional<Refused> CheckFields(const CPacket& packet, std::initializer_list<FieldRule> rules) {
  for (const FieldRule& rule : rules) {
    // An optional field may be absent, but when present it must still have its width.
    if (rule.required && !Present(packet, rule.number)) return Refused(DecodeRefusal::kMissing, rule.number);
    if (!AbsentOrWidth(packet, rule.number, rule.width)) {
      return Refused(DecodeRefusal::kBadWidth, rule.number, rule.width);
    }
  }
  return std::nullopt;
}

std::optional<Refused> CheckNames(std::initializer_list<NamedText> names, int maxLength) {
  for (const NamedText& name : names) {
    // A text of exactly maxLength passes; a longer one is refused before its characters are
    // scanned.
    if (name.text.GetLength() > maxLength) return Refused(DecodeRefusal::kTooLong, name.number, maxLength);
    if (HasControl(name.text)) return Refused(DecodeRefusal::kControlCharacter, name.number);
  }
  return std::nullopt;
}

}  // namespace fields
