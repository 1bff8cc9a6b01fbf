#pragma once

// The font the shell's own strips and menus are drawn in.

#include "gdi/gdi.h"

namespace shell {

// "System", 17 pixels, the given weight. The caller deletes it.
HFONT CreateShellFont(int weight);

}  // namespace shell
