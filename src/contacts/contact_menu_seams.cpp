#include "contacts/contact_menu_seams.h"

#include "res/resource_ids.h"
#include "ui/message_box.h"

namespace {

// What every placeholder shows; the user closes it with Back.
void ShowNotAvailable(CWnd* parent, LPCTSTR title) {
  ShowMessageBox(parent, title, u"This is not available yet.", MESSAGE_BOX_INFO, IDR_MENU_BACK);
}

}  // namespace

INT_PTR OpenChatRoomList(CWnd* parent) {
  ShowNotAvailable(parent, u"Chat Rooms");
  return IDCANCEL;
}

INT_PTR OpenAddContactChooser(CWnd* parent) {
  ShowNotAvailable(parent, u"Add Contact");
  return IDOK;
}

INT_PTR OpenContactDetails(CWnd* parent, const CContact& /*contact*/) {
  ShowNotAvailable(parent, u"View Details");
  return IDOK;
}

INT_PTR OpenInviteFriend(CWnd* parent) {
  ShowNotAvailable(parent, u"Invite Friend");
  return IDCANCEL;
}

INT_PTR OpenImGatewayChooser(CWnd* parent) {
  ShowNotAvailable(parent, u"Other IM");
  return IDCANCEL;
}

INT_PTR OpenVoipCall(CWnd* parent, const CString& /*destination*/) {
  ShowNotAvailable(parent, u"Make Call");
  return IDCANCEL;
}
