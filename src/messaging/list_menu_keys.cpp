#include "messaging/list_menu_keys.h"

#include "afx/cdialog.h"
#include "core/message.h"

bool IsListMenuKey(const MSG& msg) {
  // Only key-downs: a timer or command whose number happens to equal one of
  // these key codes must still take the dialog's usual path.
  if (msg.message != WM_KEYDOWN) return false;
  switch (msg.wParam) {
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      return true;
    default:
      return false;
  }
}

BOOL PreTranslateListMenuKeys(CDialog* dialog, MSG* msg) {
  if (!msg) return FALSE;
  if (IsListMenuKey(*msg)) {
    ::TranslateMessage(msg);
    ::DispatchMessage(msg);
    return TRUE;
  }
  return dialog ? dialog->CDialog::PreTranslateMessage(msg) : FALSE;
}
