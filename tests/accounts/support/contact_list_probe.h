#pragma once

// Whether the contact list screen, which a successful login opens, is in
// front: the top of the open-dialog stack, shown.

#include "app/main_dlg.h"
#include "contacts/contacts_dlg.h"

namespace accounts_test {

inline bool ContactListShown() {
  CMainDlg* main = GetMainDlg();
  if (!main) return false;
  auto entries = main->GetDialogStack().Snapshot();
  if (entries.empty()) return false;
  auto* screen = dynamic_cast<CContactsDlg*>(entries.back().dialog);
  return screen && screen->m_hWnd && ::IsWindowVisible(screen->m_hWnd);
}

}  // namespace accounts_test
