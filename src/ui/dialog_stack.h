#pragma once

// The screens that are open on top of the main dialog, in opening order.
// The main dialog uses it to find the screen to show a server notice over,
// and to close every screen when the session is lost.
//
// Every operation takes the stack's lock; a screen may open on a worker
// thread (the logout progress window). No window message is ever sent while
// the lock is held: the closing operations read an entry under the lock,
// release it and only then send.

#include <cstddef>
#include <vector>

#include "afx/ccritical_section.h"
#include "core/win_types.h"

class CWnd;

enum DialogKind {
  DIALOG_KIND_NORMAL = 0,      // an ordinary screen
  DIALOG_KIND_PROGRESS = 1,    // the progress window
  DIALOG_KIND_ALERT = 2,       // the alert box
  DIALOG_KIND_IM_SESSION = 3,  // the IM-status notice box
};

struct DialogStackEntry {
  CWnd* dialog = nullptr;
  DialogKind kind = DIALOG_KIND_NORMAL;
  // The dialog's window when it registered. Closing sends to this handle,
  // never through the object: a stale handle is a harmless no-op, while an
  // object deleted without unregistering would be a dangling pointer.
  HWND hwnd = nullptr;
};

class DialogStack {
 public:
  DialogStack() = default;
  DialogStack(const DialogStack&) = delete;
  DialogStack& operator=(const DialogStack&) = delete;

  // Appends {dialog, kind}; a null dialog is ignored.
  void Register(CWnd* dialog, DialogKind kind);
  // Erases the first entry of this dialog; nothing when there is none.
  void Unregister(CWnd* dialog);
  // Sends WM_COMMAND IDCANCEL to the top entry until the stack is empty. A
  // dialog still on top after its IDCANCEL was handled is removed here, so
  // the loop always ends.
  void CloseAll();
  // Sends IDCANCEL to every alert and notice box, topmost first; other
  // kinds stay open.
  void CloseAlerts();
  // The topmost ordinary screen, or null.
  CWnd* TopNormal();
  void Clear();

  bool Empty();
  std::size_t Size();
  bool Contains(CWnd* dialog);
  // A copy, bottom first.
  std::vector<DialogStackEntry> Snapshot();

 private:
  CCriticalSection m_dialogStackLock;
  std::vector<DialogStackEntry> m_dialogStack;
};

// The stack every stacked screen registers on: the main dialog's while it
// exists (it installs its own when made and removes it when it goes), none
// before or after, so a screen made without a main dialog stays off stacks.
DialogStack* OpenDialogStack();
void SetOpenDialogStack(DialogStack* stack);
// Installs `stack` only if `expected` is installed; true when it was.
bool ReplaceOpenDialogStack(DialogStack* expected, DialogStack* stack);
