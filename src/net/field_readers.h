#pragma once

// The one set of readers for the fields of a received packet. Every field
// from the gateway is plain bytes; these read it as the catalogue types it.
// An absent field reads as 0 or the empty text; a number field present at
// another width than its own is told apart (WidthIs), so a decoder can
// refuse it instead of reading a cut or padded value as a wrong number.
// The checks below carry the decoders' common refusals.

#include <initializer_list>
#include <optional>

#include "afx/cstring.h"
#include "core/win_types.h"
#include "net/decoded.h"

class CPacket;

namespace fields {

CString Text(const CPacket& packet, short number);
BYTE Byte(const CPacket& packet, short number);
short Short(const CPacket& packet, short number);
int Int(const CPacket& packet, short number);

bool Present(const CPacket& packet, short number);
// True when the field is absent or exactly `width` bytes long.
bool AbsentOrWidth(const CPacket& packet, short number, DWORD width);

// A character that must not reach a name, a tab or a list line: C0 and C1
// controls and the line and paragraph separators.
bool IsControl(char16_t c);
bool HasControl(const CString& text);

// How a number field must come: its width in bytes, and whether the record
// cannot do without it (an absent field otherwise reads as 0).
struct FieldRule {
  short number;
  DWORD width;
  bool required;
};
constexpr FieldRule Required(short number, DWORD width) { return {number, width, true}; }
constexpr FieldRule IfPresent(short number, DWORD width) { return {number, width, false}; }

// The refusal the first rule the packet breaks earns, in the order given,
// with the rule's field: kMissing for a required field that is absent,
// kBadWidth (bound: the width) for a field at another width. Nothing when
// it keeps them all, so a decoder reads
//   if (const auto refused = CheckFields(packet, {...})) return *refused;
std::optional<Refused> CheckFields(const CPacket& packet, std::initializer_list<FieldRule> rules);

// A text field read from a packet, with its number.
struct NamedText {
  short number;
  const CString& text;
};

// Names from the gateway, in the order given: kTooLong (bound: maxLength)
// for one longer than maxLength, kControlCharacter for one holding a
// control character. Nothing when each may be shown and kept. Blanks and
// ';' are the gateway's business.
std::optional<Refused> CheckNames(std::initializer_list<NamedText> names, int maxLength);

}  // namespace fields
