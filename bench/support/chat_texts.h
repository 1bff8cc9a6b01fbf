#pragma once

// The messages the chat benchmarks route into a chat: short and long lines,
// links and emoticons, each numbered so that no two are the same.

#include "afx/cstring.h"

namespace bench_support {

// The i-th message, from a cycle of five.
CString ChatText(int i);

}  // namespace bench_support
