#pragma once

// Message maps of our own: a static table per class, chained to the base
// class's table. Every entry holds a small captureless lambda that calls the
// handler with its proper signature, so a handler with the wrong signature
// does not compile.
//
//   class CMyDlg : public CDialog {
//     ...
//     afx_msg void OnPaint();
//     afx_msg LRESULT OnPacketArrived(WPARAM, LPARAM);
//     afx_msg void OnExit();
//     DECLARE_MESSAGE_MAP()
//   };
//
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//     ON_WM_PAINT()
//     ON_MESSAGE(WM_PACKET_ARRIVED, &CMyDlg::OnPacketArrived)
//     ON_COMMAND(ID_EXIT, &CMyDlg::OnExit)
//   END_MESSAGE_MAP()
//
// Handlers named in ON_MESSAGE, ON_COMMAND, ON_NOTIFY, ON_CONTROL and their
// relatives are given as member pointers (&CMyDlg::OnExit). The ON_WM_xxx
// entries call the handler of the standard name (OnPaint, OnTimer, ...),
// found in the class or its bases, with the standard signature.

#include <functional>

#include "afx/crect.h"
#include "core/message.h"
#include "core/win_types.h"
#include "core/window.h"
#include "gdi/gdi_types.h"

class CWnd;
class CDC;

#define afx_msg

// Reflected messages: a control sees its own notifications first.
inline constexpr UINT WM_REFLECT_BASE = 0xBC00;

struct AFX_MSGMAP_ENTRY {
  UINT message = 0;  // 0 ends the table
  UINT code = 0;     // notification code (WM_COMMAND HIWORD, WM_NOTIFY code)
  UINT id = 0;       // first control or command id
  UINT last_id = 0;  // last id (ranges)
  // Returns true when the message was handled (*result holds the result).
  bool (*handler)(CWnd* wnd, WPARAM wParam, LPARAM lParam, LRESULT* result) = nullptr;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*base)();
  const AFX_MSGMAP_ENTRY* entries;
};

namespace afx_detail {

CWnd* CWnd_FromHandle(HWND hwnd);
// Installs the class layer's pre-translate walk into the platform's loops.
void InstallHooks();

// The drawing classes come from afx/cdc.h; these templates are only
// instantiated where a map uses them, after that header is included.
template <class T, class DC = CDC>
BOOL CallOnEraseBkgnd(T* wnd, WPARAM wParam) {
  return wnd->OnEraseBkgnd(DC::FromHandle(reinterpret_cast<HDC>(wParam)));
}

template <class T, class DC = CDC>
LRESULT CallOnCtlColor(T* wnd, WPARAM wParam, LPARAM lParam, UINT type) {
  return reinterpret_cast<LRESULT>(wnd->OnCtlColor(DC::FromHandle(reinterpret_cast<HDC>(wParam)),
                                                   CWnd_FromHandle(reinterpret_cast<HWND>(lParam)), type));
}

}  // namespace afx_detail

#define DECLARE_MESSAGE_MAP()                       \
 protected:                                         \
  static const AFX_MSGMAP* GetThisMessageMap();     \
  const AFX_MSGMAP* GetMessageMap() const override; \
                                                    \
 private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    using TheBaseClass [[maybe_unused]] = baseClass;                                \
    static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                        \
  { 0, 0, 0, 0, nullptr }                                                        \
  }                                                                              \
  ;                                                                              \
  static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, &entries[0]}; \
  return &map;                                                                   \
  }

// Builds one entry whose body runs with `self` (ThisClass*), `wParam`,
// `lParam` and `result` in scope.
#define AFX_MAP_ENTRY(msg, code, id, last, ...)                                                     \
  {static_cast<UINT>(msg), static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(last), \
   [](CWnd* wnd_, WPARAM wParam, LPARAM lParam, LRESULT* result) -> bool {                          \
     [[maybe_unused]] auto* self = static_cast<ThisClass*>(wnd_);                                   \
     (void)wParam;                                                                                  \
     (void)lParam;                                                                                  \
     (void)result;                                                                                  \
     __VA_ARGS__                                                                                    \
   }},

// ---- Generic entries --------------------------------------------------------
// LRESULT memberFxn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn) \
  AFX_MAP_ENTRY(message, 0, 0, 0, *result = std::invoke(memberFxn, self, wParam, lParam); return true;)
// void memberFxn(): WM_COMMAND with the id (menus, soft keys, BN_CLICKED)
#define ON_COMMAND(id, memberFxn) \
  AFX_MAP_ENTRY(WM_COMMAND, 0, id, id, std::invoke(memberFxn, self); *result = 0; return true;)
// void memberFxn(UINT id)
#define ON_COMMAND_RANGE(first, last, memberFxn)                                                             \
  AFX_MAP_ENTRY(WM_COMMAND, 0, first, last, std::invoke(memberFxn, self, static_cast<UINT>(LOWORD(wParam))); \
                *result = 0; return true;)
// void memberFxn(): a control's WM_COMMAND notification
#define ON_CONTROL(code, id, memberFxn) \
  AFX_MAP_ENTRY(WM_COMMAND, code, id, id, std::invoke(memberFxn, self); *result = 0; return true;)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
// void memberFxn(NMHDR*, LRESULT*)
#define ON_NOTIFY(code, id, memberFxn)                \
  AFX_MAP_ENTRY(WM_NOTIFY, code, id, id, *result = 0; \
                std::invoke(memberFxn, self, reinterpret_cast<NMHDR*>(lParam), result); return true;)
// Reflected to the control that sent it: void memberFxn(NMHDR*, LRESULT*)
#define ON_NOTIFY_REFLECT(code, memberFxn)                                      \
  AFX_MAP_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0xFFFFFFFFu, *result = 0; \
                std::invoke(memberFxn, self, reinterpret_cast<NMHDR*>(lParam), result); return true;)
// BOOL memberFxn(NMHDR*, LRESULT*): FALSE lets the parent handle it too
#define ON_NOTIFY_REFLECT_EX(code, memberFxn)                                   \
  AFX_MAP_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0xFFFFFFFFu, *result = 0; \
                return std::invoke(memberFxn, self, reinterpret_cast<NMHDR*>(lParam), result) != FALSE;)
// void memberFxn()
#define ON_CONTROL_REFLECT(code, memberFxn)                                                                    \
  AFX_MAP_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0xFFFFFFFFu, std::invoke(memberFxn, self); *result = 0; \
                return true;)
// BOOL memberFxn()
#define ON_CONTROL_REFLECT_EX(code, memberFxn)                                   \
  AFX_MAP_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0xFFFFFFFFu, *result = 0; \
                return std::invoke(memberFxn, self) != FALSE;)
#define ON_EN_CHANGE_REFLECT(memberFxn) ON_CONTROL_REFLECT(EN_CHANGE, memberFxn)

// ---- Standard window messages -------------------------------------------------
// int OnCreate(LPCREATESTRUCT)
#define ON_WM_CREATE() \
  AFX_MAP_ENTRY(WM_CREATE, 0, 0, 0, *result = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)); return true;)
// void OnDestroy()
#define ON_WM_DESTROY() AFX_MAP_ENTRY(WM_DESTROY, 0, 0, 0, self->OnDestroy(); *result = 0; return true;)
// void OnNcDestroy()
#define ON_WM_NCDESTROY() AFX_MAP_ENTRY(WM_NCDESTROY, 0, 0, 0, self->OnNcDestroy(); *result = 0; return true;)
// void OnPaint()
#define ON_WM_PAINT() AFX_MAP_ENTRY(WM_PAINT, 0, 0, 0, self->OnPaint(); *result = 0; return true;)
// BOOL OnEraseBkgnd(CDC*)
#define ON_WM_ERASEBKGND() \
  AFX_MAP_ENTRY(WM_ERASEBKGND, 0, 0, 0, *result = afx_detail::CallOnEraseBkgnd(self, wParam); return true;)
// HBRUSH OnCtlColor(CDC*, CWnd*, UINT nCtlColor), for every WM_CTLCOLORxxx
#define ON_WM_CTLCOLOR()                                                                                               \
  AFX_MAP_ENTRY(WM_CTLCOLOREDIT, 0, 0, 0, *result = afx_detail::CallOnCtlColor(self, wParam, lParam, 1); return true;) \
  AFX_MAP_ENTRY(WM_CTLCOLORSTATIC, 0, 0, 0, *result = afx_detail::CallOnCtlColor(self, wParam, lParam, 6);             \
                return true;)                                                                                          \
  AFX_MAP_ENTRY(WM_CTLCOLORDLG, 0, 0, 0, *result = afx_detail::CallOnCtlColor(self, wParam, lParam, 4); return true;)  \
  AFX_MAP_ENTRY(WM_CTLCOLORBTN, 0, 0, 0, *result = afx_detail::CallOnCtlColor(self, wParam, lParam, 3); return true;)
// void OnTimer(UINT_PTR)
#define ON_WM_TIMER() \
  AFX_MAP_ENTRY(WM_TIMER, 0, 0, 0, self->OnTimer(static_cast<UINT_PTR>(wParam)); *result = 0; return true;)
// void OnKeyDown/OnKeyUp/OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
#define AFX_KEY_ENTRY(msg, fn)                                                                                  \
  AFX_MAP_ENTRY(msg, 0, 0, 0, self->fn(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); *result = 0; \
                return true;)
#define ON_WM_KEYDOWN() AFX_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_KEY_ENTRY(WM_CHAR, OnChar)
// void OnSetFocus(CWnd* pOldWnd) / OnKillFocus(CWnd* pNewWnd)
#define ON_WM_SETFOCUS()                                                                                             \
  AFX_MAP_ENTRY(WM_SETFOCUS, 0, 0, 0, self->OnSetFocus(afx_detail::CWnd_FromHandle(reinterpret_cast<HWND>(wParam))); \
                *result = 0; return true;)
#define ON_WM_KILLFOCUS()                                                                                              \
  AFX_MAP_ENTRY(WM_KILLFOCUS, 0, 0, 0, self->OnKillFocus(afx_detail::CWnd_FromHandle(reinterpret_cast<HWND>(wParam))); \
                *result = 0; return true;)
// void OnSize(UINT nType, int cx, int cy)
#define ON_WM_SIZE()                                                                                                   \
  AFX_MAP_ENTRY(                                                                                                       \
      WM_SIZE, 0, 0, 0,                                                                                                \
      self->OnSize(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))); \
      *result = 0; return true;)
// void OnMove(int x, int y)
#define ON_WM_MOVE()                                                                                  \
  AFX_MAP_ENTRY(WM_MOVE, 0, 0, 0,                                                                     \
                self->OnMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))); \
                *result = 0; return true;)
// void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
#define ON_WM_ACTIVATE()                                                                                      \
  AFX_MAP_ENTRY(WM_ACTIVATE, 0, 0, 0,                                                                         \
                self->OnActivate(LOWORD(wParam), afx_detail::CWnd_FromHandle(reinterpret_cast<HWND>(lParam)), \
                                 HIWORD(wParam) != 0);                                                        \
                *result = 0; return true;)
// void OnShowWindow(BOOL bShow, UINT nStatus)
#define ON_WM_SHOWWINDOW()                                                                                        \
  AFX_MAP_ENTRY(WM_SHOWWINDOW, 0, 0, 0, self->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); \
                *result = 0; return true;)
// void OnEnable(BOOL bEnable)
#define ON_WM_ENABLE() \
  AFX_MAP_ENTRY(WM_ENABLE, 0, 0, 0, self->OnEnable(static_cast<BOOL>(wParam)); *result = 0; return true;)
// void OnClose()
#define ON_WM_CLOSE() AFX_MAP_ENTRY(WM_CLOSE, 0, 0, 0, self->OnClose(); *result = 0; return true;)
// void OnHotKey(UINT nHotKeyId, UINT nKey1 (modifiers), UINT nKey2 (virtual key))
#define ON_WM_HOTKEY()                                                                                         \
  AFX_MAP_ENTRY(WM_HOTKEY, 0, 0, 0, self->OnHotKey(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); \
                *result = 0; return true;)
// void OnLButtonDown/Up/DblClk/OnMouseMove(UINT nFlags, CPoint point)
#define AFX_MOUSE_ENTRY(msg, fn) \
  AFX_MAP_ENTRY(msg, 0, 0, 0, self->fn(static_cast<UINT>(wParam), CPoint(lParam)); *result = 0; return true;)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
// void OnSettingChange(UINT uFlags, LPCTSTR lpszSection)
#define ON_WM_SETTINGCHANGE()                                                                        \
  AFX_MAP_ENTRY(WM_SETTINGCHANGE, 0, 0, 0,                                                           \
                self->OnSettingChange(static_cast<UINT>(wParam), reinterpret_cast<LPCTSTR>(lParam)); \
                *result = 0; return true;)
// UINT OnGetDlgCode()
#define ON_WM_GETDLGCODE() AFX_MAP_ENTRY(WM_GETDLGCODE, 0, 0, 0, *result = self->OnGetDlgCode(); return true;)
