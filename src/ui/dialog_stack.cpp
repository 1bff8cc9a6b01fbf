/*
 * Keeps a locked vector of open dialogs, the topmost at the back, and closes them by sending
 * IDCANCEL to the handles recorded at registration. The closing loops work on copies of entries
 * and consult the vector again around each send, since handling a cancel can change the stack. A
 * separate atomic pointer names the current stack without owning it.
 */
#include "ui/dialog_stack.h"

#include <algorithm>
#include <atomic>

#include "afx/cwnd.h"
#include "core/message.h"

namespace {

// All three fields count, so a new dialog at a reused address but with another window is not taken
// for the old entry.
bool SameEntry(const DialogStackEntry& a, const DialogStackEntry& b) {
  return a.dialog == b.dialog && a.kind == b.kind && a.hwnd == b.hwnd;
}

void SendCancel(HWND hwnd) { ::SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0); }

}  // namespace

void DialogStack::Register(CWnd* dialog, DialogKind kind) {
  if (!dialog) return;
  CSingleLock lock(&m_dialogStackLock, TRUE);
  // The handle is read once, here, so the dialog needs its window before it registers. Duplicates
  // are not filtered: a dialog registered twice needs two Unregister calls.
  m_dialogStack.push_back({dialog, kind, dialog->GetSafeHwnd()});
}

void DialogStack::Unregister(CWnd* dialog) {
  CSingleLock lock(&m_dialogStackLock, TRUE);
  auto it = std::find_if(m_dialogStack.begin(), m_dialogStack.end(),
                         [dialog](const DialogStackEntry& e) { return e.dialog == dialog; });
  if (it != m_dialogStack.end()) m_dialogStack.erase(it);
}

void DialogStack::CloseAll() {
  for (;;) {
    DialogStackEntry top;
    {
      CSingleLock lock(&m_dialogStackLock, TRUE);
      if (m_dialogStack.empty()) return;
      top = m_dialogStack.back();
    }
    SendCancel(top.hwnd);
    CSingleLock lock(&m_dialogStackLock, TRUE);
    // With A below B, B is cancelled first. If B unregistered itself, the back is now A and
    // nothing is popped; if B is still there, it is popped here. A dialog opened meanwhile stays
    // and is the next one cancelled.
    if (!m_dialogStack.empty() && SameEntry(m_dialogStack.back(), top)) m_dialogStack.pop_back();
  }
}

void DialogStack::CloseAlerts() {
  std::vector<DialogStackEntry> snapshot = Snapshot();
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    if (it->kind != DIALOG_KIND_ALERT && it->kind != DIALOG_KIND_IM_SESSION) continue;
    bool still_open = false;
    {
      CSingleLock lock(&m_dialogStackLock, TRUE);
      // Cancelling a box above may have closed this one too, so the copy is checked against the
      // live stack before each send.
      still_open = std::any_of(m_dialogStack.begin(), m_dialogStack.end(),
                               [&](const DialogStackEntry& e) { return SameEntry(e, *it); });
    }
    if (still_open) SendCancel(it->hwnd);
  }
}

CWnd* DialogStack::TopNormal() {
  CSingleLock lock(&m_dialogStackLock, TRUE);
  for (auto it = m_dialogStack.rbegin(); it != m_dialogStack.rend(); ++it) {
    if (it->kind == DIALOG_KIND_NORMAL) return it->dialog;
  }
  return nullptr;
}

void DialogStack::Clear() {
  CSingleLock lock(&m_dialogStackLock, TRUE);
  m_dialogStack.clear();
}

bool DialogStack::Empty() {
  CSingleLock lock(&m_dialogStackLock, TRUE);
  return m_dialogStack.empty();
}

std::size_t DialogStack::Size() {
  CSingleLock lock(&m_dialogStackLock, TRUE);
  return m_dialogStack.size();
}

bool DialogStack::Contains(CWnd* dialog) {
  CSingleLock lock(&m_dialogStackLock, TRUE);
  return std::any_of(m_dialogStack.begin(), m_dialogStack.end(),
                     [dialog](const DialogStackEntry& e) { return e.dialog == dialog; });
}

std::vector<DialogStackEntry> DialogStack::Snapshot() {
  CSingleLock lock(&m_dialogStackLock, TRUE);
  return m_dialogStack;
}

namespace {
std::atomic<DialogStack*> g_openDialogStack{nullptr};
}  // namespace

DialogStack* OpenDialogStack() { return g_openDialogStack.load(); }

void SetOpenDialogStack(DialogStack* stack) { g_openDialogStack.store(stack); }

bool ReplaceOpenDialogStack(DialogStack* expected, DialogStack* stack) {
  // On a mismatch the exchange writes the installed pointer into `expected`, which is a by-value
  // parameter, so the caller sees only false.
  return g_openDialogStack.compare_exchange_strong(expected, stack);
}
