#pragma once

// The one set of readers for the fields of a received packet. Every field
// from the gateway is plain bytes; these read it as the catalogue types it.
// An absent field reads as 0 or the empty text; a number field present at
// another width than its own is told apart (WidthIs), so a decoder can
// refuse it instead of reading a cut or padded value as a wrong number.

#include <optional>

#include "afx/cstring.h"
#include "core/win_types.h"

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

}  // namespace fields
