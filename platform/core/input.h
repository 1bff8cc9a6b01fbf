#pragma once

// Keyboard input, injected by the display backends and by tests.
//
// A key goes first to the key filter (the shell installs one to turn soft
// keys into WM_COMMAND and an overridden Back key into WM_HOTKEY). What the
// filter leaves is queued on the thread of the focus window (or, with no
// focus, the active window) as WM_KEYDOWN/WM_KEYUP; the target is resolved
// when the message is taken from the queue, so it reaches the window that
// has the focus then. Enter arrives as WM_KEYDOWN VK_RETURN: there is no
// default-button conversion. The Back key (VK_TBACK) that no filter took
// posts WM_COMMAND IDCANCEL to the active window instead of a key message.

#include "core/win_types.h"

namespace core {

enum class KeyState { Down, Up };

// Returns true when it consumed the key.
using KeyFilter = bool (*)(UINT vk, KeyState state);
void SetKeyFilter(KeyFilter filter);

void InjectKey(UINT vk, KeyState state);
// Down then Up.
void InjectKeyPress(UINT vk);
// Queues WM_CHAR to the focus window (typed text that has no key).
void InjectChar(TCHAR ch);
void InjectText(const TCHAR* text);

// Posts a key message to the focus window with the target resolved when it
// is taken from the queue (what InjectKey does after the filter).
void PostKeyToFocus(UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace core
