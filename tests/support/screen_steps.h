#pragma once

// What the screen tests say over and over: the keys a person presses, the
// screens and boxes in front of them, the steps of a script, and what the
// test gateway was asked. Everything here reads the running application on
// the UI thread (from a script step).

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "afx/cstring.h"
#include "app/main_dlg.h"
#include "core/clock.h"
#include "net/packet.h"
#include "support/script_driver.h"

class CLoginDialog;
class CPopupMsgDlg;
class CProgressDlg;
namespace gateway {
class TcpGateway;
}

namespace test_support {

// ---- Keys ----------------------------------------------------------------------
void Press(UINT vk);
void PressTimes(UINT vk, int n);
void Type(const char16_t* text);

// ---- Steps ---------------------------------------------------------------------
Step Expect(std::string name, std::function<bool()> ready, std::function<void()> act = nullptr);
void Append(std::vector<Step>& to, std::vector<Step> more);

// ---- The application -----------------------------------------------------------
// The splash is up; `clock` moves past it.
Step Splash(core::VirtualClock& clock);
// An idle hook that lets short waits pass: when the nearest deadline is at
// most `upToMs` away, the clock jumps to it; longer waits (polls,
// time-outs) are left alone, and the clock stands still while the main
// dialog's transport has a request on its way.
std::function<void()> PassShortWaits(core::VirtualClock& clock, std::uint64_t upToMs = 250);
// Runs the whole application (its main dialog, modal) on this thread until
// every step acted or the real-time budget ran out, then checks that every
// step acted. `idleHook` runs at every idle moment.
void RunApplication(std::vector<Step> steps, std::function<void()> idleHook = nullptr);

// ---- Screens ---------------------------------------------------------------------
CString Text(UINT id);  // a string resource
CString ErrorTitle();   // the error box's title

// The login screen, whether or not it is in front.
CLoginDialog* Login();
// The login screen is up, in front of nothing, and waiting for nothing.
bool LoginIdle();

// The active window, when it is a shown window object of that class.
template <class T>
T* Active() {
  HWND active = ::GetActiveWindow();
  T* window = active ? dynamic_cast<T*>(CWnd::FromHandlePermanent(active)) : nullptr;
  return window && ::IsWindowVisible(window->m_hWnd) ? window : nullptr;
}

// The dialog at the top of the open-dialog stack, if any.
CWnd* TopOfStack();

// The dialog of that class at the top of the stack, shown.
template <class T>
T* Top() {
  auto* dialog = dynamic_cast<T*>(TopOfStack());
  return dialog && dialog->m_hWnd && ::IsWindowVisible(dialog->m_hWnd) ? dialog : nullptr;
}

// The first dialog of that class anywhere on the stack (window or not).
template <class T>
T* OnStack() {
  CMainDlg* main = GetMainDlg();
  if (!main) return nullptr;
  for (const auto& entry : main->GetDialogStack().Snapshot()) {
    if (auto* dialog = dynamic_cast<T*>(entry.dialog)) return dialog;
  }
  return nullptr;
}

// The same, only while its window is shown.
template <class T>
T* ShownOnStack() {
  T* dialog = OnStack<T>();
  return dialog && dialog->m_hWnd && ::IsWindowVisible(dialog->m_hWnd) ? dialog : nullptr;
}

// The progress window of a screen, while it is shown.
CProgressDlg* ShownProgress(CProgressDlg* progress);

// The message box in front, and its title (and text).
CPopupMsgDlg* TopBox();
bool BoxShown(const CString& title);
bool BoxShown(const CString& title, const CString& text);

// ---- The gateway's side ----------------------------------------------------------------
// The requests of one type the gateway read, in order.
std::vector<CPacket> Requests(const gateway::TcpGateway& gw, short type);
std::set<short> FieldNumbers(const CPacket& packet);
// Starts the gateway's HTTP front and points "gw.test" port 80 at it
// through the resolver override (the caller resets the resolver after).
bool StartHttpFront(gateway::TcpGateway& gw);

}  // namespace test_support
