#pragma once

// Wiping a secret held in a CString (a password, a profile that carries
// one): its characters are overwritten in place before the text is let go,
// so they do not linger in memory the string gives back.

#include "afx/cstring.h"

// Overwrites every character of `text` with zeros, then empties it.
void WipeString(CString& text);
