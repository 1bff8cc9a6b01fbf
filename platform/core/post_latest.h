#pragma once

// Posting a latest value: a companion of PostMessageOnce (core/message.h)
// for messages whose newest content is all that matters.

#include "core/win_types.h"

namespace core {

// Posts a message that carries a latest value (a count, a state): while one
// posted this way for the same window and message still waits, it takes
// the new wParam and lParam in its place, and nothing more is queued. A
// stream of changes then costs one queued message, and the handler sees
// the newest value. FALSE for a null or destroyed window.
BOOL PostMessageLatest(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace core
