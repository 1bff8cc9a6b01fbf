#pragma once

// The messages the chat benchmarks route into a chat: short and long lines,
// links and emoticons, each numbered so that no two are the same.

#include "afx/cstring.h"
#include "net/chat_decoders.h"

namespace bench_support {

// The i-th message, from a cycle of five.
CString ChatText(int i);

// A text message from alice to me, as the gateway delivers it.
ChatMessageRecord IncomingText(const CString& text);

}  // namespace bench_support
