#pragma once

// Messages, message queues and message loops.
//
// Threading model: every thread has its own queue. A window belongs to the
// thread that created it; its messages are dispatched on that thread only.
// PostMessage works from any thread (FIFO per receiving thread; a no-op for a
// null or destroyed window). SendMessage is a direct call on the owner thread
// and blocks across threads until the owner handles it in any loop
// (GetMessage, PeekMessage, WaitMessage or while itself waiting in a
// SendMessage). A thread's GetMessage order: sent messages, posted messages
// and input, WM_QUIT, WM_PAINT (when nothing else is queued), WM_TIMER. A
// loop that takes everything (no filter) takes at most a slice of posted
// messages in a row; then it serves a turn: queued input first, every
// paint, each due timer once, and the event source's OnFrame, before the
// next slice. So keys and the screen are served however busy the queue.

#include <cstddef>
#include <cstdint>

#include "core/win_types.h"

// ---- Window messages --------------------------------------------------------
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETTINGCHANGE = 0x001A;
inline constexpr UINT WM_WININICHANGE = WM_SETTINGCHANGE;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_STYLECHANGED = 0x007D;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_DEADCHAR = 0x0103;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_KEYLAST = 0x0108;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_MOUSELAST = 0x0209;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_UNDO = 0x0304;
inline constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
inline constexpr UINT WM_PALETTECHANGED = 0x0311;
inline constexpr UINT WM_HOTKEY = 0x0312;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// WM_ACTIVATE LOWORD(wParam)
inline constexpr UINT WA_INACTIVE = 0;
inline constexpr UINT WA_ACTIVE = 1;
inline constexpr UINT WA_CLICKACTIVE = 2;

// WM_SIZE wParam
inline constexpr UINT SIZE_RESTORED = 0;

// WM_SETTINGCHANGE wParam: the screen was rotated or resized.
inline constexpr UINT SETTINGCHANGE_RESET = 0x3002;

// Mouse key state (WM_LBUTTON* wParam)
inline constexpr UINT MK_LBUTTON = 0x0001;

// Dialog command ids
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Notification codes in HIWORD(wParam) of WM_COMMAND from controls
inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT BN_SETFOCUS = 6;
inline constexpr UINT BN_KILLFOCUS = 7;
inline constexpr UINT EN_SETFOCUS = 0x0100;
inline constexpr UINT EN_KILLFOCUS = 0x0200;
inline constexpr UINT EN_CHANGE = 0x0300;
inline constexpr UINT EN_UPDATE = 0x0400;
inline constexpr UINT EN_MAXTEXT = 0x0501;

// ---- Virtual keys of the phone -----------------------------------------------
inline constexpr UINT VK_LBUTTON = 0x01;
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_PROCESSKEY = 0xE5;
// Digits are '0'..'9' (0x30..0x39), letters 'A'..'Z'.
inline constexpr UINT VK_MULTIPLY = 0x6A;
inline constexpr UINT VK_F1 = 0x70;
inline constexpr UINT VK_F2 = 0x71;
inline constexpr UINT VK_F3 = 0x72;
inline constexpr UINT VK_F4 = 0x73;
// Phone keys. The Back key is the Escape key of the device.
inline constexpr UINT VK_TSOFT1 = VK_F1;  // left soft key
inline constexpr UINT VK_TSOFT2 = VK_F2;  // right soft key
inline constexpr UINT VK_TTALK = VK_F3;
inline constexpr UINT VK_TEND = VK_F4;
inline constexpr UINT VK_THOME = 0x5B;
inline constexpr UINT VK_TBACK = VK_ESCAPE;
inline constexpr UINT VK_TACTION = VK_RETURN;
inline constexpr UINT VK_TUP = VK_UP;
inline constexpr UINT VK_TDOWN = VK_DOWN;
inline constexpr UINT VK_TLEFT = VK_LEFT;
inline constexpr UINT VK_TRIGHT = VK_RIGHT;
inline constexpr UINT VK_TSTAR = 0x77;   // '*' key (VK_F8)
inline constexpr UINT VK_TPOUND = 0x78;  // '#' key (VK_F9)
// The soft-key bar's input panel button: the shell shows or hides the
// on-screen keyboard (VK_F24, which no phone key sends).
inline constexpr UINT VK_TINPUTPANEL = 0x87;

// WM_HOTKEY modifiers (LOWORD(lParam))
inline constexpr UINT MOD_ALT = 0x0001;
inline constexpr UINT MOD_CONTROL = 0x0002;
inline constexpr UINT MOD_SHIFT = 0x0004;
inline constexpr UINT MOD_WIN = 0x0008;
inline constexpr UINT MOD_KEYUP = 0x1000;
inline constexpr UINT MOD_HOLD = 0x2000;

// The header of every WM_NOTIFY.
struct NMHDR {
  HWND hwndFrom = nullptr;
  UINT_PTR idFrom = 0;
  UINT code = 0;
};
using LPNMHDR = NMHDR*;
// Common WM_NOTIFY codes
inline constexpr UINT NM_FIRST = 0u;
inline constexpr UINT NM_CLICK = NM_FIRST - 2;
inline constexpr UINT NM_DBLCLK = NM_FIRST - 3;
inline constexpr UINT NM_RETURN = NM_FIRST - 4;
inline constexpr UINT NM_SETFOCUS = NM_FIRST - 7;
inline constexpr UINT NM_KILLFOCUS = NM_FIRST - 8;

// ---- Queue ---------------------------------------------------------------
struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt{};
};
using LPMSG = MSG*;

// PeekMessage flags
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

using DWORD_PTR = std::uintptr_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// Posts to the window's thread. Returns FALSE (and does nothing) for a null
// or destroyed window.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD thread_id, UINT msg, WPARAM wParam, LPARAM lParam);
// Ends every message loop of the calling thread: GetMessage returns FALSE
// once the queue holds no earlier posted message.
void PostQuitMessage(int exit_code);
// Calls the window procedure; across threads, blocks until the owner thread
// has handled it (the caller keeps handling messages sent to itself). Returns
// 0 for a null or destroyed window.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Like SendMessage on the same thread; across threads queues it as a sent
// message and returns at once.
BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Same-thread: like SendMessage. Cross-thread: waits at most timeout_ms (on
// the platform clock); returns 0 on time-out with *result untouched.
LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout_ms,
                           DWORD_PTR* result);

// hwnd_filter: only messages for that window (and timers/paints of it);
// nullptr takes everything. min/max: message range, 0/0 for all.
BOOL GetMessage(MSG* msg, HWND hwnd_filter, UINT min, UINT max);
BOOL PeekMessage(MSG* msg, HWND hwnd_filter, UINT min, UINT max, UINT remove);
// Blocks until something arrives in the calling thread's queue.
BOOL WaitMessage();
// Posts WM_CHAR after a WM_KEYDOWN of a key that types a character.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
// TRUE when the calling thread is handling a message sent from another thread.
BOOL InSendMessage();
DWORD GetMessageTime();

namespace core {

// Offered every queued message before TranslateMessage/DispatchMessage by
// PumpMessage (the class layer walks its PreTranslateMessage chain here).
// Returns true when the message was consumed.
using PreTranslateHook = bool (*)(MSG* msg);
void SetPreTranslateHook(PreTranslateHook hook);

// Posts like PostMessage, unless this very message (window, message,
// wParam and lParam) posted this way still waits in the window thread's
// queue: then nothing more is queued, and the result is TRUE. For a notice
// that says "there is something to take" whose handler takes all there is:
// a burst of events then costs one queued message and one dispatch, not
// one of each per event, however fast they come. Once the loop has taken
// it, the next post queues it again, so an event after that take is never
// missed.
BOOL PostMessageOnce(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// How many posted messages and queued keys wait for that thread.
std::size_t PostedMessageCount(DWORD thread_id);

// One turn of a message loop: GetMessage, the pre-translate hook, then
// TranslateMessage and DispatchMessage. It also returns (true) after handling
// messages sent from other threads, so a loop of the form
// `while (!done && PumpMessage())` sees a `done` set by such a message.
// Returns false on WM_QUIT (the quit is consumed; a nested loop re-posts it
// with PostQuitMessage to unwind outward).
bool PumpMessage(int* quit_code = nullptr);

// Dispatches everything that is ready now (sent, posted, paints, due timers)
// without waiting. Returns false if a WM_QUIT was seen (and re-posts it).
bool PumpPending();

// How many PumpMessage dispatches are running on this thread (nesting).
int MessageLoopDepth();

}  // namespace core
