/*
 * Builds a CPopupMsgDlg on the stack, sets it up through its setters and blocks in DoModal, whose
 * result goes back to the caller. The shortcuts for notices, errors, questions and failed
 * connections or sends choose a style, menu and text and pass through ShowMessageBox. The About
 * box drives the dialog itself, because its text comes with its style.
 */
#include "ui/message_box.h"

#include "res/resource_ids.h"
#include "res/resources.h"
#include "ui/message_box_dlg.h"

INT_PTR ShowMessageBox(CWnd* parent, LPCTSTR title, LPCTSTR text, int style, UINT menuId, PopupBoxId boxId) {
  CPopupMsgDlg box(parent);
  // Zero means the caller gave no id, so the box keeps the one it already has.
  if (boxId != 0) box.SetBoxId(boxId);
  box.SetMenuId(menuId);
  // Set before the text: MESSAGE_BOX_ABOUT fills in a text of its own here, which the caller's
  // text then replaces.
  box.SetStyle(style);
  box.SetTitle(title);
  box.SetText(text);
  return box.DoModal();
}

INT_PTR ShowInfoBox(CWnd* parent, UINT menuId, LPCTSTR title, LPCTSTR text, PopupBoxId boxId) {
  return ShowMessageBox(parent, title, text, MESSAGE_BOX_INFO, menuId, boxId);
}

INT_PTR ShowErrorBox(CWnd* parent, UINT menuId, LPCTSTR title, LPCTSTR text, PopupBoxId boxId) {
  return ShowMessageBox(parent, title, text, MESSAGE_BOX_ERROR, menuId, boxId);
}

int AskConfirmation(CWnd* parent, UINT menuId, LPCTSTR title, LPCTSTR text, PopupBoxId boxId) {
  // Close and Exit also end with IDOK and give 1, although the parent is sent WM_POPUP_DISMISSED
  // for them.
  return ShowMessageBox(parent, title, text, MESSAGE_BOX_INFO, menuId, boxId) == IDOK ? 1 : 0;
}

INT_PTR ShowAboutBox(CWnd* parent) {
  // No text of its own: setting one would replace the About text.
  CPopupMsgDlg box(parent);
  box.SetMenuId(IDR_MENU_CLOSE);
  box.SetStyle(MESSAGE_BOX_ABOUT);
  box.SetTitle(u"About zintu");
  return box.DoModal();
}

namespace {

// The box texts are read into buffers of this many characters.
constexpr int kBoxTextCapacity = 260;

CString LoadBoxString(UINT id) {
  CString text = res::LoadStringResource(id);
  // A string of 259 characters passes whole; one of 260 is cut to 259.
  return text.GetLength() < kBoxTextCapacity ? text : text.Left(kBoxTextCapacity - 1);
}

}  // namespace

INT_PTR ShowConnectionError(CWnd* parent) {
  return ShowMessageBox(parent, LoadBoxString(IDS_ERROR), LoadBoxString(IDS_CONNECTION_ERROR), MESSAGE_BOX_ERROR,
                        IDR_MENU_BACK);
}

INT_PTR ShowSendError(CWnd* parent, SendResult result) {
  switch (result.GetReason()) {
    case SendResult::kTooLarge:
      return ShowMessageBox(parent, LoadBoxString(IDS_ERROR), u"This is too large to send.", MESSAGE_BOX_ERROR,
                            IDR_MENU_BACK);
    case SendResult::kMissingArgument:
      return ShowMessageBox(parent, LoadBoxString(IDS_ERROR), u"Something this needs is missing.", MESSAGE_BOX_ERROR,
                            IDR_MENU_BACK);
    // These have no text of their own and leave the switch for the connection error below.
    case SendResult::kQueued:
    case SendResult::kNotConnected:
      break;
  }
  return ShowConnectionError(parent);
}

INT_PTR ShowConnectionLost(CWnd* parent) {
  return ShowMessageBox(parent, LoadBoxString(IDS_ERROR), LoadBoxString(IDS_CONNECTION_LOST), MESSAGE_BOX_ERROR,
                        IDR_MENU_BACK);
}
