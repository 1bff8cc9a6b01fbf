/*
 * Binds C++ objects to windows, routes window messages to handlers, and wraps plain handles that
 * have no object of their own. A message enters through HandleMessage, which records it per
 * thread, then passes WindowProc and OnWndMsg to DispatchToMap, which searches the tables from
 * derived class to base. What no handler takes goes on to the window's class procedure through
 * DefWindowProc. Notifications from a child control are offered to that child first, then to the
 * parent's own table. A window has one bound handler at a time, and most of the lifetime rules
 * follow from checking that binding before unbinding or destroying.
 */
#include "afx/cwnd.h"

#include "afx/cwinapp.h"

#include <map>
#include <memory>

#include "core/platform_reset.h"
#include "core/screen.h"

namespace {

// Points into the stack frame of the innermost HandleMessage on this thread, so it must not be
// kept after the handler returns.
thread_local const MSG* t_current_message = nullptr;
// Wrappers made by FromHandle for windows without a bound object.
// Freed at thread exit if nobody emptied it before.
thread_local std::unique_ptr<std::map<HWND, std::unique_ptr<CWnd>>> t_temp_map;

// The window walk goes first; the application object sees the message when no window consumed it,
// including messages without a target window.
bool PreTranslateHook(MSG* msg) {
  if (AfxPreTranslateMessage(msg)) return true;
  CWinApp* app = AfxGetApp();
  return app && app->PreTranslateMessage(msg);
}

HWND SpecialHandle(std::intptr_t value) { return reinterpret_cast<HWND>(value); }

}  // namespace

namespace afx_detail {

CWnd* CWnd_FromHandle(HWND hwnd) { return CWnd::FromHandle(hwnd); }

// The initializer of the function-local static runs once, even with several threads, so
// constructing more objects does not add the reset handler again.
void InstallHooks() {
  static bool installed = [] {
    core::SetPreTranslateHook(&PreTranslateHook);
    core::AddResetHandler(&CWnd::DeleteTempMap);
    return true;
  }();
  (void)installed;
}

}  // namespace afx_detail

using afx_detail::InstallHooks;

// These four hold position codes, not real windows. No handler is bound to them through this
// constructor, which just stores the value.
const CWnd CWnd::wndTop(SpecialHandle(0));
const CWnd CWnd::wndBottom(SpecialHandle(1));
const CWnd CWnd::wndTopMost(SpecialHandle(-1));
const CWnd CWnd::wndNoTopMost(SpecialHandle(-2));

CWnd::CWnd() { InstallHooks(); }

// Stores the handle without registering as its handler. The destructor's binding check therefore
// fails and the window survives the wrapper.
CWnd::CWnd(HWND hwnd) : m_hWnd(hwnd) {}

CWnd::~CWnd() {
  *alive_ = false;
  if (m_hWnd && core::GetWindowHandler(m_hWnd) == this) {
    // The window must not call into a half-destroyed object: unbind, then
    // let the window go with its default handling.
    HWND hwnd = m_hWnd;
    Unbind();
    ::DestroyWindow(hwnd);
  }
}

// The root of the map chain: a table with just the end marker and a null base, which stops the
// search in DispatchToMap.
const AFX_MSGMAP* CWnd::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  if (!hwnd) return nullptr;
  // The cast gives nullptr when the window's handler is some other kind of WindowHandler.
  return dynamic_cast<CWnd*>(core::GetWindowHandler(hwnd));
}

// A temporary wrapper belongs to the thread's map. Callers must not store the pointer, since
// DeleteTempMap or the sweep below can free it.
CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  if (CWnd* bound = FromHandlePermanent(hwnd)) return bound;
  if (!t_temp_map) t_temp_map = std::make_unique<std::map<HWND, std::unique_ptr<CWnd>>>();
  // The sweep runs before the lookup and drops dead windows alone, so the map can stay above 64
  // entries while their windows live.
  if (t_temp_map->size() > 64) {
    // Wrappers of windows that are gone are of no use to anyone any more.
    std::erase_if(*t_temp_map, [](auto& entry) { return !::IsWindow(entry.first); });
  }
  auto& slot = (*t_temp_map)[hwnd];
  if (!slot) slot = std::make_unique<CWnd>(hwnd);
  return slot.get();
}

void CWnd::DeleteTempMap() { t_temp_map.reset(); }

BOOL CWnd::Attach(HWND hwnd) {
  // Refuses a null handle, an object that already has a window, and a window that already has a
  // handler, so neither side's existing binding is overwritten.
  if (!hwnd || m_hWnd || core::GetWindowHandler(hwnd)) return FALSE;
  m_hWnd = hwnd;
  core::SetWindowHandler(hwnd, this);
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hwnd = m_hWnd;
  Unbind();
  return hwnd;
}

void CWnd::Unbind() {
  // A mere wrapper also gets here through Detach; the comparison keeps it from removing the
  // binding of another object.
  if (m_hWnd && core::GetWindowHandler(m_hWnd) == this) core::SetWindowHandler(m_hWnd, nullptr);
  m_hWnd = nullptr;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  if (!Attach(hwnd)) return FALSE;
  // Called after binding, so an override can already use m_hWnd.
  PreSubclassWindow();
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return FALSE;
  // A missing control gives a null handle, which Attach turns into FALSE.
  return SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

HWND CWnd::UnsubclassWindow() { return Detach(); }

void CWnd::PreSubclassWindow() {}

BOOL CWnd::Create(LPCTSTR class_name, LPCTSTR window_name, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void*) {
  return CreateEx(0, class_name, window_name, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::CreateEx(DWORD ex_style, LPCTSTR class_name, LPCTSTR window_name, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param) {
  if (m_hWnd) return FALSE;
  // Passing this object lets it receive the messages sent during creation; HandleMessage fills in
  // m_hWnd from the first of them.
  HWND hwnd = core::CreateWindowWithHandler(this, ex_style, class_name, window_name, style, rect,
                                            parent ? parent->m_hWnd : nullptr, static_cast<int>(id), param);
  if (!hwnd) {
    // Messages during the failed creation may already have set the handle; clearing it lets the
    // object be used for another attempt.
    m_hWnd = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::CreateEx(DWORD ex_style, LPCTSTR class_name, LPCTSTR window_name, DWORD style, int x, int y, int width,
                    int height, HWND parent, UINT id, LPVOID param) {
  if (m_hWnd) return FALSE;
  HWND hwnd = core::CreateWindowWithHandler(this, ex_style, class_name, window_name, style,
                                            RECT{x, y, x + width, y + height}, parent, static_cast<int>(id), param);
  return hwnd ? TRUE : FALSE;
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

// Nested sends re-enter this method, so the previous message is saved and put back once the inner
// one is done.
LRESULT CWnd::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) m_hWnd = hwnd;  // the first message of a window being created
  MSG current{hwnd, msg, wParam, lParam, 0, {}};
  const MSG* saved = t_current_message;
  t_current_message = &current;
  // A local share of the flag outlives the object, so it can still be read if a handler deletes
  // this object.
  std::shared_ptr<bool> alive = alive_;
  LRESULT result = WindowProc(msg, wParam, lParam);
  t_current_message = saved;
  // The flag is tested before m_hWnd because members may be gone by now. The handle comparison
  // skips the cleanup when a handler has already detached the object.
  if (msg == WM_NCDESTROY && *alive && m_hWnd == hwnd) {
    // Unbinding comes first so that an override doing `delete this` finds m_hWnd null and the
    // destructor does not destroy the window again.
    Unbind();
    PostNcDestroy();
  }
  return result;
}

const MSG* CWnd::GetCurrentMessage() { return t_current_message; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return 0;
  return core::CallClassProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
  // Default processing uses the message as it arrived; changes a handler made to its own arguments
  // have no effect here.
  const MSG* m = t_current_message;
  if (!m) return 0;
  return DefWindowProc(m->message, m->wParam, m->lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) {
      *result = 0;
      return TRUE;
    }
    return FALSE;
  }
  if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header) return FALSE;
    LRESULT r = 0;
    if (OnNotify(wParam, lParam, &r)) {
      *result = r;
      return TRUE;
    }
    return FALSE;
  }
  return DispatchToMap(message, 0, 0, wParam, lParam, result) ? TRUE : FALSE;
}

bool CWnd::DispatchToMap(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Plain messages match on number alone. Keyed ones also need the code and an id within the
  // entry's range: for ids 100 to 105, id 103 matches and 106 moves on to the next entry.
  bool keyed = message == WM_COMMAND || message == WM_NOTIFY || message >= WM_REFLECT_BASE;
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->entries; e->message; ++e) {
      if (e->message != message) continue;
      if (keyed) {
        // ON_COMMAND (code 0) also takes accelerator commands (code 1).
        bool code_ok = e->code == code || (message == WM_COMMAND && e->code == 0 && code == 1);
        if (!code_ok || id < e->id || id > e->last_id) continue;
      }
      // The handler writes to a local, so an entry that declines leaves the caller's result
      // untouched.
      LRESULT r = 0;
      if (e->handler(this, wParam, lParam, &r)) {
        *result = r;
        return true;
      }
      // Declining ends the whole search; later entries and base class tables are not tried.
      return false;  // a _EX entry that declined
    }
  }
  return false;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The low word is the id and the high word the code: 0x00010065 is id 101 with code 1, an
  // accelerator.
  UINT id = LOWORD(wParam);
  UINT code = HIWORD(wParam);
  auto control = reinterpret_cast<HWND>(lParam);
  if (control) {
    CWnd* child = FromHandlePermanent(control);
    // The child gets the first look; returning TRUE keeps the notification from this window's own
    // table.
    if (child && child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr)) {
      return TRUE;
    }
  }
  LRESULT r = 0;
  return DispatchToMap(WM_COMMAND, code, id, wParam, lParam, &r) ? TRUE : FALSE;
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (!header) return FALSE;
  if (CWnd* child = FromHandlePermanent(header->hwndFrom); child && child != this) {
    if (child->OnChildNotify(WM_NOTIFY, wParam, lParam, result)) return TRUE;
  }
  return DispatchToMap(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom), wParam, lParam, result) ? TRUE
                                                                                                           : FALSE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  UINT code = 0;
  if (message == WM_COMMAND) {
    code = HIWORD(wParam);
  } else if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header) return FALSE;
    code = header->code;
  } else {
    return FALSE;
  }
  LRESULT r = 0;
  // The offset keeps reflected entries apart from ordinary ones: WM_COMMAND (0x0111) becomes
  // 0xBD11. Id 0 fits because the reflect macros accept the full id range.
  if (!DispatchToMap(WM_REFLECT_BASE + message, code, 0, wParam, lParam, &r)) return FALSE;
  if (result) *result = r;
  return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

void CWnd::PostNcDestroy() {}

void CWnd::ClientToScreen(LPRECT rect) const {
  POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
  ::ClientToScreen(m_hWnd, &a);
  ::ClientToScreen(m_hWnd, &b);
  *rect = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::ScreenToClient(LPRECT rect) const {
  POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
  ::ScreenToClient(m_hWnd, &a);
  ::ScreenToClient(m_hWnd, &b);
  *rect = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep) {
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    ::SendMessage(child, message, wParam, lParam);
    // The temporary object is unbound, so its destruction leaves the child window alone.
    if (deep) CWnd(child).SendMessageToDescendants(message, wParam, lParam, TRUE);
  }
}

int CWnd::GetDlgItemText(int id, CString& text) const {
  HWND item = ::GetDlgItem(m_hWnd, id);
  CWnd(item).GetWindowText(text);
  return text.GetLength();
}

void CWnd::GetWindowText(CString& text) const {
  int length = ::GetWindowTextLength(m_hWnd);
  // One extra unit holds the terminator; the resize below cuts it off again and turns a negative
  // count into an empty text.
  std::u16string buffer(static_cast<std::size_t>(length) + 1, u'\0');
  int copied = ::GetWindowText(m_hWnd, buffer.data(), length + 1);
  buffer.resize(static_cast<std::size_t>(std::max(copied, 0)));
  text = CString(std::move(buffer));
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  DWORD style = GetStyle();
  // Removal comes before addition, so a bit named in both ends up set: 0x5 without 0x4 plus 0x2
  // gives 0x3.
  DWORD updated = (style & ~remove) | add;
  if (updated == style) return FALSE;
  ::SetWindowLongPtr(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(updated));
  // The added flags make the zero position, size and order be ignored, leaving the effect to the
  // caller's flags.
  if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);
  return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  DWORD style = GetExStyle();
  DWORD updated = (style & ~remove) | add;
  if (updated == style) return FALSE;
  ::SetWindowLongPtr(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(updated));
  if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);
  return TRUE;
}

void CWnd::CenterWindow(CWnd* alternate_owner) {
  RECT area;
  HWND around = alternate_owner ? alternate_owner->m_hWnd : ::GetParent(m_hWnd);
  // A child is positioned in its parent's client coordinates, other windows in screen coordinates,
  // hence the different rectangles.
  if (around && (GetStyle() & WS_CHILD)) {
    ::GetClientRect(around, &area);
  } else if (around) {
    ::GetWindowRect(around, &area);
  } else {
    SIZE screen = core::GetScreenSize();
    area = RECT{0, 0, screen.cx, screen.cy};
  }
  RECT mine;
  ::GetWindowRect(m_hWnd, &mine);
  // Half the leftover space goes on each side: a width of 100 in an area from 0 to 240 starts at
  // 70. A window wider than the area gets a negative offset, 300 giving -30.
  int w = mine.right - mine.left, h = mine.bottom - mine.top;
  ::SetWindowPos(m_hWnd, nullptr, area.left + (area.right - area.left - w) / 2,
                 area.top + (area.bottom - area.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Standard handlers --------------------------------------------------------
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// These handlers ignore their arguments and rely on the recorded message, so calling one outside a
// dispatch does nothing.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
// The class procedure's answer is passed back here, because the map entry uses it as the message
// result.
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnHotKey(UINT, UINT, UINT) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnSettingChange(UINT, LPCTSTR) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }

BOOL AfxPreTranslateMessage(MSG* msg) {
  if (!msg || !msg->hwnd) return FALSE;
  for (HWND h = msg->hwnd; h;) {
    // Looks up bound objects alone, so the walk creates no temporary wrappers for unbound windows
    // on the way.
    if (CWnd* wnd = CWnd::FromHandlePermanent(h); wnd && wnd->PreTranslateMessage(msg)) return TRUE;
    if (!(::GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)) break;  // stop at the top-level window
    h = ::GetAncestor(h, GA_PARENT);
  }
  return FALSE;
}
