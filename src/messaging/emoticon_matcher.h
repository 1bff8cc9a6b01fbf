#pragma once

// Finds emoticon codes in a message text. Codes may overlap (":)" is the
// start of ":))"): at each position the longest code that matches there is
// taken, the scan goes on after it, and every character between matches is
// kept as text, so the pieces always add up to the whole message.

#include <vector>

#include "afx/cstring.h"

struct EmoticonTextPiece {
  int start = 0;          // character position in the message
  bool emoticon = false;  // true: `text` is the code; false: plain text
  CString text;
};

// `codes`: the message's emoticon keys (duplicates and empty codes are
// ignored). Without codes the whole text is one text piece; an empty text
// gives no pieces.
std::vector<EmoticonTextPiece> SplitEmoticonText(const CString& text, const std::vector<CString>& codes);
