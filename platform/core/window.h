#pragma once

// Windows: opaque handles, a registry of live windows, geometry, visibility,
// focus and activation, text, timers and invalidation.
//
// A window belongs to the thread that created it. Handles are never handed
// out twice, so a stale handle names nothing: calls on it fail or do nothing.
// Geometry, styles and invalidation may be read and changed from any thread;
// calls that send messages (SetWindowText, DestroyWindow, SetFocus, ...)
// run the window procedure on the owner thread.
//
// Coordinates: a child's window rect is kept in its parent's client
// coordinates, a top-level window's in screen coordinates. Windows have no
// caption; WS_BORDER gives a one-pixel non-client frame (the client area is
// inset by 1 on each side). The frame is drawn by the paint layer.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/message.h"
#include "core/win_types.h"

// ---- Styles -------------------------------------------------------------------
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// The phone's style that hides the navigation Done button. It has the value
// of WS_TABSTOP on the device too; nothing here reads WS_TABSTOP, so the two
// do not clash.
inline constexpr DWORD WS_NONAVDONEBUTTON = 0x00010000;

inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
// Never activated: clicks and activation pass it by (the soft-key strip).
inline constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_SETFONT = 0x40;

// ---- ShowWindow -----------------------------------------------------------------
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
// WM_SHOWWINDOW's lParam to the windows a top-level window owns when it is
// hidden or shown again (0 when the window itself is shown or hidden).
inline constexpr int SW_PARENTCLOSING = 1;
inline constexpr int SW_PARENTOPENING = 3;

// ---- SetWindowPos -----------------------------------------------------------------
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define HWND_TOPMOST (reinterpret_cast<HWND>(-1))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(-2))

// ---- GetWindow ----------------------------------------------------------------------
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;

// ---- Get/SetWindowLong ----------------------------------------------------------------
inline constexpr int GWL_WNDPROC = -4;
inline constexpr int GWL_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_USERDATA = -21;
inline constexpr int GWLP_WNDPROC = GWL_WNDPROC;
inline constexpr int GWLP_ID = GWL_ID;
inline constexpr int GWLP_USERDATA = GWL_USERDATA;
inline constexpr int DWL_MSGRESULT = 0;

// ---- RedrawWindow ------------------------------------------------------------------------
inline constexpr UINT RDW_INVALIDATE = 0x0001;
// A WM_PAINT is delivered although nothing is invalid (its update region is
// empty); the window uses it to look for what changed.
inline constexpr UINT RDW_INTERNALPAINT = 0x0002;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;

// ---- Creation -------------------------------------------------------------------------------
struct CREATESTRUCT {
  LPVOID lpCreateParams = nullptr;
  HINSTANCE hInstance = nullptr;
  void* hMenu = nullptr;
  HWND hwndParent = nullptr;
  int cy = 0;
  int cx = 0;
  int y = 0;
  int x = 0;
  LONG style = 0;
  LPCTSTR lpszName = nullptr;
  LPCTSTR lpszClass = nullptr;
  DWORD dwExStyle = 0;
};
using LPCREATESTRUCT = CREATESTRUCT*;

struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  void* hIcon = nullptr;
  void* hCursor = nullptr;
  void* hbrBackground = nullptr;
  LPCTSTR lpszMenuName = nullptr;
  LPCTSTR lpszClassName = nullptr;
};

inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// Registers a window class by name (case-insensitive). Returns FALSE when
// the name is taken. A class without procedure uses DefWindowProc.
BOOL RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCTSTR class_name, HINSTANCE instance);

// class_name nullptr: a generic window handled by DefWindowProc. The menu
// argument of a child window is its control id. Sends WM_NCCREATE then
// WM_CREATE; WM_CREATE returning -1 destroys the window and gives nullptr.
HWND CreateWindowEx(DWORD ex_style, LPCTSTR class_name, LPCTSTR window_name, DWORD style, int x, int y, int width,
                    int height, HWND parent, void* menu_or_id, HINSTANCE instance, LPVOID param);
// Destroys owned windows, sends WM_DESTROY, destroys the children, then
// sends WM_NCDESTROY. The handle dies at once; the window's memory lives
// until every running dispatch to it has returned. A no-op (FALSE) for a
// stale handle.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id);

// ---- Tree ----------------------------------------------------------------------------------
HWND GetParent(HWND hwnd);  // the parent of a child, the owner of a popup
HWND SetParent(HWND child, HWND new_parent);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetDesktopWindow();  // nullptr: the screen has no window of its own
inline constexpr UINT GA_PARENT = 1;
inline constexpr UINT GA_ROOT = 2;
inline constexpr UINT GA_ROOTOWNER = 3;
HWND GetAncestor(HWND hwnd, UINT flags);

// ---- Geometry -------------------------------------------------------------------------------
BOOL GetWindowRect(HWND hwnd, RECT* rect);  // screen coordinates
BOOL GetClientRect(HWND hwnd, RECT* rect);  // (0, 0, width, height)
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL BringWindowToTop(HWND hwnd);

// ---- State -------------------------------------------------------------------------------------
BOOL ShowWindow(HWND hwnd, int cmd);
// TRUE when the window and all its ancestors have WS_VISIBLE.
BOOL IsWindowVisible(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);  // returns TRUE if it was disabled
BOOL IsWindowEnabled(HWND hwnd);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
BOOL SetProp(HWND hwnd, LPCTSTR name, HANDLE data);
HANDLE GetProp(HWND hwnd, LPCTSTR name);
HANDLE RemoveProp(HWND hwnd, LPCTSTR name);

// ---- Focus and activation --------------------------------------------------------------------------
// Focus and activation are global: one focus window and one active
// top-level window for the whole device. Setting the focus to the window
// that has it sends nothing; otherwise WM_KILLFOCUS goes to the old window
// before WM_SETFOCUS to the new one (same thread: sent; other thread:
// queued as a sent notification). Focusing a window activates its top-level
// window.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();

// ---- Text ------------------------------------------------------------------------------------------
BOOL SetWindowText(HWND hwnd, LPCTSTR text);
// Copies at most max_count - 1 characters and a terminator; returns the
// number copied.
int GetWindowText(HWND hwnd, LPTSTR buffer, int max_count);
int GetWindowTextLength(HWND hwnd);
// The name of the window's class ("EDIT" for an edit control; empty for a
// generic window), as GetWindowText copies: at most max_count - 1
// characters and a terminator; returns the number copied, 0 for no window.
int GetClassName(HWND hwnd, LPTSTR buffer, int max_count);

// ---- Timers ------------------------------------------------------------------------------------------
// A window timer (hwnd set) with an id already running is replaced. A thread
// timer (hwnd nullptr, id 0) gets a new id; a thread timer's id may be
// passed again to replace it. WM_TIMER is generated when the timer is due and
// nothing else is queued; a late timer fires once, not once per missed period.
// proc, when given, is called by DispatchMessage instead of the window
// procedure. Timers are delivered by whichever loop runs on the thread.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- Invalidation --------------------------------------------------------------------------------------
// Update regions are kept per window as a bounding rectangle in client
// coordinates. WM_PAINT is generated when the owner thread's queue is empty,
// for visible windows only, parents before children. Harmless on a stale
// handle; callable from any thread.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
// Sends WM_PAINT now to the window (and then its visible children) if it
// has something to paint.
BOOL UpdateWindow(HWND hwnd);
// FALSE when the update region is empty.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, void* region, UINT flags);

// ---- Rectangles --------------------------------------------------------------------------------------------
BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL IsRectEmpty(const RECT* rect);
BOOL CopyRect(RECT* dst, const RECT* src);
BOOL OffsetRect(RECT* rect, int dx, int dy);
BOOL InflateRect(RECT* rect, int dx, int dy);
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL EqualRect(const RECT* a, const RECT* b);

namespace core {

// ---- For the class layer --------------------------------------------------------------------------------
// A C++ object that handles a window's messages instead of its class
// procedure. The handler can reach the class procedure with CallClassProc.
class WindowHandler {
 public:
  virtual LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;

 protected:
  ~WindowHandler() = default;
};

// The handler receives WM_NCCREATE and WM_CREATE already.
HWND CreateWindowWithHandler(WindowHandler* handler, DWORD ex_style, LPCTSTR class_name, LPCTSTR window_name,
                             DWORD style, const RECT& rect, HWND parent, int id, LPVOID param);
// Attaches (or with nullptr detaches) a handler to an existing window.
void SetWindowHandler(HWND hwnd, WindowHandler* handler);
WindowHandler* GetWindowHandler(HWND hwnd);
// The window's class procedure (DefWindowProc for a generic window).
LRESULT CallClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Extra behaviour for DefWindowProc, installed by the paint layer (for
// example the default WM_ERASEBKGND fill). Return true when handled.
using DefWindowProcHook = bool (*)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
void SetDefWindowProcHook(DefWindowProcHook hook);

// ---- For the paint layer ------------------------------------------------------------------------------------
// The client area in screen coordinates.
RECT GetClientScreenRect(HWND hwnd);
// Visible children, topmost first, in the window's client coordinates.
std::vector<HWND> GetVisibleChildren(HWND hwnd);
// Visible top-level windows, bottom first (the paint order of the screen).
std::vector<HWND> GetTopLevelWindows();
// Visible top-level windows above the window's top-level ancestor.
std::vector<HWND> GetTopLevelWindowsAbove(HWND hwnd);
// Takes and clears the update rectangle (client coordinates) and the erase
// flag; false when there was nothing to paint. BeginPaint uses it. A
// WM_PAINT whose handler never takes its update rectangle has it cleared
// after dispatch, so a window that ignores WM_PAINT is not repainted for ever.
bool TakeUpdateRect(HWND hwnd, RECT* rect, bool* erase);
// Invalidates every visible window under a screen rectangle (used when a
// window moves, hides or goes away and uncovers what is below).
void InvalidateScreenRect(const RECT& screen_rect);
// Invalidates every window (after a rotation or a theme change).
void InvalidateAll();

// ---- Many windows at once ---------------------------------------------------------------------------------
// What a window uncovers when it moves, hides or goes away reaches every
// window on show under it, which walks them all. While a batch is open those
// rectangles are gathered into one, and the walk runs once, when the last
// batch closes: moving, hiding or destroying n windows then costs n walks'
// worth of nothing but one. The windows themselves are repainted where they
// now are at once, as without a batch. Batches nest; the walk runs when the
// outermost one ends.
class InvalidationBatch {
 public:
  InvalidationBatch();
  ~InvalidationBatch();
  InvalidationBatch(const InvalidationBatch&) = delete;
  InvalidationBatch& operator=(const InvalidationBatch&) = delete;
};

// A window marked full-screen is kept on the work area (the screen minus
// the caption strip and the soft-key bar) across rotations.
void SetFullScreen(HWND hwnd, bool full_screen);
bool IsFullScreen(HWND hwnd);

// Every live window, for tests and the display backends.
std::vector<HWND> AllWindows();
// The font handle last given with WM_SETFONT to a window (DefWindowProc keeps it).
HANDLE GetWindowFontHandle(HWND hwnd);

// ---- Windows going away -----------------------------------------------------------------------------------
// For a part that keeps things for windows and serves them from other
// threads (the packets received for a screen): it learns at once when a
// window goes, instead of finding out the next time it looks. A listener is
// called on the destroying thread once the window is gone (IsWindow is
// false for it), for every window destroyed, children included, with no
// lock of the window manager held. It must be quick and must not destroy
// windows or add or remove listeners. Removing a listener waits for a call
// of it in progress, so what it refers to may go right after.
using WindowGoneListener = std::function<void(HWND)>;
std::uint64_t AddWindowGoneListener(WindowGoneListener listener);
void RemoveWindowGoneListener(std::uint64_t token);

}  // namespace core
