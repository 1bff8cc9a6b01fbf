#pragma once

// Probes for tests that run the whole application: the login screen, the
// window in front, and the contact list screen that a successful login
// opens.

#include "accounts/login_dialog.h"
#include "app/main_dlg.h"
#include "contacts/contacts_dlg.h"

namespace accounts_test {

inline CLoginDialog* LoginScreen() {
  CMainDlg* main = GetMainDlg();
  return main ? dynamic_cast<CLoginDialog*>(main->LoginDialog()) : nullptr;
}

// The login screen is up, in front, and waiting for nothing.
inline bool LoginScreenIdle() {
  CLoginDialog* login = LoginScreen();
  return login && login->m_hWnd && ::IsWindowVisible(login->m_hWnd) && !login->IsBusy() &&
         GetMainDlg()->GetDialogStack().Empty() && login->GetLoginState() == CLoginDialog::LoginState::kIdle;
}

// The top of the open-dialog stack, or null.
inline CWnd* TopDialog() {
  CMainDlg* main = GetMainDlg();
  if (!main) return nullptr;
  auto entries = main->GetDialogStack().Snapshot();
  return entries.empty() ? nullptr : entries.back().dialog;
}

// The contact list screen when it is in front and shown, else null.
inline CContactsDlg* ContactListInFront() {
  auto* screen = dynamic_cast<CContactsDlg*>(TopDialog());
  return screen && screen->m_hWnd && ::IsWindowVisible(screen->m_hWnd) ? screen : nullptr;
}

inline bool ContactListShown() { return ContactListInFront() != nullptr; }

}  // namespace accounts_test
