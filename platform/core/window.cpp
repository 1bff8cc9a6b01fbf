/*
 * Keeps the tree of windows and what hangs on it: z-order, geometry, visibility, focus, activation
 * and the areas waiting to be painted. All of it sits in one window manager behind one recursive
 * mutex, and functions whose names end in Locked expect the caller to hold it. The usual pattern
 * is to change the state under the lock, release it, send the messages, and then look again,
 * because a handler may have destroyed the window or moved the focus. Changes to what is on show
 * grow the update regions and wake the owning threads, which paint from their loops.
 */
#include "core/window.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <mutex>
#include <utility>

#include "core/event_source.h"
#include "core/screen.h"
#include "core/sync.h"
#include "core/thread_state.h"
#include "core/window_impl.h"

namespace core::detail {

WindowManager& Wm() {
  static WindowManager* wm = new WindowManager;  // threads may still post at exit
  return *wm;
}

// The pointer is good only while the mutex is held. Code that needs a window past the lock uses
// Lookup, whose shared pointer keeps the object alive even after it has left the map.
Window* LookupLocked(HWND hwnd) {
  auto& wm = Wm();
  auto it = wm.windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
  return it == wm.windows.end() ? nullptr : it->second.get();
}

std::shared_ptr<Window> Lookup(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto& wm = Wm();
  std::lock_guard lock(wm.mutex);
  auto it = wm.windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
  return it == wm.windows.end() ? nullptr : it->second;
}

// A window shows only if it and all its ancestors have WS_VISIBLE. A parent handle that no longer
// names a window counts as hidden. Owners play no part, since only parent links are followed.
bool ReallyVisibleLocked(const Window& w) {
  const Window* cur = &w;
  while (cur) {
    if (!(cur->style & WS_VISIBLE)) return false;
    if (!cur->parent) return true;
    cur = LookupLocked(cur->parent);
  }
  return false;
}

// Runs the window's code on the calling thread. The handler and the procedure are copied under the
// lock and called after it is released, so the handler's code is free to send messages. A handler
// object wins over a procedure, and DefWindowProc serves a window with neither. For a destroyed
// window the result is 0 and none of its code runs.
LRESULT CallProc(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  WindowHandler* handler;
  WNDPROC proc;
  {
    std::lock_guard lock(Wm().mutex);
    if (w->destroyed) return 0;
    handler = w->handler;
    proc = w->proc;
  }
  // DestroyWindow sends this when it is called on another thread; here it arrives on the owner,
  // where the destruction itself can run.
  if (msg == kMsgDestroySelf) {
    DestroyWindow(w->handle);
    return 0;
  }
  if (handler) return handler->HandleMessage(w->handle, msg, wParam, lParam);
  if (proc) return proc(w->handle, msg, wParam, lParam);
  return DefWindowProc(w->handle, msg, wParam, lParam);
}

void Notify(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { SendNotifyMessage(hwnd, msg, wParam, lParam); }

}  // namespace core::detail

using core::detail::CallProc;
using core::detail::Lookup;
using core::detail::LookupLocked;
using core::detail::Notify;
using core::detail::Window;
using core::detail::Wm;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Folds only ASCII letters, which makes class names match whatever their case; other characters
// stay as they are. Null gives the empty string.
std::u16string Lower(LPCTSTR s) {
  std::u16string out;
  if (!s) return out;
  for (; *s; ++s) {
    char16_t c = *s;
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    out.push_back(c);
  }
  return out;
}

int Inset(const Window& w) { return (w.style & WS_BORDER) ? 1 : 0; }

// Screen position of the window's client origin.
POINT ClientOriginLocked(const Window& w) {
  // A window's rect is relative to its parent's client area, so each step up adds the parent's
  // corner and border. A borderless child at (10, 20) in a bordered top-level window at (100, 50)
  // has its origin at (111, 71).
  POINT p{w.rect.left + Inset(w), w.rect.top + Inset(w)};
  const Window* cur = &w;
  while (cur->parent) {
    const Window* parent = LookupLocked(cur->parent);
    if (!parent) break;
    p.x += parent->rect.left + Inset(*parent);
    p.y += parent->rect.top + Inset(*parent);
    cur = parent;
  }
  return p;
}

RECT ClientRectLocked(const Window& w) {
  int inset = Inset(w);
  RECT r{0, 0, w.rect.right - w.rect.left - 2 * inset, w.rect.bottom - w.rect.top - 2 * inset};
  // A bordered window 1 pixel wide would otherwise get the width 1 - 2 = -1.
  if (r.right < 0) r.right = 0;
  if (r.bottom < 0) r.bottom = 0;
  return r;
}

RECT WindowScreenRectLocked(const Window& w) {
  POINT origin = ClientOriginLocked(w);
  int inset = Inset(w);
  return RECT{origin.x - inset, origin.y - inset, origin.x - inset + (w.rect.right - w.rect.left),
              origin.y - inset + (w.rect.bottom - w.rect.top)};
}

// Rectangles that do not overlap, or only touch, give the all-zero rectangle instead of one with a
// negative size.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return RECT{};
  return r;
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The bounding rectangle of both. An empty operand is left out, because its corners, often (0, 0),
// would stretch the result.
RECT Union(const RECT& a, const RECT& b) {
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

void WakeOwner(const Window& w) { core::WakeThread(w.thread_id); }

// Adds a client rectangle to the window's update region.
void AddUpdateLocked(Window& w, const RECT& client_rect, bool erase) {
  RECT r = Intersect(client_rect, ClientRectLocked(w));
  if (Empty(r)) return;
  // One bounding rectangle stands for the whole region, so two small areas in opposite corners
  // make everything between them dirty as well.
  w.update = w.has_update ? Union(w.update, r) : r;
  w.has_update = true;
  w.erase = w.erase || erase;
  // EndPaintDispatch compares this count to see whether a handler invalidated anew while it
  // painted.
  ++w.update_serial;
  WakeOwner(w);
}

// Stops at a hidden window, so nothing below it is marked. The ancestors are not looked at: a
// marked window under a hidden parent simply waits, as FindWindowToPaint does not descend past
// hidden windows.
void InvalidateTreeLocked(Window& w) {
  if (!(w.style & WS_VISIBLE)) return;
  AddUpdateLocked(w, ClientRectLocked(w), true);
  for (HWND c : w.shown_children) {
    if (Window* child = LookupLocked(c)) InvalidateTreeLocked(*child);
  }
}

// Invalidates the part of a screen rectangle that falls on the window and
// on each of its visible descendants.
void InvalidateTreeRectLocked(Window& w, const RECT& screen) {
  if (!(w.style & WS_VISIBLE)) return;
  POINT origin = ClientOriginLocked(w);
  RECT hit = screen;
  OffsetRect(&hit, -origin.x, -origin.y);
  // AddUpdateLocked clips off what lies outside the client area. The children still get the whole
  // screen rectangle, since each converts it to its own coordinates.
  AddUpdateLocked(w, hit, true);
  for (HWND c : w.shown_children) {
    if (Window* child = LookupLocked(c)) InvalidateTreeRectLocked(*child, screen);
  }
}

HWND RootLocked(HWND hwnd) {
  Window* w = LookupLocked(hwnd);
  while (w && w->parent) {
    Window* p = LookupLocked(w->parent);
    if (!p) break;
    w = p;
  }
  return w ? w->handle : nullptr;
}

// A window counts as its own descendant: SetParent relies on this to refuse cycles, and IsChild
// has to exclude it. Owner links are not followed.
bool IsDescendantLocked(HWND ancestor, HWND hwnd) {
  Window* w = LookupLocked(hwnd);
  while (w) {
    if (w->handle == ancestor) return true;
    w = w->parent ? LookupLocked(w->parent) : nullptr;
  }
  return false;
}

std::vector<HWND>* SiblingListLocked(Window& w) {
  if (w.parent) {
    Window* p = LookupLocked(w.parent);
    return p ? &p->children : nullptr;
  }
  return &Wm().top_level;
}

// A handle is in a list at most once. The search starts at the end: a
// window made last sits there among its siblings, and windows are mostly
// destroyed in the reverse of the order they were made.
void RemoveFrom(std::vector<HWND>& list, HWND hwnd) {
  const auto it = std::find(list.rbegin(), list.rend(), hwnd);
  // The base() of a reverse iterator is one past the element it names, so the base() of the next
  // one is the element itself.
  if (it != list.rend()) list.erase(std::next(it).base());
}

// ---- The z keys and the shown children ----
// A child's z key orders it among its siblings (growing from the top of the
// z-order down); shown_children is kept sorted by it.

constexpr std::int64_t kZKeyGap = std::int64_t{1} << 20;

// The keys become 0, 1048576, 2097152 and so on in list order. The order of the siblings does not
// change by this, so shown_children stays sorted and need not be rebuilt.
void RenumberChildrenLocked(Window& parent) {
  std::int64_t key = 0;
  for (HWND h : parent.children) {
    if (Window* c = LookupLocked(h)) c->z_key = key;
    key += kZKeyGap;
  }
}

// Gives the child at `index` of the parent's list a key between its
// neighbours' (renumbering the list when there is no room between them).
void KeyChildLocked(Window& parent, std::size_t index) {
  const auto& list = parent.children;
  Window* w = LookupLocked(list[index]);
  if (!w) return;
  Window* above = index > 0 ? LookupLocked(list[index - 1]) : nullptr;
  Window* below = index + 1 < list.size() ? LookupLocked(list[index + 1]) : nullptr;
  if (above && below) {
    if (below->z_key - above->z_key >= 2) {
      // Between the keys 0 and 1048576 the new key is 524288. Repeated inserts at the same spot
      // halve the gap until it is 1, and then the whole list is renumbered.
      w->z_key = above->z_key + (below->z_key - above->z_key) / 2;
    } else {
      RenumberChildrenLocked(parent);
    }
  } else if (above) {
    w->z_key = above->z_key + kZKeyGap;
  } else if (below) {
    w->z_key = below->z_key - kZKeyGap;
  } else {
    w->z_key = 0;
  }
}

void AddShownLocked(Window& parent, const Window& child) {
  auto& shown = parent.shown_children;
  const auto at = std::lower_bound(shown.begin(), shown.end(), child.z_key, [](HWND h, std::int64_t key) {
    const Window* s = LookupLocked(h);
    return s && s->z_key < key;
  });
  shown.insert(at, child.handle);
}

// Sets the window's style, keeping its parent's shown children in step
// with WS_VISIBLE.
void SetStyleLocked(Window& w, DWORD style) {
  const bool was_visible = (w.style & WS_VISIBLE) != 0;
  const bool visible = (style & WS_VISIBLE) != 0;
  w.style = style;
  // A top-level window is in no shown list; code that walks top_level tests its WS_VISIBLE bit
  // instead.
  if (was_visible == visible || !w.parent) return;
  Window* p = LookupLocked(w.parent);
  if (!p) return;
  if (visible) {
    AddShownLocked(*p, w);
  } else {
    RemoveFrom(p->shown_children, w.handle);
  }
}

// The child's place in its parent's list: found by its z key, so walking
// a window's many children one GetWindow at a time stays cheap.
std::vector<HWND>::iterator FindChildLocked(Window& parent, const Window& child) {
  auto& list = parent.children;
  if (!parent.destroying_children) {  // no stale handles in the list
    const auto it = std::lower_bound(list.begin(), list.end(), child.z_key, [](HWND h, std::int64_t key) {
      const Window* s = LookupLocked(h);
      return s && s->z_key < key;
    });
    if (it != list.end() && *it == child.handle) return it;
  }
  // Needed while the parent destroys its children: handles that name no window have no key, so a
  // binary search cannot rely on the order then.
  return std::find(list.begin(), list.end(), child.handle);
}

// Puts a child into its parent's list at `index`.
void InsertChildLocked(Window& parent, Window& child, std::size_t index) {
  parent.children.insert(parent.children.begin() + static_cast<std::ptrdiff_t>(index), child.handle);
  // The order of these steps matters: the key is worked out from the neighbours in the list, and
  // AddShownLocked sorts by that key.
  KeyChildLocked(parent, index);
  if (child.style & WS_VISIBLE) AddShownLocked(parent, child);
}

// Takes a child out of its parent's lists.
void RemoveChildLocked(Window& parent, HWND child) {
  RemoveFrom(parent.children, child);
  RemoveFrom(parent.shown_children, child);
}

// Moves a top-level window to the top, its owned windows above it, and keeps
// topmost windows above all others. Returns true if the order changed.
bool BringTopLevelToTopLocked(HWND hwnd) {
  auto& list = Wm().top_level;
  std::vector<HWND> before = list;
  std::vector<HWND> group{hwnd};
  // Collect owned windows (transitively), keeping their relative order.
  for (std::size_t i = 0; i < group.size(); ++i) {
    // The group grows while it is walked, so windows owned by owned windows join it too; the find
    // keeps out those already in it.
    for (HWND h : before) {
      Window* o = LookupLocked(h);
      if (o && o->owner == group[i] && std::find(group.begin(), group.end(), h) == group.end()) {
        group.push_back(h);
      }
    }
  }
  // Owned windows keep their order among themselves; the group goes on top,
  // owned ones above the owner.
  std::vector<HWND> owned(group.begin() + 1, group.end());
  std::stable_sort(owned.begin(), owned.end(), [&](HWND a, HWND b) {
    return std::find(before.begin(), before.end(), a) < std::find(before.begin(), before.end(), b);
  });
  std::vector<HWND> rest;
  for (HWND h : before) {
    if (std::find(group.begin(), group.end(), h) == group.end()) rest.push_back(h);
  }
  // With A, D, W from top to bottom and D owned by W, raising W gives D, W, A.
  std::vector<HWND> result = owned;
  result.push_back(hwnd);
  result.insert(result.end(), rest.begin(), rest.end());
  // Topmost windows move to the front. The partition is stable, so both parts keep the order just
  // built.
  std::stable_partition(result.begin(), result.end(), [](HWND h) {
    Window* w = LookupLocked(h);
    return w && (w->ex_style & WS_EX_TOPMOST);
  });
  list = result;
  return list != before;
}

void InvalidateScreenRectLocked(const RECT& screen) {
  // An empty rectangle (a window of no size) uncovers nothing.
  if (Empty(screen)) return;
  auto& wm = Wm();
  if (wm.batch_depth > 0) {
    // While a batch is open only one bounding rectangle is collected; the last InvalidationBatch
    // to close passes it to this function again.
    wm.batch_rect = wm.batch_pending ? Union(wm.batch_rect, screen) : screen;
    wm.batch_pending = true;
    return;
  }
  // Every window on show: down from the visible top-level windows through
  // the shown children, never past a hidden one.
  std::vector<Window*> stack;
  for (HWND h : Wm().top_level) {
    if (Window* w = LookupLocked(h); w && (w->style & WS_VISIBLE)) stack.push_back(w);
  }
  while (!stack.empty()) {
    Window& w = *stack.back();
    stack.pop_back();
    // Pushed before the window's own test, so a rectangle that misses the window does not cut off
    // its children.
    for (HWND c : w.shown_children) {
      if (Window* child = LookupLocked(c)) stack.push_back(child);
    }
    POINT origin = ClientOriginLocked(w);
    RECT client = ClientRectLocked(w);
    // The overlap is found in screen coordinates and then shifted back, since update regions are
    // kept in client coordinates.
    OffsetRect(&client, origin.x, origin.y);
    RECT hit = Intersect(client, screen);
    if (Empty(hit)) continue;
    OffsetRect(&hit, -origin.x, -origin.y);
    AddUpdateLocked(w, hit, true);
  }
}

// The window to activate when hwnd (top-level) stops being active: the first
// visible window up its owner chain, else the topmost visible top-level window.
HWND NextActiveLocked(HWND hwnd) {
  Window* w = LookupLocked(hwnd);
  HWND owner = w ? w->owner : nullptr;
  while (owner) {
    Window* o = LookupLocked(owner);
    if (!o) break;
    // An owner that is hidden or being destroyed is passed over, and the search goes on with that
    // owner's owner.
    if ((o->style & WS_VISIBLE) && !o->destroying) return owner;
    owner = o->owner;
  }
  for (HWND h : Wm().top_level) {
    Window* t = LookupLocked(h);
    if (h != hwnd && t && (t->style & WS_VISIBLE) && !t->destroying && !(t->ex_style & WS_EX_NOACTIVATE)) return h;
  }
  return nullptr;
}

// Follows the whole owner chain, so indirect ownership counts as well.
bool OwnedByLocked(const Window& w, HWND owner) {
  HWND up = w.owner;
  while (up) {
    if (up == owner) return true;
    Window* o = LookupLocked(up);
    up = o ? o->owner : nullptr;
  }
  return false;
}

// A top-level window that can be active: shown, enabled, alive, and not a
// soft-key strip.
bool CanActivateLocked(const Window& w) {
  return !w.destroying && !w.destroyed && w.parent == nullptr && (w.style & WS_VISIBLE) && !(w.style & WS_DISABLED) &&
         !(w.ex_style & WS_EX_NOACTIVATE);
}

// Activation never lands on a hidden or disabled top-level window. A
// disabled one has a modal window over it: the topmost shown, enabled window
// it owns is activated instead. Otherwise (a hidden window, or a disabled one
// with nothing of its own on show) the topmost shown, enabled top-level
// window of its thread is; nullptr when there is none. A hidden window gets
// the activation when it is shown.
HWND ActivationTargetLocked(HWND root) {
  Window* w = LookupLocked(root);
  if (!w) return nullptr;
  if (CanActivateLocked(*w)) return root;
  if (w->style & WS_DISABLED) {
    for (HWND h : Wm().top_level) {
      Window* t = LookupLocked(h);
      if (t && h != root && CanActivateLocked(*t) && OwnedByLocked(*t, root)) return h;
    }
  }
  for (HWND h : Wm().top_level) {
    Window* t = LookupLocked(h);
    if (t && h != root && t->thread_id == w->thread_id && CanActivateLocked(*t)) return h;
  }
  return nullptr;
}

// What is left of the window in z-order terms for activation after it is
// hidden or destroyed.
void MoveActivationAway(HWND hwnd) {
  HWND next;
  {
    Lock lock(Wm().mutex);
    if (Wm().active != hwnd) return;
    // Only the choice is made under the lock. SetActiveWindow sends messages, so it is called
    // after the lock is released, and it may still pass the activation on if the chosen window is
    // disabled.
    next = NextActiveLocked(hwnd);
  }
  SetActiveWindow(next);
}

// If the focus is inside hwnd, moves it to the parent (children) or away
// with the activation (top-level).
void MoveFocusOutOf(HWND hwnd) {
  HWND target = nullptr;
  bool top_level;
  {
    Lock lock(Wm().mutex);
    Window* w = LookupLocked(hwnd);
    if (!w) return;
    top_level = w->parent == nullptr;
    if (!Wm().focus || !IsDescendantLocked(hwnd, Wm().focus)) {
      // A top-level window can be active without the focus being inside it; its activation must
      // move on all the same.
      if (!top_level || Wm().active != hwnd) return;
    }
    target = w->parent;
  }
  if (top_level) {
    MoveActivationAway(hwnd);
    Lock lock(Wm().mutex);
    if (Wm().focus && IsDescendantLocked(hwnd, Wm().focus)) {
      // Nothing else took the focus: nobody has it now.
      HWND old = Wm().focus;
      Wm().focus = nullptr;
      Notify(old, WM_KILLFOCUS, 0, 0);
    }
    return;
  }
  SetFocus(target);
}

std::shared_ptr<Window> CreateLocked(DWORD ex_style, LPCTSTR class_name, LPCTSTR name, DWORD style, const RECT& rect,
                                     HWND parent, int id, bool* ok) {
  auto& wm = Wm();
  *ok = false;
  auto w = std::make_shared<Window>();
  // With WS_CHILD a living parent is required. Without it the parent argument names an owner,
  // which may be null; its root is taken, because only top-level windows own others.
  if (style & WS_CHILD) {
    Window* p = LookupLocked(parent);
    if (!p) return nullptr;
    w->parent = parent;
  } else if (parent) {
    if (!LookupLocked(parent)) return nullptr;
    w->owner = RootLocked(parent);
  }
  w->proc = nullptr;
  if (class_name) {
    w->class_name = class_name;
    auto it = wm.classes.find(Lower(class_name));
    // The procedure is copied into the window, so unregistering the class later does not touch
    // windows already made. An unknown class leaves it null, and DefWindowProc then does the work.
    if (it != wm.classes.end()) w->proc = it->second.lpfnWndProc;
  }
  // Handles only count up, so the handle of a destroyed window finds nothing instead of a newer
  // window.
  wm.next_handle += 4;
  w->handle = reinterpret_cast<HWND>(wm.next_handle);
  w->thread_id = GetCurrentThreadId();
  w->style = style;
  w->ex_style = ex_style;
  w->id = id;
  w->rect = rect;
  // A negative size becomes 0: left 50 with right 40 is stored as right 50.
  if (w->rect.right < w->rect.left) w->rect.right = w->rect.left;
  if (w->rect.bottom < w->rect.top) w->rect.bottom = w->rect.top;
  if (name) w->text = name;
  // The window must be in the map before it is put into a list, because keying a child and
  // ordering the top-level windows both look it up by its handle.
  wm.windows[reinterpret_cast<std::uintptr_t>(w->handle)] = w;
  if (w->parent) {
    Window* p = LookupLocked(w->parent);
    // A new child goes below its siblings in the z-order, whereas a new top-level window goes to
    // the top.
    InsertChildLocked(*p, *w, p->children.size());
  } else {
    wm.top_level.insert(wm.top_level.begin(), w->handle);
    // The front place is only a start: this call keeps topmost windows above an ordinary new one.
    BringTopLevelToTopLocked(w->handle);
  }
  *ok = true;
  return w;
}

// Creates the window hidden, lets its code accept or refuse it, and shows it at the end. A
// WM_NCCREATE answered with 0 or a WM_CREATE answered with -1 destroys the window and gives null.
// The handlers may also destroy the window themselves, so IsWindow is asked again before the
// handle is shown or returned.
HWND CreateImpl(core::WindowHandler* handler, DWORD ex_style, LPCTSTR class_name, LPCTSTR name, DWORD style, RECT rect,
                HWND parent, int id, LPVOID param) {
  core::detail::g_thread_exit_hook = core::detail::ForgetWindowsOfThread;
  // Makes sure the calling thread has a state: its end then runs the hook set above, and
  // WakeThread can find it by id when the window needs painting.
  core::detail::Current();
  std::shared_ptr<Window> w;
  {
    Lock lock(Wm().mutex);
    bool ok;
    // WS_VISIBLE is held back until ShowWindow below, so the window is neither painted nor
    // activated by its style before WM_CREATE has run. The CREATESTRUCT still carries the full
    // style.
    w = CreateLocked(ex_style, class_name, name, style & ~WS_VISIBLE, rect, parent, id, &ok);
    if (!ok) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    w->handler = handler;
  }
  HWND hwnd = w->handle;
  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hwndParent = parent;
  cs.x = rect.left;
  cs.y = rect.top;
  cs.cx = rect.right - rect.left;
  cs.cy = rect.bottom - rect.top;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = name;
  cs.lpszClass = class_name;
  cs.dwExStyle = ex_style;
  cs.hMenu = reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
  if (!CallProc(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (CallProc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  RECT client;
  GetClientRect(hwnd, &client);
  CallProc(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  CallProc(w, WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
  if ((style & WS_VISIBLE) && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// Takes the window out of the lists, the focus, the activation and the map, without sending
// messages. The map's reference goes with the last step, so a caller that uses the window
// afterwards must hold a shared pointer to it. The destroyed mark tells other holders that the
// window is gone.
void RemoveWindowLocked(Window& w) {
  auto& wm = Wm();
  w.destroyed = true;
  if (w.parent) {
    if (Window* p = LookupLocked(w.parent)) {
      if (p->destroying_children) {
        // The parent drops its whole list once its children are gone.
        RemoveFrom(p->shown_children, w.handle);
      } else {
        RemoveChildLocked(*p, w.handle);
      }
    }
  } else {
    RemoveFrom(wm.top_level, w.handle);
  }
  // Other windows' last_focus may still name this one: it is checked where
  // it is used (a handle is never given out twice, so a stale one finds no
  // window), which keeps destroying a window free of a scan of all windows.
  if (wm.focus == w.handle) wm.focus = nullptr;
  if (wm.active == w.handle) wm.active = nullptr;
  wm.windows.erase(reinterpret_cast<std::uintptr_t>(w.handle));
}

void KillTimersOf(HWND hwnd, DWORD thread_id) {
  // Null when the thread has ended; its timers were cleared by its exit clean-up.
  if (auto t = core::detail::Find(thread_id)) {
    std::lock_guard lock(t->mutex);
    // The window's timers sit together, ordered by window first.
    auto it = t->timers.lower_bound({hwnd, 0});
    while (it != t->timers.end() && it->first.first == hwnd) it = t->timers.erase(it);
  }
}

}  // namespace

namespace core::detail {

// Runs through the exit hook when a thread ends. No messages are sent, since the windows' own
// thread is past handling them. The windows are collected first because RemoveWindowLocked erases
// from the map that the first loop walks, and the shared pointers keep them alive for the last
// loop.
void ForgetWindowsOfThread(ThreadState& state) {
  Lock lock(Wm().mutex);
  std::vector<std::shared_ptr<Window>> doomed;
  for (auto& [key, w] : Wm().windows) {
    if (w->thread_id == state.id) doomed.push_back(w);
  }
  for (auto& w : doomed) RemoveWindowLocked(*w);
  for (auto& w : doomed) {
    w->children.clear();
    w->shown_children.clear();
  }
}

void ForgetAllWindows() {
  Lock lock(Wm().mutex);
  auto& wm = Wm();
  // Windows still held by a shared pointer elsewhere get no more calls from CallProc after this.
  // The handle counter is not reset, so handles from before stay stale.
  for (auto& [key, w] : wm.windows) w->destroyed = true;
  wm.windows.clear();
  wm.top_level.clear();
  wm.focus = nullptr;
  wm.active = nullptr;
  wm.batch_depth = 0;
  wm.batch_pending = false;
  wm.batch_rect = RECT{};
}

// Returns one window of the thread that has something to paint, or null. A hidden window cuts off
// its whole subtree. With a filter only that window and its descendants qualify, but the walk
// still starts at the top-level windows, so visibility is checked all the way down.
HWND FindWindowToPaint(DWORD thread_id, HWND filter) {
  Lock lock(Wm().mutex);
  // Depth first from the bottom top-level window: parents before children.
  // The loop asks after every message: its stack keeps its buffer.
  thread_local std::vector<HWND> stack;
  stack.assign(Wm().top_level.begin(), Wm().top_level.end());
  while (!stack.empty()) {
    HWND h = stack.back();
    stack.pop_back();
    Window* w = LookupLocked(h);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    if (w->thread_id == thread_id && (w->has_update || w->internal_paint) &&
        (!filter || filter == h || IsDescendantLocked(filter, h))) {
      return h;
    }
    // Push children so that the topmost child is handled last... the order
    // among siblings does not matter for correctness; keep bottom first.
    for (HWND c : w->shown_children) stack.push_back(c);
  }
  return nullptr;
}

void BeginPaintDispatch(HWND hwnd, std::uint64_t* serial) {
  Lock lock(Wm().mutex);
  if (Window* w = LookupLocked(hwnd)) {
    w->update_taken = false;
    // Cleared before the handler runs, so an internal paint requested by the handler itself stays
    // pending.
    w->internal_paint = false;
    *serial = w->update_serial;
  }
}

void EndPaintDispatch(HWND hwnd, std::uint64_t serial) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  if (!w) return;
  // A WM_PAINT handler that never asked for its update region would be
  // asked again for ever: treat the paint as done unless it invalidated anew.
  if (!w->update_taken && w->update_serial == serial) {
    w->has_update = false;
    w->erase = false;
    w->update = RECT{};
  }
}

}  // namespace core::detail

// ---- Classes and creation ------------------------------------------------------

BOOL RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName) return FALSE;
  Lock lock(Wm().mutex);
  auto key = Lower(wc->lpszClassName);
  // A second registration of a name, in whatever case, fails and leaves the first one in place.
  if (Wm().classes.count(key)) return FALSE;
  Wm().classes[key] = *wc;
  return TRUE;
}

BOOL UnregisterClass(LPCTSTR class_name, HINSTANCE) {
  Lock lock(Wm().mutex);
  return Wm().classes.erase(Lower(class_name)) ? TRUE : FALSE;
}

HWND CreateWindowEx(DWORD ex_style, LPCTSTR class_name, LPCTSTR window_name, DWORD style, int x, int y, int width,
                    int height, HWND parent, void* menu_or_id, HINSTANCE, LPVOID param) {
  // The default marker becomes 0 for position and size alike, so a window made with a default
  // width or height has no area until it is sized.
  if (x == CW_USEDEFAULT) x = 0;
  if (y == CW_USEDEFAULT) y = 0;
  if (width == CW_USEDEFAULT) width = 0;
  if (height == CW_USEDEFAULT) height = 0;
  // The menu argument carries the id of a child. For other windows it is ignored and the id is 0.
  int id = (style & WS_CHILD) ? static_cast<int>(reinterpret_cast<std::intptr_t>(menu_or_id)) : 0;
  return CreateImpl(nullptr, ex_style, class_name, window_name, style, RECT{x, y, x + width, y + height}, parent, id,
                    param);
}

namespace {

struct GoneListeners {
  std::mutex mutex;
  std::uint64_t next = 0;
  std::map<std::uint64_t, core::WindowGoneListener> listeners;
};

GoneListeners& Gone() {
  static GoneListeners gone;
  return gone;
}

// The listeners run while the listener mutex is held, and that mutex is not recursive. So a
// listener must not add or remove listeners or destroy a window on the same thread. In return, a
// listener is no longer running once RemoveWindowGoneListener has returned.
void TellWindowGone(HWND hwnd) {
  GoneListeners& gone = Gone();
  std::lock_guard<std::mutex> lock(gone.mutex);
  for (const auto& [token, listener] : gone.listeners) listener(hwnd);
}

}  // namespace

namespace core {

std::uint64_t AddWindowGoneListener(WindowGoneListener listener) {
  GoneListeners& gone = Gone();
  std::lock_guard<std::mutex> lock(gone.mutex);
  // Tokens start at 1, so a caller can use 0 for no registration.
  const std::uint64_t token = ++gone.next;
  gone.listeners.emplace(token, std::move(listener));
  return token;
}

void RemoveWindowGoneListener(std::uint64_t token) {
  GoneListeners& gone = Gone();
  std::lock_guard<std::mutex> lock(gone.mutex);
  gone.listeners.erase(token);
}

}  // namespace core

// Destroys the windows it owns, hides itself, moves the focus away, sends WM_DESTROY, destroys the
// children and sends WM_NCDESTROY, and only then does the handle stop working. This runs on the
// owning thread; another thread sends kMsgDestroySelf instead and reports whether the window is
// gone afterwards. An unknown window, or one already being destroyed, gives FALSE.
BOOL DestroyWindow(HWND hwnd) {
  auto w = Lookup(hwnd);
  if (!w) return FALSE;
  if (w->thread_id != GetCurrentThreadId()) {
    SendMessage(hwnd, core::detail::kMsgDestroySelf, 0, 0);
    return IsWindow(hwnd) ? FALSE : TRUE;
  }
  RECT screen{};
  bool was_visible;
  std::vector<HWND> owned;
  {
    Lock lock(Wm().mutex);
    // A handler that calls DestroyWindow again for the same window ends here, so the sequence does
    // not run twice.
    if (w->destroying) return FALSE;
    w->destroying = true;
    was_visible = core::detail::ReallyVisibleLocked(*w);
    // Read while the window is still on show; the area is needed after hiding it, to repaint what
    // lay beneath.
    if (was_visible) screen = WindowScreenRectLocked(*w);
    for (HWND h : Wm().top_level) {
      Window* o = LookupLocked(h);
      if (o && o->owner == hwnd) owned.push_back(h);
    }
  }
  for (HWND h : owned) DestroyWindow(h);
  // Hide first so focus and activation move away while the window still lives.
  if (was_visible) {
    {
      Lock lock(Wm().mutex);
      SetStyleLocked(*w, w->style & ~WS_VISIBLE);
      InvalidateScreenRectLocked(screen);
    }
  }
  MoveFocusOutOf(hwnd);
  CallProc(w, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    Lock lock(Wm().mutex);
    // Copied after WM_DESTROY has run, so children made by that handler are destroyed too. The
    // loop needs a copy because the handlers it runs may change the list.
    children = w->children;
    // Each child would otherwise be searched for and erased from the front
    // of the list: quadratic in the number of children.
    w->destroying_children = true;
  }
  for (HWND c : children) DestroyWindow(c);
  {
    Lock lock(Wm().mutex);
    w->destroying_children = false;
    // Drops the handles of the children that are gone and keeps those that remain, so the search
    // by z key works on the list again.
    std::erase_if(w->children, [](HWND h) { return LookupLocked(h) == nullptr; });
  }
  KillTimersOf(hwnd, w->thread_id);
  CallProc(w, WM_NCDESTROY, 0, 0);
  {
    Lock lock(Wm().mutex);
    // Already set if ForgetAllWindows ran during one of the handlers.
    if (!w->destroyed) RemoveWindowLocked(*w);
    // Owned windows of other threads outlive the owner without it. Only
    // top-level windows have an owner (a window made a child loses its own).
    for (HWND h : Wm().top_level) {
      Window* o = LookupLocked(h);
      if (o && o->owner == hwnd) o->owner = nullptr;
    }
  }
  // Comes last: by the time the listeners hear of the handle, it names no window any more.
  TellWindowGone(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  if (!hwnd) return FALSE;
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  return w && !w->destroyed ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id) {
  // The process id is 1 even for a bad handle; only the thread id, which is then 0, tells that the
  // window does not exist.
  if (process_id) *process_id = 1;
  auto w = Lookup(hwnd);
  return w ? w->thread_id : 0;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return DefWindowProc(hwnd, msg, wParam, lParam);
  return proc(hwnd, msg, wParam, lParam);
}

// Default handling for messages that a window's own code passes on. The hook sees each message
// first, and when it returns true its result is final. The hook is read under the lock but called
// after its release, because it runs code that may send messages of its own.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  core::DefWindowProcHook hook;
  {
    Lock lock(Wm().mutex);
    hook = Wm().def_hook;
  }
  LRESULT hooked = 0;
  if (hook && hook(hwnd, msg, wParam, lParam, &hooked)) return hooked;
  switch (msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_SETTEXT: {
      Lock lock(Wm().mutex);
      Window* w = LookupLocked(hwnd);
      if (!w) return FALSE;
      auto* text = reinterpret_cast<LPCTSTR>(lParam);
      w->text = text ? text : u"";
      return TRUE;
    }
    case WM_GETTEXT: {
      Lock lock(Wm().mutex);
      Window* w = LookupLocked(hwnd);
      auto* buffer = reinterpret_cast<LPTSTR>(lParam);
      int max = static_cast<int>(wParam);
      if (!w || !buffer || max <= 0) return 0;
      // The limit includes the terminator: a text of 10 units read with a limit of 5 copies 4,
      // adds the 0 and returns 4.
      int n = std::min<int>(static_cast<int>(w->text.size()), max - 1);
      std::copy_n(w->text.data(), n, buffer);
      buffer[n] = 0;
      return n;
    }
    case WM_GETTEXTLENGTH: {
      Lock lock(Wm().mutex);
      Window* w = LookupLocked(hwnd);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_SETFONT: {
      {
        Lock lock(Wm().mutex);
        if (Window* w = LookupLocked(hwnd)) w->font = reinterpret_cast<HANDLE>(wParam);
      }
      // The low word of lParam says whether to redraw with the new font at once.
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT: {
      Lock lock(Wm().mutex);
      Window* w = LookupLocked(hwnd);
      return w ? reinterpret_cast<LRESULT>(w->font) : 0;
    }
    case WM_PAINT: {
      RECT r;
      bool erase;
      // The region is taken and dropped, so a window that draws nothing is not asked to paint the
      // same area again.
      core::TakeUpdateRect(hwnd, &r, &erase);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_ACTIVATE: {
      HWND restore = nullptr;
      {
        Lock lock(Wm().mutex);
        Window* w = LookupLocked(hwnd);
        if (!w) return 0;
        HWND focus = Wm().focus;
        if (LOWORD(wParam) == WA_INACTIVE) {
          // Remembered so that the next activation can give the focus back to the same control.
          if (focus && IsDescendantLocked(hwnd, focus)) w->last_focus = focus;
          return 0;
        }
        // The focus is already inside the window, for example placed by a handler; it is left
        // where it is.
        if (focus && IsDescendantLocked(hwnd, focus)) return 0;
        // An activation told to a window that is not the active one (a
        // posted WM_ACTIVATE) takes no focus from the window in front.
        if (Wm().active != hwnd) return 0;
        // The window itself takes the focus if the remembered one is gone, hidden or no longer
        // inside it.
        restore = hwnd;
        // A last focus that was destroyed since is no window any more.
        if (w->last_focus && IsDescendantLocked(hwnd, w->last_focus)) {
          Window* last = LookupLocked(w->last_focus);
          if (last && core::detail::ReallyVisibleLocked(*last)) restore = w->last_focus;
        }
      }
      SetFocus(restore);
      return 0;
    }
    default:
      return 0;
  }
}

// ---- Tree ------------------------------------------------------------------------

HWND GetParent(HWND hwnd) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  if (!w) return nullptr;
  // For a top-level window this is its owner, so a result does not prove that hwnd is a child.
  // GetAncestor with GA_PARENT gives the parent alone.
  return w->parent ? w->parent : w->owner;
}

HWND SetParent(HWND child, HWND new_parent) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(child);
  if (!w) return nullptr;
  HWND old = w->parent;
  // Refuses a parent inside the child's own subtree, the child itself included. The walks up the
  // parent links would never end in such a ring.
  if (new_parent && (!LookupLocked(new_parent) || IsDescendantLocked(child, new_parent))) {
    return nullptr;
  }
  if (old) {
    if (Window* p = LookupLocked(old)) RemoveChildLocked(*p, child);
  } else {
    RemoveFrom(Wm().top_level, child);
  }
  if (new_parent) {
    w->parent = new_parent;
    w->owner = nullptr;
    // Index 0 puts the child above its new siblings. It left its former list before this, so its
    // handle is in only one list at a time.
    InsertChildLocked(*LookupLocked(new_parent), *w, 0);
  } else {
    w->parent = nullptr;
    Wm().top_level.insert(Wm().top_level.begin(), child);
  }
  InvalidateTreeLocked(*w);
  // Null for a window that was top-level, which is the same value as for a failure.
  return old;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_OWNER) return w->owner;
  // While a window destroys its children its list still names those gone;
  // the walk passes over them.
  const auto live = [](HWND h) { return LookupLocked(h) != nullptr; };
  if (cmd == GW_CHILD) {
    const auto it = std::find_if(w->children.begin(), w->children.end(), live);
    return it == w->children.end() ? nullptr : *it;
  }
  auto* list = SiblingListLocked(*w);
  if (!list || list->empty()) return nullptr;
  // The parent is known to exist here, because SiblingListLocked has just found its list.
  // Top-level windows have no search by key and are looked for one by one.
  auto it = w->parent ? FindChildLocked(*LookupLocked(w->parent), *w) : std::find(list->begin(), list->end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: {
      const auto first = std::find_if(list->begin(), list->end(), live);
      return first == list->end() ? nullptr : *first;
    }
    case GW_HWNDLAST: {
      const auto last = std::find_if(list->rbegin(), list->rend(), live);
      return last == list->rend() ? nullptr : *last;
    }
    case GW_HWNDNEXT: {
      if (it == list->end()) return nullptr;
      const auto next = std::find_if(it + 1, list->end(), live);
      return next == list->end() ? nullptr : *next;
    }
    case GW_HWNDPREV: {
      if (it == list->end()) return nullptr;
      // A reverse iterator made from it starts at the element just before the window, which is the
      // sibling above it.
      const auto prev = std::find_if(std::make_reverse_iterator(it), list->rend(), live);
      return prev == list->rend() ? nullptr : *prev;
    }
    default:
      return nullptr;
  }
}

HWND GetDlgItem(HWND dialog, int id) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(dialog);
  if (!w) return nullptr;
  // Looks at direct children only, from the top of the z-order down, so the uppermost one wins
  // when an id is used twice.
  for (HWND c : w->children) {
    Window* child = LookupLocked(c);
    if (child && child->id == id) return c;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  return w ? w->id : 0;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  Lock lock(Wm().mutex);
  return parent != hwnd && IsDescendantLocked(parent, hwnd) ? TRUE : FALSE;
}

HWND GetDesktopWindow() { return nullptr; }

// GA_PARENT gives null for a top-level window. GA_ROOTOWNER goes on from the root along the owner
// chain, so a control in a dialog leads to the main window that owns the dialog. Other flags give
// the root.
HWND GetAncestor(HWND hwnd, UINT flags) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return w->parent;
  HWND root = RootLocked(hwnd);
  if (flags == GA_ROOTOWNER) {
    Window* r = LookupLocked(root);
    while (r && r->owner) {
      Window* o = LookupLocked(r->owner);
      if (!o) break;
      r = o;
    }
    return r ? r->handle : nullptr;
  }
  return root;
}

// ---- Geometry ----------------------------------------------------------------------

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  if (!w || !rect) return FALSE;
  *rect = WindowScreenRectLocked(*w);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  if (!w || !rect) return FALSE;
  *rect = ClientRectLocked(*w);
  return TRUE;
}

// Changes position, size and z-order together under one lock, then sends WM_MOVE and WM_SIZE only
// for what really changed. Coordinates are relative to the parent's client area. Showing or hiding
// comes last and goes through ShowWindow, after the new geometry is stored.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  auto w = Lookup(hwnd);
  if (!w) return FALSE;
  bool moved = false, sized = false;
  RECT client{};
  POINT pos{};
  {
    Lock lock(Wm().mutex);
    RECT old = w->rect;
    RECT now = old;
    if (!(flags & SWP_NOMOVE)) {
      // A move keeps the size: left 10 and right 30 moved to x = 50 give 50 and 70.
      now.right = x + (old.right - old.left);
      now.bottom = y + (old.bottom - old.top);
      now.left = x;
      now.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
      // Based on now.left, which already holds the new position if the call also moves. A negative
      // width or height counts as 0.
      now.right = now.left + std::max(cx, 0);
      now.bottom = now.top + std::max(cy, 0);
    }
    moved = now.left != old.left || now.top != old.top;
    sized = (now.right - now.left) != (old.right - old.left) || (now.bottom - now.top) != (old.bottom - old.top);
    bool visible = core::detail::ReallyVisibleLocked(*w);
    bool reordered = false;
    if (!(flags & SWP_NOZORDER)) {
      if (!w->parent) {
        if (insert_after == HWND_TOP || insert_after == HWND_TOPMOST) {
          if (insert_after == HWND_TOPMOST) w->ex_style |= WS_EX_TOPMOST;
          reordered = BringTopLevelToTopLocked(hwnd);
        } else if (insert_after == HWND_NOTOPMOST) {
          w->ex_style &= ~WS_EX_TOPMOST;
        }
      } else if (Window* p = LookupLocked(w->parent)) {
        auto& list = p->children;
        // Taken before the removal, to tell a real reorder from none. In A, B, C, placing B after
        // A removes it and inserts it at index 1 again, so nothing changed and nothing is redrawn.
        const auto before = FindChildLocked(*p, *w) - list.begin();
        RemoveChildLocked(*p, hwnd);
        std::size_t at = 0;
        if (insert_after == HWND_BOTTOM) {
          at = list.size();
        } else if (insert_after != HWND_TOP && insert_after != HWND_TOPMOST) {
          auto it = std::find(list.begin(), list.end(), insert_after);
          // A window that is not among the siblings puts the child at the top.
          at = it == list.end() ? 0 : static_cast<std::size_t>(it - list.begin()) + 1;
        }
        InsertChildLocked(*p, *w, at);
        reordered = static_cast<std::ptrdiff_t>(at) != before;
      }
    }
    if (moved || sized) {
      // Has to run while w->rect still holds the old place, since it marks what the window
      // uncovers. The call after the assignment marks the window at its new place.
      if (visible && !(flags & SWP_NOREDRAW)) InvalidateScreenRectLocked(WindowScreenRectLocked(*w));
      w->rect = now;
      if (visible && !(flags & SWP_NOREDRAW)) InvalidateTreeLocked(*w);
    } else if (reordered && visible && !(flags & SWP_NOREDRAW)) {
      InvalidateTreeLocked(*w);
    }
    client = ClientRectLocked(*w);
    pos = POINT{w->rect.left, w->rect.top};
  }
  if (moved) Notify(hwnd, WM_MOVE, 0, MAKELPARAM(pos.x, pos.y));
  if (sized) Notify(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  if (flags & SWP_SHOWWINDOW) {
    ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  } else if (flags & SWP_HIDEWINDOW) {
    ShowWindow(hwnd, SW_HIDE);
  }
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  if (!w || !point) return FALSE;
  POINT o = ClientOriginLocked(*w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  if (!w || !point) return FALSE;
  POINT o = ClientOriginLocked(*w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  Lock lock(Wm().mutex);
  POINT a{}, b{};
  // A handle that names no window leaves its origin at (0, 0), so null stands for screen
  // coordinates. Going from the origin (110, 60) to (100, 50) adds 10 to both coordinates. The
  // result packs the horizontal shift into the low word and the vertical one into the high word.
  if (Window* w = LookupLocked(from)) a = ClientOriginLocked(*w);
  if (Window* w = LookupLocked(to)) b = ClientOriginLocked(*w);
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(dx, dy);
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// ---- State ------------------------------------------------------------------------

BOOL ShowWindow(HWND hwnd, int cmd) {
  auto w = Lookup(hwnd);
  if (!w) return FALSE;
  bool show = cmd != SW_HIDE;
  bool was_visible;
  bool top_level;
  {
    Lock lock(Wm().mutex);
    was_visible = (w->style & WS_VISIBLE) != 0;
    top_level = w->parent == nullptr;
  }
  // A child is never activated by being shown, and SW_SHOWNA and SW_SHOWNOACTIVATE show a
  // top-level window while the active one stays active.
  bool activate = show && top_level && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE;
  // The visibility does not change, so there is no WM_SHOWWINDOW and no repaint; showing a visible
  // window can still activate it.
  if (show == was_visible) {
    if (activate && GetActiveWindow() != hwnd) SetActiveWindow(hwnd);
    return was_visible ? TRUE : FALSE;
  }
  // Sent before the style changes. The handler may destroy the window, which is why destroyed is
  // tested right after.
  Notify(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  {
    Lock lock(Wm().mutex);
    if (w->destroyed) return was_visible ? TRUE : FALSE;
    if (show) {
      SetStyleLocked(*w, w->style | WS_VISIBLE);
      InvalidateTreeLocked(*w);
    } else {
      // Both are read before the style changes: afterwards the window no longer counts as visible
      // and the area it uncovers would not be repainted.
      bool visible = core::detail::ReallyVisibleLocked(*w);
      RECT screen = WindowScreenRectLocked(*w);
      SetStyleLocked(*w, w->style & ~WS_VISIBLE);
      if (visible) InvalidateScreenRectLocked(screen);
    }
  }
  if (show) {
    if (activate) SetActiveWindow(hwnd);
  } else {
    // The window is hidden by now, so the activation cannot land on it again.
    MoveFocusOutOf(hwnd);
  }
  if (top_level) {
    // The windows it owns hear that their owner went or came back (the
    // soft-key strip shows only with its owner).
    std::vector<HWND> owned;
    {
      Lock lock(Wm().mutex);
      for (HWND h : Wm().top_level) {
        Window* o = LookupLocked(h);
        if (o && o->owner == hwnd && !o->destroying) owned.push_back(h);
      }
    }
    for (HWND h : owned) Notify(h, WM_SHOWWINDOW, show ? TRUE : FALSE, show ? SW_PARENTOPENING : SW_PARENTCLOSING);
  }
  return was_visible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  return w && core::detail::ReallyVisibleLocked(*w) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool was_disabled;
  {
    Lock lock(Wm().mutex);
    Window* w = LookupLocked(hwnd);
    if (!w) return FALSE;
    was_disabled = (w->style & WS_DISABLED) != 0;
    // No change, so no WM_ENABLE. For an existing window the result is the former state: TRUE
    // means it was disabled, not that the call succeeded.
    if (was_disabled == !enable) return was_disabled ? TRUE : FALSE;
    if (enable) {
      w->style &= ~WS_DISABLED;
    } else {
      w->style |= WS_DISABLED;
    }
  }
  Notify(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return was_disabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE:
      return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(w->ex_style);
    case GWL_ID:
      return w->id;
    case GWL_USERDATA:
      return w->user_data;
    case GWL_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    default:
      return 0;
  }
}

// Returns the old value. A 0 can mean a bad handle, an unknown index or an old value that was 0.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWL_STYLE:
      old = static_cast<LONG_PTR>(w->style);
      // Goes through SetStyleLocked so that a change of WS_VISIBLE also reaches the parent's shown
      // children. Unlike ShowWindow it sends no message and invalidates nothing.
      SetStyleLocked(*w, static_cast<DWORD>(value));
      break;
    case GWL_EXSTYLE:
      old = static_cast<LONG_PTR>(w->ex_style);
      w->ex_style = static_cast<DWORD>(value);
      break;
    case GWL_ID:
      old = w->id;
      w->id = static_cast<int>(value);
      break;
    case GWL_USERDATA:
      old = w->user_data;
      w->user_data = value;
      break;
    case GWL_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      // CallProc uses this procedure only while the window has no handler object; CallClassProc
      // uses it in either case.
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    default:
      break;
  }
  return old;
}

LONG GetWindowLong(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtr(hwnd, index)); }

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  LONG_PTR v = value;
  // The step through DWORD keeps bit 31 of a style from spreading: 0x80000000 stays that value in
  // a 64-bit LONG_PTR.
  if (index == GWL_STYLE || index == GWL_EXSTYLE) v = static_cast<LONG_PTR>(static_cast<DWORD>(value));
  return static_cast<LONG>(SetWindowLongPtr(hwnd, index, v));
}

BOOL SetProp(HWND hwnd, LPCTSTR name, HANDLE data) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  if (!w || !name) return FALSE;
  w->props[name] = data;
  return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCTSTR name) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props.find(name);
  // Null means either that there is no such property or that null was stored in it.
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemoveProp(HWND hwnd, LPCTSTR name) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props.find(name);
  if (it == w->props.end()) return nullptr;
  // The data is handed back and not freed, so releasing it is left to the caller.
  HANDLE h = it->second;
  w->props.erase(it);
  return h;
}

// ---- Focus and activation ---------------------------------------------------------

HWND SetFocus(HWND hwnd) {
  // Activates the root window if needed, then moves the focus and tells both windows, the one that
  // loses it first. Each message may run code that moves the focus again, so each stage reads it
  // anew. Returns the former focus, or null when hwnd cannot take the focus now.
  HWND old;
  HWND root = nullptr;
  {
    Lock lock(Wm().mutex);
    old = Wm().focus;
    if (hwnd == old) return old;
    if (hwnd) {
      Window* w = LookupLocked(hwnd);
      if (!w || w->destroyed) return nullptr;
      root = RootLocked(hwnd);
      // A hidden or disabled window cannot take the keys, and activating
      // it would hand them to some other window on show (bringing it
      // forward over whatever covers it): its focus is only kept for its
      // next activation, and the keys stay where they are.
      Window* r = LookupLocked(root);
      if (r && !CanActivateLocked(*r)) {
        r->last_focus = hwnd;
        return nullptr;
      }
    }
  }
  if (hwnd && (GetActiveWindow() != root || !core::detail::CanTakeKeys(root))) {
    SetActiveWindow(root);
    // Activation may have put the focus somewhere already.
    Lock lock(Wm().mutex);
    if (Wm().focus == hwnd) return old;
    if (Wm().active != root) {
      // The root is hidden or has a modal window over it: the keys stay
      // with the active window, and the root's focus comes back here when
      // it is activated.
      if (Window* r = LookupLocked(root)) r->last_focus = hwnd;
      return nullptr;
    }
  }
  {
    Lock lock(Wm().mutex);
    if (hwnd && !LookupLocked(hwnd)) return nullptr;
    // Read again, because the activation above may have moved the focus: WM_KILLFOCUS has to go to
    // the window that holds it now.
    old = Wm().focus;
    if (old == hwnd) return old;
    Wm().focus = hwnd;
  }
  if (old) Notify(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  {
    Lock lock(Wm().mutex);
    if (Wm().focus != hwnd) return old;  // a WM_KILLFOCUS handler moved it
  }
  if (hwnd) Notify(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  Lock lock(Wm().mutex);
  return Wm().focus;
}

HWND SetActiveWindow(HWND hwnd) {
  HWND old;
  HWND old_focus = nullptr;
  {
    Lock lock(Wm().mutex);
    if (hwnd) {
      if (!LookupLocked(hwnd)) return nullptr;
      // The window activated may be a different one: a child stands for its root, and a disabled
      // owner gives way to an enabled window it owns. If no window qualifies, hwnd becomes null
      // and the activation is dropped.
      hwnd = ActivationTargetLocked(RootLocked(hwnd));
    }
    old = Wm().active;
    // Ends here when nothing changes, which also stops a handler that activates the same window
    // again from starting an endless round of messages.
    if (old == hwnd) return old;
    // Set before any message goes out, so a handler that asks sees the new active window.
    Wm().active = hwnd;
    if (hwnd) {
      if (BringTopLevelToTopLocked(hwnd)) {
        if (Window* w = LookupLocked(hwnd); w && core::detail::ReallyVisibleLocked(*w)) {
          InvalidateTreeLocked(*w);
        }
      }
    }
  }
  // Sent before this function touches the focus, so the default WM_ACTIVATE handling can still
  // record it in last_focus.
  if (old) Notify(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
  if (hwnd) {
    Notify(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
  } else {
    {
      Lock lock(Wm().mutex);
      old_focus = Wm().focus;
      // Without an active window no window may keep the focus. In the other branch the new
      // window's WM_ACTIVATE handling places the focus instead.
      Wm().focus = nullptr;
    }
    if (old_focus) Notify(old_focus, WM_KILLFOCUS, 0, 0);
  }
  return old;
}

HWND GetActiveWindow() {
  Lock lock(Wm().mutex);
  return Wm().active;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  SetActiveWindow(hwnd);
  // TRUE says only that the handle was good; for a hidden or disabled window the activation may
  // have gone to another one.
  return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

// ---- Text ------------------------------------------------------------------------

BOOL SetWindowText(HWND hwnd, LPCTSTR text) {
  if (!IsWindow(hwnd)) return FALSE;
  // Goes through a message, not straight to the stored text, so that the window's own code can
  // react to the change. Null sets an empty text.
  return static_cast<BOOL>(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")));
}

int GetWindowText(HWND hwnd, LPTSTR buffer, int max_count) {
  if (!buffer || max_count <= 0) return 0;
  // Emptied first, so the caller finds a terminated string even if the window is gone or its
  // handler writes nothing.
  buffer[0] = 0;
  if (!IsWindow(hwnd)) return 0;
  return static_cast<int>(
      SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(max_count), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
  if (!IsWindow(hwnd)) return 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

int GetClassName(HWND hwnd, LPTSTR buffer, int max_count) {
  if (!buffer || max_count <= 0) return 0;
  buffer[0] = 0;
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  if (!w) return 0;
  // The name is given as it was passed at creation, not in the lower case used for the class
  // lookup, and is cut to leave room for the terminator.
  const int n = std::min(static_cast<int>(w->class_name.size()), max_count - 1);
  std::copy_n(w->class_name.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

// ---- Invalidation -------------------------------------------------------------------

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) {
    core::InvalidateAll();
    return TRUE;
  }
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  if (!w) return FALSE;
  // Nothing is recorded for a window out of sight, and the call still succeeds: when the window or
  // its ancestor is shown, ShowWindow marks the whole visible tree.
  if (!core::detail::ReallyVisibleLocked(*w)) return TRUE;
  AddUpdateLocked(*w, rect ? *rect : ClientRectLocked(*w), erase != FALSE);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  if (!w) return FALSE;
  if (!w->has_update) return TRUE;
  // The region is a single rectangle, so an area can be taken off only if a rectangle remains.
  // From a region 0 to 100 high, a full-width band from 0 to 30 leaves 30 to 100, while a patch in
  // the middle takes off nothing and will be painted again.
  bool covers = !rect || (rect->left <= w->update.left && rect->top <= w->update.top &&
                          rect->right >= w->update.right && rect->bottom >= w->update.bottom);
  if (covers) {
    w->has_update = false;
    w->erase = false;
    w->update = RECT{};
  } else if (rect->left <= w->update.left && rect->right >= w->update.right) {
    // A full-width band at the top or the bottom shrinks the rectangle.
    if (rect->top <= w->update.top && rect->bottom > w->update.top)
      w->update.top = rect->bottom;
    else if (rect->bottom >= w->update.bottom && rect->top < w->update.bottom)
      w->update.bottom = rect->top;
  } else if (rect->top <= w->update.top && rect->bottom >= w->update.bottom) {
    if (rect->left <= w->update.left && rect->right > w->update.left)
      w->update.left = rect->right;
    else if (rect->right >= w->update.right && rect->left < w->update.right)
      w->update.right = rect->left;
  }
  return TRUE;
}

namespace {

// Paints at once by dispatching a WM_PAINT instead of leaving it to the message loop. Does nothing
// when no paint is pending or the window is out of sight.
void PaintNow(HWND hwnd) {
  auto w = Lookup(hwnd);
  if (!w) return;
  {
    Lock lock(Wm().mutex);
    if ((!w->has_update && !w->internal_paint) || !core::detail::ReallyVisibleLocked(*w)) return;
  }
  MSG msg{hwnd, WM_PAINT, 0, 0};
  DispatchMessage(&msg);
}

}  // namespace

BOOL UpdateWindow(HWND hwnd) {
  auto w = Lookup(hwnd);
  if (!w) return FALSE;
  if (w->thread_id != GetCurrentThreadId()) {
    // The owner paints from its own loop; never block on another thread here.
    core::WakeThread(w->thread_id);
    return TRUE;
  }
  PaintNow(hwnd);
  std::vector<HWND> children;
  {
    Lock lock(Wm().mutex);
    if (w->destroyed) return TRUE;
    // Copied, because the paint handlers run without the lock and may create, hide or destroy
    // children.
    children = w->shown_children;
  }
  // shown_children runs from the top down, so the reverse walk paints the lowest child first and
  // the uppermost last. The visibility test also drops children destroyed by an earlier handler.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (IsWindowVisible(*it)) UpdateWindow(*it);
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  if (!w) return FALSE;
  // Only looks at the region, which stays pending; TakeUpdateRect is the call that clears it.
  if (rect) *rect = w->has_update ? w->update : RECT{};
  return w->has_update ? TRUE : FALSE;
}

// The flags are served in a fixed order: invalidate, request an internal paint, validate, paint
// now. RDW_INVALIDATE together with RDW_UPDATENOW therefore marks an area and paints it within one
// call.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, void*, UINT flags) {
  if (flags & RDW_INVALIDATE) {
    if (flags & RDW_ALLCHILDREN) {
      Lock lock(Wm().mutex);
      if (Window* w = LookupLocked(hwnd)) {
        if (rect) {
          POINT o = ClientOriginLocked(*w);
          // The rectangle is relative to this window. In screen coordinates it can be handed down
          // to descendants that each have another origin.
          RECT screen = *rect;
          OffsetRect(&screen, o.x, o.y);
          InvalidateTreeRectLocked(*w, screen);
        } else {
          InvalidateTreeLocked(*w);
        }
      }
    } else {
      InvalidateRect(hwnd, rect, (flags & RDW_ERASE) ? TRUE : FALSE);
    }
  }
  if (flags & RDW_INTERNALPAINT) {
    Lock lock(Wm().mutex);
    if (Window* w = LookupLocked(hwnd); w && !w->internal_paint) {
      w->internal_paint = true;
      WakeOwner(*w);
    }
  }
  if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
  if (flags & RDW_UPDATENOW) UpdateWindow(hwnd);
  return TRUE;
}

// ---- Rectangles ------------------------------------------------------------------------

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL SetRectEmpty(RECT* rect) { return SetRect(rect, 0, 0, 0, 0); }
// A null pointer counts as an empty rectangle.
BOOL IsRectEmpty(const RECT* rect) { return !rect || Empty(*rect) ? TRUE : FALSE; }
BOOL CopyRect(RECT* dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}
BOOL OffsetRect(RECT* rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}
BOOL InflateRect(RECT* rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}
// dst may be the same rectangle as a or b, since the result is complete before it is stored. With
// valid pointers FALSE means that there is no overlap, and dst is then all zero.
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  *dst = Intersect(*a, *b);
  return Empty(*dst) ? FALSE : TRUE;
}
// With valid pointers FALSE means that both rectangles are empty; one empty rectangle just gives
// the other.
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  *dst = Union(*a, *b);
  return Empty(*dst) ? FALSE : TRUE;
}
// The right and bottom edges lie outside: a range from 0 to 10 holds 9 but not 10, so two
// rectangles side by side never share a point.
BOOL PtInRect(const RECT* rect, POINT p) {
  return rect && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom ? TRUE : FALSE;
}
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom ? TRUE
                                                                                                            : FALSE;
}

// ---- core extras -----------------------------------------------------------------------------

namespace core {

HWND CreateWindowWithHandler(WindowHandler* handler, DWORD ex_style, LPCTSTR class_name, LPCTSTR window_name,
                             DWORD style, const RECT& rect, HWND parent, int id, LPVOID param) {
  return CreateImpl(handler, ex_style, class_name, window_name, style, rect, parent, id, param);
}

// The window does not own the handler. Whoever sets it must clear it or destroy the window before
// the handler object goes away.
void SetWindowHandler(HWND hwnd, WindowHandler* handler) {
  Lock lock(Wm().mutex);
  if (Window* w = LookupLocked(hwnd)) w->handler = handler;
}

WindowHandler* GetWindowHandler(HWND hwnd) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  return w ? w->handler : nullptr;
}

// Passes over the handler object, so a handler can hand a message to the class procedure without
// being called again for it.
LRESULT CallClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    Lock lock(Wm().mutex);
    Window* w = LookupLocked(hwnd);
    if (w) proc = w->proc;
  }
  return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

void SetDefWindowProcHook(DefWindowProcHook hook) {
  Lock lock(Wm().mutex);
  Wm().def_hook = hook;
}

RECT GetClientScreenRect(HWND hwnd) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  if (!w) return RECT{};
  RECT r = ClientRectLocked(*w);
  POINT o = ClientOriginLocked(*w);
  OffsetRect(&r, o.x, o.y);
  return r;
}

std::vector<HWND> GetVisibleChildren(HWND hwnd) {
  Lock lock(Wm().mutex);
  std::vector<HWND> out;
  Window* w = LookupLocked(hwnd);
  if (!w) return out;
  for (HWND c : w->shown_children) {
    if (LookupLocked(c)) out.push_back(c);
  }
  return out;
}

std::vector<HWND> GetTopLevelWindows() {
  Lock lock(Wm().mutex);
  std::vector<HWND> out;
  // Walks the list backwards and so gives the lowest window first, the order in which drawing them
  // over one another comes out right.
  for (auto it = Wm().top_level.rbegin(); it != Wm().top_level.rend(); ++it) {
    Window* w = LookupLocked(*it);
    if (w && (w->style & WS_VISIBLE)) out.push_back(*it);
  }
  return out;
}

std::vector<HWND> GetTopLevelWindowsAbove(HWND hwnd) {
  Lock lock(Wm().mutex);
  std::vector<HWND> out;
  HWND root = RootLocked(hwnd);
  for (HWND h : Wm().top_level) {
    // With A, B, C from top to bottom, a call for C collects A and B and returns B, A, the nearest
    // one first. A handle that names no window never matches, so then all visible top-level
    // windows are returned.
    if (h == root) break;
    Window* w = LookupLocked(h);
    if (w && (w->style & WS_VISIBLE)) out.push_back(h);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// Judged by the root window alone: whether hwnd itself is a hidden or disabled child is not looked
// at.
bool detail::CanTakeKeys(HWND hwnd) {
  Lock lock(Wm().mutex);
  if (!hwnd || !LookupLocked(hwnd)) return false;
  Window* root = LookupLocked(RootLocked(hwnd));
  return root && CanActivateLocked(*root);
}

bool TakeUpdateRect(HWND hwnd, RECT* rect, bool* erase) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  if (rect) *rect = RECT{};
  if (erase) *erase = false;
  if (!w) return false;
  // Set even when nothing is pending: that the handler asked is enough for EndPaintDispatch to
  // leave the region as it is.
  w->update_taken = true;
  if (!w->has_update) return false;
  if (rect) *rect = w->update;
  if (erase) *erase = w->erase;
  w->has_update = false;
  w->erase = false;
  w->update = RECT{};
  return true;
}

void InvalidateScreenRect(const RECT& screen_rect) {
  Lock lock(Wm().mutex);
  InvalidateScreenRectLocked(screen_rect);
}

// Batches nest, and the depth is shared by all threads, so the collected area is released only
// when the last open batch ends. Areas from 0 to 10 and from 90 to 100 come out as one from 0 to
// 100.
InvalidationBatch::InvalidationBatch() {
  Lock lock(Wm().mutex);
  ++Wm().batch_depth;
}

InvalidationBatch::~InvalidationBatch() {
  Lock lock(Wm().mutex);
  auto& wm = Wm();
  // The depth can be 0 already if ForgetAllWindows reset it while this batch was open.
  if (wm.batch_depth > 0) --wm.batch_depth;
  if (wm.batch_depth > 0 || !wm.batch_pending) return;
  wm.batch_pending = false;
  InvalidateScreenRectLocked(wm.batch_rect);
}

void InvalidateAll() {
  Lock lock(Wm().mutex);
  for (HWND h : Wm().top_level) {
    if (Window* w = LookupLocked(h)) InvalidateTreeLocked(*w);
  }
}

void SetFullScreen(HWND hwnd, bool full_screen) {
  Lock lock(Wm().mutex);
  if (Window* w = LookupLocked(hwnd)) w->full_screen = full_screen;
}

bool IsFullScreen(HWND hwnd) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  return w && w->full_screen;
}

std::vector<HWND> AllWindows() {
  Lock lock(Wm().mutex);
  std::vector<HWND> out;
  for (auto& [key, w] : Wm().windows) out.push_back(w->handle);
  // Handles only grow, so this puts the windows in the order they were created.
  std::sort(out.begin(), out.end());
  return out;
}

HANDLE GetWindowFontHandle(HWND hwnd) {
  Lock lock(Wm().mutex);
  Window* w = LookupLocked(hwnd);
  return w ? w->font : nullptr;
}

}  // namespace core
