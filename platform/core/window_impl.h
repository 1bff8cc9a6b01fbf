#pragma once

// Internal: the window objects and the registry behind window.h and
// message.h. Not for use outside platform/core.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/window.h"

namespace core::detail {

struct ThreadState;

// Private message: asks the owner thread to destroy the window (DestroyWindow
// called from another thread).
inline constexpr UINT kMsgDestroySelf = 0x03FF;

struct Window {
  HWND handle = nullptr;
  DWORD thread_id = 0;
  std::u16string class_name;
  WNDPROC proc = nullptr;  // the window procedure under the handler
  WindowHandler* handler = nullptr;
  HWND parent = nullptr;       // children only
  HWND owner = nullptr;        // top-level windows only
  std::vector<HWND> children;  // z-order, topmost first
  // The children with WS_VISIBLE, in the same order. The paint and
  // invalidation walks go through these only, so a window with many hidden
  // children (a long page's rows out of view) costs them nothing.
  std::vector<HWND> shown_children;
  // The window's place among its siblings: it grows from the top of the
  // z-order down, with gaps, so a child shown again finds its place in its
  // parent's shown_children by a binary search.
  std::int64_t z_key = 0;
  bool destroying_children = false;  // DestroyWindow is destroying them
  DWORD style = 0;
  DWORD ex_style = 0;
  int id = 0;
  LONG_PTR user_data = 0;
  RECT rect{};  // in the parent's client coordinates (screen for top-level)
  std::u16string text;
  HANDLE font = nullptr;
  std::map<std::u16string, HANDLE> props;
  // Painting
  RECT update{};
  bool has_update = false;
  bool internal_paint = false;  // RDW_INTERNALPAINT: a WM_PAINT is due anyway
  bool erase = false;
  bool update_taken = false;
  std::uint64_t update_serial = 0;
  bool full_screen = false;
  HWND last_focus = nullptr;  // restored when the window is activated again
  bool destroying = false;
  bool destroyed = false;
};

struct WindowManager {
  std::recursive_mutex mutex;
  std::unordered_map<std::uintptr_t, std::shared_ptr<Window>> windows;
  std::vector<HWND> top_level;  // z-order, topmost first
  std::uintptr_t next_handle = 0x10000;
  HWND focus = nullptr;
  HWND active = nullptr;
  std::map<std::u16string, WNDCLASS> classes;  // key lower-cased
  DefWindowProcHook def_hook = nullptr;
  // Open InvalidationBatch scopes, and the screen rectangle gathered while
  // one is open.
  int batch_depth = 0;
  bool batch_pending = false;
  RECT batch_rect{};
};

WindowManager& Wm();
// nullptr for a stale handle. Takes the lock itself.
std::shared_ptr<Window> Lookup(HWND hwnd);
// With the lock held.
Window* LookupLocked(HWND hwnd);
// Calls the window's handler or procedure on the calling thread (which must
// be its owner), keeping the window's memory alive for the call.
LRESULT CallProc(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam);
// Same thread: a direct call. Other thread: queued as a sent message,
// returns at once.
void Notify(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Finds the first window of the thread that needs painting (visible, with
// an update region), parents before children; nullptr when none.
HWND FindWindowToPaint(DWORD thread_id, HWND filter);
// Marks the window's WM_PAINT dispatch as started / finished.
void BeginPaintDispatch(HWND hwnd, std::uint64_t* serial);
void EndPaintDispatch(HWND hwnd, std::uint64_t serial);
// True when the window is visible together with all its ancestors.
bool ReallyVisibleLocked(const Window& w);
// True when the window's top-level window is shown, enabled and can be
// active: only such a window takes keys and activation.
bool CanTakeKeys(HWND hwnd);

// Drops the windows of an ending thread without sending anything.
void ForgetWindowsOfThread(ThreadState& state);
// Drops every window without sending anything (test reset).
void ForgetAllWindows();

}  // namespace core::detail
