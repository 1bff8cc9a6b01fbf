#include "ui/form_keys.h"

#include "core/message.h"

bool IsFormKey(const MSG& msg) {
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

bool DispatchFormKey(MSG* msg) {
  if (!msg || !IsFormKey(*msg)) return false;
  ::TranslateMessage(msg);
  ::DispatchMessage(msg);
  return true;
}
