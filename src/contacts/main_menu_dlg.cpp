/*
 * Builds the menu for the item selected in the contact tree and carries out the entry the user
 * picks. OnInitDialog takes a snapshot of the node before the base class runs, and the item
 * builders and actions work from that snapshot. RunSelectedItem tries server entries first, then
 * the variant's own actions, then RunCommand for the shared ones. Request stores the action's name
 * in m_action and sends; when the answer comes, OnReply uses that name to decide how the menu
 * ends. Nested screens run while the menu is open, so actions test m_hWnd before they end it.
 */
#include "contacts/main_menu_dlg.h"

#include "accounts/account_screens.h"
#include "contacts/contact_menu_result.h"
#include "contacts/contact_menu_seams.h"
#include "contacts/contact_tree.h"
#include "contacts/popup_menu_dlg.h"
#include "net/contact_decoders.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/session_decoders.h"
#include "pages/page_screens.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "store/contact_store.h"
#include "store/settings_store.h"
#include "ui/app_messages.h"
#include "ui/edit_dialog.h"
#include "ui/message_box.h"

namespace {

// The channel and message kind of a mail sent to a contact.
constexpr int kMailChannel = 9;
constexpr int kMailMessageKind = 1;

CString Str(UINT id) { return res::LoadStringResource(id); }

CString Decimal(int value) {
  CString text;
  text.Format(u"%d", value);
  return text;
}

// Null when there is no session, so callers test the pointer before they use it.
CContactStore* Store() { return GetSession() ? &GetSession()->Contacts() : nullptr; }

// A text made only of blanks counts as empty.
bool IsBlank(const CString& text) {
  // Trimming works on a copy, so the caller's text keeps its blanks and is sent with them.
  CString trimmed = text;
  trimmed.Trim();
  return trimmed.IsEmpty();
}

// Whether a group header of the store has exactly this name.
bool GroupNameTaken(CContactStore& store, const CString& name) {
  const int count = store.GetCount();
  for (int i = 0; i < count; ++i) {
    CContact record;
    // Records that cannot be read are skipped. Only headers are compared, so a contact record with
    // the same m_groupName does not make the name taken.
    if (store.GetAt(i, &record) && record.IsGroupHeader() && record.m_groupName == name) return true;
  }
  return false;
}

}  // namespace

// An image that is no rooms, mail or group icon ends up as a contact, so a new kind of tree item
// needs its own test before the last line.
MainMenuMode MainMenuModeFor(int image) {
  if (image == TREE_IMAGE_CHAT_ROOMS) return MAIN_MENU_ROOMS;
  if (image == TREE_IMAGE_MAIL || image == TREE_IMAGE_MAIL_UNREAD) return MAIN_MENU_MAIL;
  if (image == TREE_IMAGE_GROUP_EXPANDED || image == TREE_IMAGE_GROUP_COLLAPSED) return MAIN_MENU_GROUP;
  return IsOfflineImage(image) ? MAIN_MENU_OFFLINE_CONTACT : MAIN_MENU_ONLINE_CONTACT;
}

BEGIN_MESSAGE_MAP(CMainMenuDlg, CListMenuDlg)
ON_MESSAGE(CMainMenuDlg::kRunStartCommand, &CMainMenuDlg::OnRunStartCommand)
END_MESSAGE_MAP()

CMainMenuDlg::CMainMenuDlg(CWnd* parent) : CListMenuDlg(parent, IDD_MAIN_MENU) { SetTitle(u"Menu"); }

CMainMenuDlg::~CMainMenuDlg() = default;

// The snapshot is filled ahead of the base class call, so it is ready whenever BuildItems runs.
// The Chat Rooms variant leaves it at its defaults.
BOOL CMainMenuDlg::OnInitDialog() {
  // The node is read once: the variant and every action follow it.
  if (m_mode != MAIN_MENU_ROOMS && m_tree) {
    // With nothing selected the fields keep their defaults: data -1, image -1, no children and an
    // empty text.
    if (HTREEITEM node = m_tree->GetSelectedItem()) {
      m_nodeData = static_cast<int>(m_tree->GetItemData(node));
      m_nodeImage = m_tree->GetSelectedImage();
      m_nodeChildren = m_tree->GetChildCount(node);
      m_nodeText = m_tree->GetItemText(node);
    }
    if (IsContactMode()) {
      CContactStore* store = Store();
      // For a contact the item data is its store id, and a negative value is not looked up.
      // m_contactFound tells whether m_contact holds a record; code that uses the record tests it
      // first.
      m_contactFound = store && m_nodeData >= 0 && store->FindById(m_nodeData, &m_contact) != 0;
    }
  }
  const BOOL result = CListMenuDlg::OnInitDialog();
  // Posted and not called, because OpenChatRooms may end the dialog, which must not happen while
  // it is still being set up. Any other start command has no effect here.
  if (m_startCommand == kOpenChatRooms) PostMessage(kRunStartCommand, 0, 0);
  return result;
}

LRESULT CMainMenuDlg::OnRunStartCommand(WPARAM, LPARAM) {
  if (m_startCommand == kOpenChatRooms) OpenChatRooms();
  return 0;
}

// ---- The variants ------------------------------------------------------------------------------------

void CMainMenuDlg::AddItem(const CString& text, bool selectable) {
  // An item that cannot be selected is still listed; RunSelectedItem ignores it.
  Menu().AddMenuItem(text, CString(), MENU_ICON_NONE, selectable ? 1 : 0, 1);
}

void CMainMenuDlg::AddSeparatorItem() { Menu().AddMenuItem(kMenuSeparator, CString(), MENU_ICON_NONE, 0, 1); }

// The fixed items come first and the gateway's items follow. The categories are not the mode
// numbers: mail is mode 1 but category 5, rooms are mode 0 but category 4.
void CMainMenuDlg::BuildItems() {
  switch (m_mode) {
    case MAIN_MENU_ROOMS:
      BuildRoomsNodeMenu();
      Menu().AddServerItems(kRoomsCategory);
      break;
    case MAIN_MENU_MAIL:
      BuildMailNodeMenu();
      Menu().AddServerItems(kMailCategory);
      break;
    case MAIN_MENU_GROUP:
      BuildGroupMenu();
      Menu().AddServerItems(kGroupCategory);
      break;
    case MAIN_MENU_ONLINE_CONTACT:
    case MAIN_MENU_OFFLINE_CONTACT:
      BuildContactMenu();
      Menu().AddServerItems(kContactCategory);
      break;
  }
}

// The texts double as command names: RunSelectedItem and RunCommand compare them letter for
// letter, so a text changed here must be changed there too.
void CMainMenuDlg::BuildRoomsNodeMenu() {
  AddItem(u"Open Chat Rooms");
  AddSeparatorItem();
  for (const char16_t* text : {u"Make Call", u"Send SMS", u"Invite Friend", u"My Scrapbook", u"Set Presence"})
    AddItem(text);
  AddSeparatorItem();
  for (const char16_t* text : {u"zintu Community", u"Add Contact", u"Add Group"}) AddItem(text);
  AddSeparatorItem();
  for (const char16_t* text : {u"My Profile", u"My Account", u"Other IM", u"Settings", u"Exit"}) AddItem(text);
}

// Offers the general actions of the rooms variant in another order, without My Profile.
void CMainMenuDlg::BuildMailNodeMenu() {
  AddItem(u"Open Mail");
  AddSeparatorItem();
  for (const char16_t* text : {u"Make Call", u"Send SMS", u"Add Contact", u"Invite Friend"}) AddItem(text);
  AddSeparatorItem();
  for (const char16_t* text : {u"My Account", u"My Scrapbook", u"zintu Community", u"Other IM"}) AddItem(text);
  AddSeparatorItem();
  for (const char16_t* text : {u"Add Group", u"Set Presence", u"Settings", u"Exit"}) AddItem(text);
}

void CMainMenuDlg::BuildGroupMenu() {
  // An expanded group with contacts can be collapsed; any other group
  // offers Expand, which does something only when the group has contacts.
  if (m_nodeImage == TREE_IMAGE_GROUP_EXPANDED && m_nodeChildren > 0) {
    AddItem(u"Collapse");
  } else {
    // An expanded group with 0 contacts also lands here and shows Expand as an item that cannot be
    // selected.
    AddItem(u"Expand", m_nodeChildren > 0);
  }
  AddSeparatorItem();
  for (const char16_t* text : {u"Make Call", u"Send SMS", u"Invite Friend", u"My Scrapbook", u"Set Presence"})
    AddItem(text);
  AddSeparatorItem();
  for (const char16_t* text : {u"zintu Community", u"Add Contact", u"Add Group", u"Rename Group", u"Delete Group"}) {
    AddItem(text);
  }
  AddSeparatorItem();
  for (const char16_t* text : {u"My Profile", u"My Account", u"Other IM", u"Settings", u"Exit"}) AddItem(text);
}

void CMainMenuDlg::BuildContactMenu() {
  // Treats the own-network images as one unbroken run of values, so an image inserted between
  // these two counts as own network.
  const bool ownNetwork = m_nodeImage >= TREE_IMAGE_OWN_ONLINE && m_nodeImage <= TREE_IMAGE_OWN_OFFLINE;
  // A contact without a store record counts as named, so with the own-network offline image it
  // still gets Send Mail. Other offline images get a Chat item that cannot be selected.
  if (m_nodeImage == TREE_IMAGE_OWN_OFFLINE && IsOwnNetworkNamed()) {
    AddItem(u"Send Mail");
  } else {
    // An offline contact cannot be chatted with.
    AddItem(u"Chat", !IsOfflineImage(m_nodeImage));
  }
  AddSeparatorItem();
  for (const char16_t* text : {u"Make Call", u"Send SMS", u"Invite Friend", u"My Scrapbook", u"Set Presence"})
    AddItem(text);
  AddSeparatorItem();
  AddItem(u"View Profile", ownNetwork && IsOwnNetworkNamed());
  for (const char16_t* text :
       {u"View Details", u"zintu Community", u"Add Contact", u"Add Group", u"Delete Contact", u"Move to Group"}) {
    AddItem(text);
  }
  AddSeparatorItem();
  for (const char16_t* text : {u"My Profile", u"My Account", u"Other IM", u"Settings", u"Exit"}) AddItem(text);
}

// ---- Dispatch ------------------------------------------------------------------------------------------

void CMainMenuDlg::RunSelectedItem() {
  ListMenu& menu = Menu();
  const int s = menu.GetSelection();
  // Separators and disabled items stop here and the menu stays open.
  if (!menu.IsItemSelectable(s)) return;
  const CString text = menu.GetItemText(s);
  // Tested before any text is compared, so a gateway entry named like a built-in one opens its
  // page and does not start the built-in action.
  if (menu.IsServerItem(s)) {
    CString address = menu.GetItemArgument(s);
    CString query;
    if (m_mode == MAIN_MENU_GROUP) {
      // Group 12 gives "gid=12". No separator is added, so the gateway's address has to end with
      // its own. In the rooms and mail variants the query stays empty.
      query.Format(u"gid=%d", m_nodeData);
    } else if (IsContactMode()) {
      // A contact the store no longer knows gets nothing.
      if (!m_contactFound) return;
      // Contact 7 with presence value 2 gives "cid=7&pres=2".
      query.Format(u"cid=%d&pres=%d", m_contact.m_id, static_cast<int>(m_contact.m_presence));
    }
    // The query goes right after the address as the gateway sent it.
    ShowPageAndEnd(address + query);
    return;
  }
  // Actions that belong to one variant return from here; a break means the text was not one of
  // them.
  switch (m_mode) {
    case MAIN_MENU_ROOMS:
      if (text == kOpenChatRooms) return OpenChatRooms();
      break;
    case MAIN_MENU_MAIL:
      if (text == u"Open Mail") return OpenMail();
      break;
    case MAIN_MENU_GROUP:
      if (text == u"Expand" || text == u"Collapse") return ToggleGroup();
      if (text == u"Delete Group") return ConfirmDeleteGroup();
      if (text == u"Rename Group") return RenameGroup();
      break;
    case MAIN_MENU_ONLINE_CONTACT:
    case MAIN_MENU_OFFLINE_CONTACT:
      // No chat is opened here. Only the action's name goes back, and the opener acts on it.
      if (text == u"Chat") return EndWithResult(u"Chat", CString());
      if (text == u"Send Mail") return SendMail();
      if (text == u"Delete Contact") return ConfirmDeleteContact();
      if (text == u"Move to Group") return MoveToGroup();
      break;
  }
  // Takes the entries that the variants share, and also View Details and View Profile.
  RunCommand(text);
}

// A text that matches nothing leaves the menu open. The five entries that call RequestPage are
// listed again in OnReply; a page entry added only here would have its PKT_OK reply close the menu
// without showing the page.
void CMainMenuDlg::RunCommand(const CString& text) {
  if (text == u"Make Call") return MakeCall();
  if (text == u"Send SMS") return OpenSendSms();
  if (text == u"Invite Friend") return InviteFriend();
  if (text == u"My Scrapbook") return RequestPage(PAGE_KIND_MY_SCRAPBOOK, text);
  if (text == u"Set Presence") return SetPresence();
  if (text == u"zintu Community") return RequestPage(PAGE_KIND_COMMUNITY, text);
  if (text == u"Add Contact") return AddContact();
  if (text == u"Add Group") return AddGroup();
  if (text == u"My Profile") return RequestPage(PAGE_KIND_MY_PROFILE, text);
  if (text == u"View Details") return ViewDetails();
  if (text == u"My Account") return RequestPage(PAGE_KIND_MY_ACCOUNT, text);
  if (text == u"View Profile") return RequestPage(PAGE_KIND_USER_PROFILE, text);
  if (text == u"Other IM") return OpenOtherIM();
  if (text == u"Settings") return OpenSettings();
  // The menu does not close the program itself; it passes the word to the opener.
  if (text == u"Exit") return EndWithResult(u"Exit", CString());
}

// ---- Screens -------------------------------------------------------------------------------------------

void CMainMenuDlg::ShowPageAndEnd(const CString& address) {
  ShowWindow(SW_HIDE);
  OpenPageViewer(this, address);
  // The menu's window may be gone by the time the viewer returns. m_hWnd is null then and there is
  // nothing left to end. The same test follows the other nested screens.
  if (m_hWnd) OnOK();
}

void CMainMenuDlg::OpenChatRooms() {
  // Any result other than IDOK leaves the menu open for another choice.
  if (OpenChatRoomList(this) == IDOK && m_hWnd) OnOK();
}

void CMainMenuDlg::OpenMail() {
  CSession* session = GetSession();
  // The mail address is part of the session's account data, so unlike the pages of RequestPage
  // this one needs no request first.
  ShowPageAndEnd(session ? session->Account().mailUrl : CString());
}

void CMainMenuDlg::ToggleGroup() {
  if (m_tree && m_nodeChildren > 0) {
    // The group is found again by its id because no item handle is kept from OnInitDialog. If it
    // is no longer in the tree, the menu just ends.
    if (HTREEITEM node = m_tree->FindGroup(m_nodeData)) {
      // The tree opens or closes a group on a double-click, as when the user
      // does it, so its icon follows.
      RECT text{};
      // TRUE asks for the rectangle of the text alone. With left 20, right 80, top 40 and bottom
      // 56 the click lands at (50, 48), inside the label. The call fails for an item that is not
      // visible, and then no click is sent.
      if (m_tree->GetItemRect(node, &text, TRUE)) {
        const int x = (text.left + text.right) / 2;
        const int y = (text.top + text.bottom) / 2;
        // Sent and not posted, so the tree has handled the click before the menu ends.
        m_tree->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
      }
    }
  }
  if (m_hWnd) OnOK();
}

// True means the caller may go on. With activation postponed the answer is false even when the
// user activates now: the menu then ends, and the action has to be picked again.
bool CMainMenuDlg::CheckAccountActivated() {
  CSession* session = GetSession();
  if (!session || !session->ActivationPostponed()) return true;
  if (AskConfirmation(this, IDR_MENU_BACK_CONTINUE, u"Info", u"You need to activate your account first.") && m_hWnd) {
    // Cleared before the activation screen runs; the screen's result is not looked at here.
    session->SetActivationPostponed(false);
    RunActivationScreen(this);
    if (m_hWnd) OnOK();
  }
  return false;
}

CString CMainMenuDlg::PresetNumber() const {
  // Outside the contact variants, or without a store record, the forms open with no number filled
  // in.
  return IsContactMode() && m_contactFound ? m_contact.m_mobileNumber : CString();
}

void CMainMenuDlg::MakeCall() {
  if (!CheckAccountActivated()) return;
  CSession* session = GetSession();
  // The Wi-Fi call needs the edition, a session and Wi-Fi together. Cancelling its form returns to
  // the menu and does not fall through to the call-back form.
  if (ReadInstalledVersion() == kVoipEdition && session && session->WifiPresent()) {
    if (OpenVoipCall(this, PresetNumber()) == IDOK && m_hWnd) OnOK();
    return;
  }
  OpenCallBack();
}

void CMainMenuDlg::OpenCallBack() {
  // OpenCallBack makes its own check; when it is reached from MakeCall, the same check has already
  // returned true once.
  if (!CheckAccountActivated()) return;
  if (OpenCallBackForm(this, PresetNumber()) == IDOK && m_hWnd) OnOK();
}

void CMainMenuDlg::OpenSendSms() {
  if (!CheckAccountActivated()) return;
  if (OpenSmsForm(this, PresetNumber()) == IDOK && m_hWnd) OnOK();
}

void CMainMenuDlg::InviteFriend() {
  if (OpenInviteFriend(this) == IDOK && m_hWnd) OnOK();
}

void CMainMenuDlg::OpenOtherIM() {
  if (OpenImGatewayChooser(this) == IDOK && m_hWnd) OnOK();
}

void CMainMenuDlg::SetPresence() {
  CPopupMenuDlg popup(this);
  popup.SetTitle(u"Set Presence");
  popup.SetMode(POPUP_MODE_PRESENCE);
  // The popup sends the presence change itself and ends with OK, and the menu closes along with
  // it.
  if (popup.DoModal() == IDOK && m_hWnd) OnOK();
}

void CMainMenuDlg::OpenSettings() {
  CPopupMenuDlg popup(this);
  popup.SetTitle(u"Settings");
  popup.SetMode(POPUP_MODE_SETTINGS);
  // The settings popup calls OnOK after a successful unblock. Leaving it with Back cancels it and
  // brings the user back to this menu.
  if (popup.DoModal() == IDOK && m_hWnd) OnOK();
}

void CMainMenuDlg::AddContact() {
  // The chooser ends with IDCANCEL when a contact was added.
  if (OpenAddContactChooser(this) == IDCANCEL && m_hWnd) EndWithResult(u"Add Contact", CString());
}

void CMainMenuDlg::ViewDetails() {
  if (!IsContactMode() || !m_contactFound) return;
  // The details screen ends with IDCANCEL when it updated the contact.
  if (OpenContactDetails(this, m_contact) == IDCANCEL && m_hWnd) EndWithResult(u"View Details", CString());
}

// ---- Requests ------------------------------------------------------------------------------------------

void CMainMenuDlg::RequestPage(int kind, const CString& title) {
  // Only a contact's profile names someone; every other page is the user's.
  const CString user = kind == PAGE_KIND_USER_PROFILE && m_contactFound ? m_contact.m_userName : CString();
  // The entry's text serves as both the action name and the window title. The reply's text is the
  // page address, which OnReply opens.
  Request(title, title, Str(IDS_RETRIEVING_INFO),
          [&](CTransport& transport) { return transport.SendGetPageUrl(m_hWnd, kind, user); });
}

void CMainMenuDlg::SendMail() {
  CString text;
  if (!ShowEditDialog(&text, this, u"Write Message:", u"", EDIT_MODE_TEXT) || !m_hWnd) return;
  const CString sender = ReadUsername();
  Request(u"Send Mail", Str(IDS_SEND_MAIL), Str(IDS_PROCESSING), [&](CTransport& transport) {
    // The recipient comes from the snapshot, by text and id, so a selection that changes while the
    // user types does not redirect the message.
    return transport.SendDirectMessage(m_hWnd, kMailChannel, sender, m_nodeText, m_nodeData, text, nullptr, 0,
                                       kMailMessageKind);
  });
}

void CMainMenuDlg::AddGroup() {
  CString name;
  // Back in the text entry leaves the menu as it is.
  if (!ShowEditDialog(&name, this, u"Group Name", u"", EDIT_MODE_TEXT) || !m_hWnd) return;
  // A blank name is refused here without a request; other names are left to the server to accept
  // or reject.
  if (IsBlank(name)) {
    ShowMessageBox(this, Str(IDS_ERROR), u"Group Name is required", MESSAGE_BOX_ERROR, IDR_MENU_BACK);
    return;
  }
  Request(u"Add Group", u"Add Group", Str(IDS_PROCESSING),
          [&](CTransport& transport) { return transport.SendAddGroup(m_hWnd, name); });
}

void CMainMenuDlg::RenameGroup() {
  CString name;
  if (!ShowEditDialog(&name, this, Str(IDS_NEW_GROUP_NAME), u"", EDIT_MODE_TEXT) || !m_hWnd) return;
  // Kept for OnReply, which hands it to the opener: the PKT_OK branch there takes the new name
  // from this member and not from the reply. It is read only after a rename was sent, so setting
  // it before the checks does no harm.
  m_newGroupName = name;
  // Without a store the check for an existing name is skipped and the server's answer decides.
  CContactStore* store = Store();
  if (IsBlank(name)) {
    ShowMessageBox(this, Str(IDS_ERROR), u"Group name is required", MESSAGE_BOX_ERROR, IDR_MENU_BACK);
    return;
  }
  // Exactly the same letters: another letter case is a new name.
  if (store && GroupNameTaken(*store, name)) {
    ShowMessageBox(this, Str(IDS_ERROR), u"Rename Group name failed,Group name already exist ", MESSAGE_BOX_ERROR,
                   IDR_MENU_BACK);
    return;
  }
  Request(u"Rename Group", Str(IDS_UPDATE), Str(IDS_PROCESSING),
          [&](CTransport& transport) { return transport.SendRenameGroup(m_hWnd, name, m_nodeData); });
}

void CMainMenuDlg::MoveToGroup() {
  CContactStore* store = Store();
  if (!store) return;
  // Declared before the popup, which is given its address, so it outlives the popup.
  MenuItemData chosen;
  CPopupMenuDlg popup(this);
  // With no group to move to, nothing happens.
  if (popup.AddGroupItems(*store) == 0) return;
  popup.SetTitle(Str(IDS_MOVE_TO_GROUP));
  popup.SetMode(POPUP_MODE_LIST);
  popup.SetResult(&chosen);
  // The popup can also end with OK when nothing was chosen; the text is empty then and no request
  // goes out.
  if (popup.DoModal() != IDOK || !m_hWnd || chosen.text.IsEmpty()) return;
  // Reads back the number that AddGroupItems wrote as text, so "15" becomes group 15. It is kept
  // in a member because OnReply reports it once the move is confirmed.
  m_moveGroupId = ReadDecimal(chosen.argument);
  Request(u"Move to Group", Str(IDS_MOVE_TO_GROUP), Str(IDS_PROCESSING),
          [&](CTransport& transport) { return transport.SendMoveContact(m_hWnd, m_nodeData, m_moveGroupId); });
}

void CMainMenuDlg::ConfirmDeleteContact() {
  const CString text = Str(IDS_DELETE_CONTACT_BEFORE) + m_nodeText + Str(IDS_DELETE_AFTER);
  // Only the answer of this very box counts: the modal result is its own.
  if (!AskConfirmation(this, IDR_MENU_BACK_CONTINUE, Str(IDS_DELETE_CONTACT), text) || !m_hWnd) return;
  DeleteContact();
}

void CMainMenuDlg::ConfirmDeleteGroup() {
  // This early refusal uses the count from when the menu opened; the live count is tested again
  // after the confirmation.
  if (m_nodeChildren > 0) {
    ShowErrorBox(this, IDR_MENU_BACK, Str(IDS_WARNING), Str(IDS_GROUP_NOT_EMPTY));
    return;
  }
  const CString text = Str(IDS_DELETE_GROUP_BEFORE) + m_nodeText + Str(IDS_DELETE_AFTER);
  if (!AskConfirmation(this, IDR_MENU_BACK_CONTINUE, Str(IDS_DELETE_GROUP), text) || !m_hWnd) return;
  // A contact may have arrived in the group while the box was up.
  if (m_tree) {
    // Gives up quietly and leaves the menu open. If the group is no longer found in the tree, the
    // request is still sent.
    if (HTREEITEM node = m_tree->FindGroup(m_nodeData); node && m_tree->GetChildCount(node) > 0) return;
  }
  DeleteGroup();
}

void CMainMenuDlg::DeleteContact() {
  // Nothing is removed locally at this point. The opener gets the action's name only after PKT_OK,
  // so a refused deletion leaves the list as it is. DeleteGroup works the same way.
  Request(u"Delete Contact", Str(IDS_DELETE_CONTACT), Str(IDS_PROCESSING),
          [&](CTransport& transport) { return transport.SendIdPacket(m_hWnd, PKT_DELETE_CONTACT, m_nodeData); });
}

void CMainMenuDlg::DeleteGroup() {
  Request(u"Delete Group", Str(IDS_DELETE_GROUP), Str(IDS_PROCESSING),
          [&](CTransport& transport) { return transport.SendIdPacket(m_hWnd, PKT_DELETE_GROUP, m_nodeData); });
}

// ---- Replies -------------------------------------------------------------------------------------------

void CMainMenuDlg::ReplyArrived(short, std::vector<CPacket>& replies) { OnReply(replies.front()); }

// Only PKT_OK reaches the part below that goes by the action's name. Types not listed here are
// ignored and leave the menu open.
void CMainMenuDlg::OnReply(const CPacket& reply) {
  switch (reply.GetType()) {
    case PKT_ERROR:
      // The menu stays open and nothing is written.
      ShowMessageBox(this, Str(IDS_ERROR), ErrorText(reply), MESSAGE_BOX_ERROR, IDR_MENU_BACK);
      return;
    case PKT_GROUP:
      OnGroupReply(reply);
      return;
    case PKT_OK:
      break;
    default:
      return;
  }
  // A local copy keeps its value while the boxes and screens below run.
  const CString action = m_action;
  if (action == u"Send Mail") {
    ShowMessageBox(this, u"Send Mail", ReplyText(reply), MESSAGE_BOX_INFO, IDR_MENU_CONTINUE);
    if (m_hWnd) OnOK();
  } else if (action == u"Delete Contact" || action == u"Delete Group") {
    EndWithResult(action, CString());
  } else if (action == u"Move to Group") {
    // For group 15 the argument is the text "15". The contact that moved is not in it; the opener
    // can get it from GetNodeData.
    EndWithResult(action, Decimal(m_moveGroupId));
  } else if (action == u"Rename Group") {
    EndWithResult(action, m_newGroupName);
  } else if (action == u"My Profile" || action == u"My Account" || action == u"zintu Community" ||
             action == u"My Scrapbook" || action == u"View Profile") {
    ShowPageAndEnd(ReplyText(reply));
  } else {
    // Reached by an action with nothing to report, such as Add Group answered by a plain PKT_OK.
    OnOK();
  }
}

void CMainMenuDlg::OnGroupReply(const CPacket& reply) {
  const Decoded<GroupRecord> group = DecodeGroup(reply);
  // A reply that cannot be decoded ends the menu without a result and leaves the store untouched.
  if (!group) {
    OnOK();
    return;
  }
  const int groupId = group->groupId;
  const CString& name = group->name;
  // The store takes the group before the menu ends, so the opener already finds it there when it
  // handles the result.
  if (CContactStore* store = Store()) store->ApplyGroup(group->ToHeader());
  CString argument;
  // Group 15 named Friends gives "15;Friends". With the id in front, the text can be split at its
  // first ";" even when the name contains one. The cast is needed because Format takes its
  // arguments untyped.
  argument.Format(u"%d;%s", groupId, static_cast<LPCTSTR>(name));
  EndWithResult(m_action, argument);
}
