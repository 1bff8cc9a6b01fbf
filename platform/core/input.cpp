/*
 * Puts made-up key and character messages into the queue of the thread that owns the focused
 * window, or the active one if none has focus. Keys pass an optional filter first, which can
 * swallow them; characters do not.
 */
#include "core/input.h"

#include <atomic>

#include "core/message.h"
#include "core/thread_state.h"
#include "core/window.h"
#include "core/window_impl.h"

namespace core {
namespace {

std::atomic<KeyFilter> g_filter{nullptr};

}  // namespace

void SetKeyFilter(KeyFilter filter) { g_filter = filter; }

void PostKeyToFocus(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  if (!target) return;
  auto t = detail::Find(GetWindowThreadProcessId(target, nullptr));
  if (!t) return;
  detail::QueuedMessage q;
  // The window found above only selects the thread; the message itself carries no handle, just the
  // to_focus mark.
  q.msg = MSG{nullptr, msg, wParam, lParam, GetTickCount(), {}};
  q.to_focus = true;
  {
    std::lock_guard lock(t->mutex);
    // Checked under the mutex that also covers the push, so both see the same state.
    if (t->exiting) return;
    t->posted.Push(q);
  }
  t->Wake();
}

void InjectKey(UINT vk, KeyState state) {
  if (KeyFilter filter = g_filter.load(); filter && filter(vk, state)) return;
  if (vk == VK_TBACK) {
    // Back without an override closes the active dialog.
    if (state == KeyState::Down) {
      HWND active = GetActiveWindow();
      if (active && detail::CanTakeKeys(active)) PostMessage(active, WM_COMMAND, IDCANCEL, 0);
    }
    return;
  }
  // The low 1 is the repeat count; bits 30 and 31 mark a release in Win32.
  LPARAM lParam = state == KeyState::Down ? 1 : static_cast<LPARAM>(0xC0000001u);
  PostKeyToFocus(state == KeyState::Down ? WM_KEYDOWN : WM_KEYUP, vk, lParam);
}

void InjectKeyPress(UINT vk) {
  InjectKey(vk, KeyState::Down);
  InjectKey(vk, KeyState::Up);
}

void InjectChar(TCHAR ch) { PostKeyToFocus(WM_CHAR, ch, 1); }

void InjectText(const TCHAR* text) {
  if (!text) return;
  for (; *text; ++text) InjectChar(*text);
}

void ResetInputForTests() { g_filter = nullptr; }

}  // namespace core
