/*
 * Fills one list menu according to m_mode and turns the chosen row into a request, a nested screen
 * or a result for the opener. A row's text is its identity: RunSelectedItem hands it to the
 * handler of the mode, which keeps it in m_action, and the reply code later branches on m_action
 * to know what was asked. In the chat modes m_level tells whether a text is an action or a choice
 * made for the action before it; in rooms mode m_page tells which screen is up. Nested screens and
 * message boxes can outlive the menu's own end, so m_ended is tested after they return and before
 * more is done.
 */
#include "messaging/chat_room_menu_dlg.h"

#include <algorithm>

#include "messaging/chat_menu_launch.h"
#include "messaging/create_chat_room_dlg.h"
#include "messaging/picture_source.h"
#include "messaging/search_room_dlg.h"
#include "messaging/send_photo_dlg.h"
#include "net/chat_decoders.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/session_decoders.h"
#include "net/transport.h"
#include "pages/page_screens.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "store/contact_store.h"
#include "store/settings_store.h"
#include "ui/app_messages.h"
#include "ui/edit_dialog.h"
#include "ui/message_box.h"
#include "ui/progress_dlg.h"

namespace {

// Item texts: each is also the action's name.
constexpr LPCTSTR kMenu = u"Menu";
constexpr LPCTSTR kMoreRooms = u"More Rooms";
constexpr LPCTSTR kSearch = u"Search";
constexpr LPCTSTR kCreateRoom = u"Create Room";
constexpr LPCTSTR kNext = u"Next";
constexpr LPCTSTR kPrevious = u"Previous";
constexpr LPCTSTR kViewProfile = u"View User's Profile";
constexpr LPCTSTR kAddToContacts = u"Add to Contact List";
constexpr LPCTSTR kInviteUser = u"Invite User";
constexpr LPCTSTR kBlockUser = u"Block User";
constexpr LPCTSTR kSendPhoto = u"Send Photo";
constexpr LPCTSTR kInsertEmoticon = u"Insert Emoticon";
constexpr LPCTSTR kCloseChat = u"Close Chat";
constexpr LPCTSTR kInsertUsername = u"Insert Username";
constexpr LPCTSTR kPrivateChat = u"Private Chat";
constexpr LPCTSTR kKickUser = u"Kick User";
constexpr LPCTSTR kLeaveRoom = u"Leave Room";
constexpr LPCTSTR kEnterUsername = u"Enter Username";
constexpr LPCTSTR kFromCamera = u"From Camera";
constexpr LPCTSTR kFromStorage = u"From Storage";
constexpr LPCTSTR kFromScrapbook = u"From Scrapbook";

// Progress texts.
constexpr LPCTSTR kRetrieving = u"Retrieving...";
constexpr LPCTSTR kJoining = u"Joining chat room\u2026";
constexpr LPCTSTR kInviting = u"Inviting user...";
constexpr LPCTSTR kKickRequest = u"Kick Request...";
constexpr LPCTSTR kLeaveGroupChat = u"Leave Group Chat";
constexpr LPCTSTR kLeavingGroupChat = u"Leaving group chat...";
constexpr LPCTSTR kMyScrapbook = u"My Scrapbook";

constexpr LPCTSTR kNoRooms = u"No chat rooms found.";
constexpr LPCTSTR kNotInRoom = u"The username is not in this chat room!";

// The server menu category of each private chat's menu, by mode 1-5.
int PrivateChatCategory(int mode) {
  // The categories don't follow the mode number: modes 1, 2 and 5 give 10, 11 and 14, but AIM (3)
  // gives 13 and Yahoo! (4) gives 12, so mode + 9 would swap those two. A mode outside 1-5 gives
  // -1.
  switch (mode) {
    case CHAT_MENU_PRIVATE:
      return 10;
    case CHAT_MENU_MSN:
      return 11;
    case CHAT_MENU_AIM:
      return 13;
    case CHAT_MENU_YAHOO:
      return 12;
    case CHAT_MENU_GTALK:
      return 14;
    default:
      return -1;
  }
}

void ShowError(CWnd* parent, const CString& text) {
  ShowMessageBox(parent, res::LoadStringResource(IDS_ERROR), text, MESSAGE_BOX_ERROR, IDR_MENU_BACK);
}

}  // namespace

CChatRoomMenuDlg::CChatRoomMenuDlg(CWnd* parent) : CListMenuDlg(parent, IDD_CHAT_ROOM_MENU) {
  UseReplyTimer(kReplyTimer, kReplyTimeoutMs);
  SetPageOpener([](CWnd* owner, const CString& address) { OpenPageViewer(owner, address); });
}

CChatRoomMenuDlg::~CChatRoomMenuDlg() = default;

// ---- Ending ---------------------------------------------------------------------------------------

void CChatRoomMenuDlg::OnOK() {
  // Set before the base class ends the dialog, so a handler that is still waiting on a nested
  // screen finds it true as soon as that screen returns.
  m_ended = true;
  CListMenuDlg::OnOK();
}

void CChatRoomMenuDlg::OnCancel() {
  m_ended = true;
  CListMenuDlg::OnCancel();
}

void CChatRoomMenuDlg::EndWithAction(const CString& action) {
  // Without a result record the dialog still ends with IDOK, but the opener gets no action name.
  if (MenuItemData* result = Result()) result->text = action;
  OnOK();
}

// ---- Lists ------------------------------------------------------------------------------------------

void CChatRoomMenuDlg::Add(const CString& text) { Menu().AddMenuItem(text, CString(), MENU_ICON_NONE, 1, 1); }

void CChatRoomMenuDlg::AddSeparatorItem() { Menu().AddMenuItem(kMenuSeparator, CString(), MENU_ICON_NONE, 0, 0); }

// Starts a list from nothing. The caller adds its rows next and finishes with ShowList, which lays
// them out. The title is also kept in m_shownTitle, because GetTitle reads it from there.
void CChatRoomMenuDlg::StartNewList(const CString& title) {
  Menu().ClearItems();
  Menu().StartList();
  m_shownTitle = title;
  SetTitle(title);
}

// Has to come after the last row is added, since it positions the rows, selects the first one and
// sets the scroll arrows from what the list holds by then. The repaint is skipped while there is
// no window.
void CChatRoomMenuDlg::ShowList() {
  Menu().PositionItems(StackFrom::Top);
  Menu().SetSelection(0);
  Menu().UpdateScrollArrows();
  if (m_hWnd) Invalidate(FALSE);
}

void CChatRoomMenuDlg::BuildItems() {
  if (m_mode == CHAT_MENU_ROOMS) {
    // The rooms list has only its title at this point. Its rows come later, through
    // PartReplyArrived and then OnRoomPages, which draws them.
    m_shownTitle = res::LoadStringResource(IDS_CHAT_ROOMS);
    SetTitle(m_shownTitle);
    RequestFirstRooms();
    return;
  }
  BuildFirstLevel();
}

void CChatRoomMenuDlg::BuildFirstLevel() {
  StartNewList(kMenu);
  if (m_mode >= CHAT_MENU_PRIVATE && m_mode <= CHAT_MENU_GTALK) {
    BuildChatMenu();
  } else if (m_mode == CHAT_MENU_GROUP) {
    BuildGroupChatMenu();
  } else if (m_mode == CHAT_MENU_ROOM) {
    BuildRoomMenu();
  }
  ShowList();
}

void CChatRoomMenuDlg::BuildChatMenu() {
  if (m_mode == CHAT_MENU_PRIVATE) {
    Add(kViewProfile);
    CSession* session = GetSession();
    // Left out when the peer is a contact already. Without a session that can't be checked, and
    // the entry is offered.
    if (!session || !session->Contacts().ContainsUserName(m_name)) Add(kAddToContacts);
    Add(kInviteUser);
    Add(kBlockUser);
  }
  Add(kSendPhoto);
  Add(kInsertEmoticon);
  Add(kCloseChat);
  Menu().AddServerItems(PrivateChatCategory(m_mode));
}

// "Add to Contact List" is offered unconditionally here, unlike in a private chat: which user it
// concerns is known only after a participant has been picked from the sub-list.
void CChatRoomMenuDlg::BuildGroupChatMenu() {
  for (LPCTSTR text :
       {kViewProfile, kAddToContacts, kInviteUser, kSendPhoto, kInsertUsername, kInsertEmoticon, kCloseChat}) {
    Add(text);
  }
  Menu().AddServerItems(kGroupChatCategory);
}

void CChatRoomMenuDlg::BuildRoomMenu() {
  for (LPCTSTR text : {kViewProfile, kPrivateChat, kKickUser, kInsertUsername, kInsertEmoticon, kLeaveRoom}) {
    Add(text);
  }
  Menu().AddServerItems(kRoomCategory);
}

// Draws the rooms screen that m_page names: 0 is the first screen, -1 the start of a new listing
// and 1 to m_pages a numbered page. Callers clear the old rows and start the list first.
void CChatRoomMenuDlg::BuildRoomsPage() {
  CString title = res::LoadStringResource(IDS_CHAT_ROOMS);
  // With no rows at hand, those of the first screen are used again; this is how OnBack restores
  // that screen without asking the gateway. m_firstScreen takes the first rows that ever arrive
  // and keeps them from then on.
  if (m_received.empty()) m_received = m_firstScreen;
  if (m_firstScreen.empty()) m_firstScreen = m_received;
  for (const RoomRow& row : m_received) Menu().AddMenuItem(row.name, row.occupancy, MENU_ICON_ROOM, 1, 1);
  auto withPage = [&] {
    CString page;
    page.Format(u" (%d/%d)", m_page, m_pages);
    title += page;
  };
  if (m_page == 0) {
    AddSeparatorItem();
    Add(kMoreRooms);
    Add(kSearch);
    Add(kCreateRoom);
  } else if (m_page == 1 || m_page == -1) {
    // RequestRoomsPage(-1) leads here with -1, which becomes page 1, so that the title and a later
    // "Next" count from a real page number. With three pages the title gains " (1/3)" and "Next"
    // asks for page 2.
    m_page = 1;
    withPage();
    // This branch is tested before the last-page one, so a listing of a single page gets neither
    // "Next" nor "Previous". Of three pages, the first offers "Next", the second both and the
    // third "Previous".
    if (m_pages != 1) {
      AddSeparatorItem();
      Add(kNext);
    }
  } else if (m_page == m_pages) {
    withPage();
    AddSeparatorItem();
    Add(kPrevious);
  } else {
    withPage();
    AddSeparatorItem();
    Add(kNext);
    Add(kPrevious);
  }
  if (m_pages == 0) Menu().AddServerItems(kRoomsCategory);
  m_shownTitle = title;
  SetTitle(title);
  Menu().SetSelection(0);
  Menu().UpdateScrollArrows();
  if (m_hWnd) Invalidate(FALSE);
}

void CChatRoomMenuDlg::BuildSendPhotoMenu() {
  // m_action stays kSendPhoto while this sub-list is up, so the next choice is routed to
  // SendPhotoFrom.
  m_level = 1;
  StartNewList(kSendPhoto);
  Add(kFromCamera);
  Add(kFromStorage);
  Add(kFromScrapbook);
  ShowList();
}

void CChatRoomMenuDlg::ShowParticipants(const CString& field) {
  m_level = 1;
  // The title is the action that waits for a name, and m_action must keep it: the handler of the
  // mode reads it again once a participant is picked.
  StartNewList(m_action);
  if (m_mode == CHAT_MENU_ROOM && m_action == kPrivateChat) {
    Add(kEnterUsername);
    AddSeparatorItem();
  }
  // Kept as a member and not only as rows, because EnterPrivateChatName compares the typed name
  // with these names.
  m_participants = room_replies::SplitParticipants(field);
  for (const CString& name : m_participants) Add(name);
  ShowList();
}

// Offers the contacts who can be invited now. They are gathered before the menu is touched, so
// when there are none the first level stays up with m_level still 0.
void CChatRoomMenuDlg::ShowInviteList() {
  CSession* session = GetSession();
  std::vector<CContact> eligible;
  if (session) {
    const CString self = ReadUsername();
    CContactStore& store = session->Contacts();
    const int count = store.GetCount();
    for (int i = 0; i < count; ++i) {
      CContact contact;
      if (!store.GetAt(i, &contact) || contact.IsGroupHeader()) continue;
      // Only contacts of the own network who are not offline qualify: an online MSN contact is
      // passed over, and so is an own-network contact who is offline. The next test drops entries
      // without a user name and the user's own.
      if (contact.m_primaryNetwork != NET_OWN || contact.m_presence == PRESENCE_OFFLINE) continue;
      if (contact.m_userName.IsEmpty() || contact.m_userName == self) continue;
      eligible.push_back(contact);
    }
  }
  if (eligible.empty()) {
    ShowConnectionError(this);
    return;
  }
  m_level = 1;
  StartNewList(kInviteUser);
  for (const CContact& contact : eligible) {
    Menu().AddMenuItem(contact.m_userName, contact.m_mobileNumber, MENU_ICON_NONE, 1, 0);
  }
  ShowList();
}

// ---- Running items ----------------------------------------------------------------------------------

void CChatRoomMenuDlg::RunSelectedItem() {
  const int s = Menu().GetSelection();
  if (!Menu().IsItemSelectable(s)) return;
  // Server entries are handled before their text is read, so their wording is never compared with
  // the action names.
  if (Menu().IsServerItem(s)) {
    OpenItemUrl(Menu().GetItemArgument(s));
    return;
  }
  const CString text = Menu().GetItemText(s);
  if (m_mode == CHAT_MENU_ROOMS) {
    OnRoomsMenuSelect(text);
  } else if (m_mode >= CHAT_MENU_PRIVATE && m_mode <= CHAT_MENU_GTALK) {
    OnChatMenuSelect(text);
  } else if (m_mode == CHAT_MENU_GROUP) {
    OnGroupChatMenuSelect(text);
  } else if (m_mode == CHAT_MENU_ROOM) {
    OnRoomMenuSelect(text);
  }
}

// Texts that match none of the fixed entries are taken as room names and joined. m_action is then
// the room's name, which OnOkReply matches to no action, so a PKT_OK simply closes the menu.
void CChatRoomMenuDlg::OnRoomsMenuSelect(const CString& text) {
  m_action = text;
  if (text == kMoreRooms) {
    // "More Rooms" lists without a filter, so an earlier search text must go. "Next" and
    // "Previous" leave m_search alone and so page through the same search.
    m_search.Empty();
    RequestRoomsPage(-1);
  } else if (text == kNext) {
    RequestRoomsPage(m_page + 1);
  } else if (text == kPrevious) {
    RequestRoomsPage(m_page - 1);
  } else if (text == kSearch) {
    CSearchRoomDlg search(this);
    search.SetResultText(&m_search);
    // A cancelled search sends nothing and leaves the screen as it was.
    if (search.DoModal() == IDOK && !m_ended) RequestRoomsPage(-1);
  } else if (text == kCreateRoom) {
    CCreateChatRoomDlg create(this);
    if (create.DoModal() == IDOK && !m_ended) OnOK();
  } else {
    JoinRoom(text);
  }
}

void CChatRoomMenuDlg::OnChatMenuSelect(const CString& text) {
  // In a sub-list m_action is read and not replaced: it still names the first-level entry, while
  // text is the row picked for it. Storing text in m_action here would lose what the choice is
  // for.
  if (m_level > 0) {
    if (m_action == kInviteUser) {
      // m_name is the peer here, and the empty group chat id says that no group chat exists yet.
      InviteUser(m_name, text, CString());
    } else if (m_action == kSendPhoto) {
      SendPhotoFrom(text);
    }
    return;
  }
  m_action = text;
  if (text == kViewProfile) {
    ViewUserProfile(m_name);
  } else if (text == kAddToContacts) {
    AddToContactList(m_name);
  } else if (text == kInviteUser) {
    ShowInviteList();
  } else if (text == kBlockUser) {
    ConfirmBlockUser(m_name);
  } else if (text == kSendPhoto) {
    BuildSendPhotoMenu();
  } else if (text == kCloseChat || text == kInsertEmoticon) {
    EndWithAction(text);
  }
}

void CChatRoomMenuDlg::OnGroupChatMenuSelect(const CString& text) {
  if (m_level > 0) {
    if (m_action == kViewProfile) {
      ViewUserProfile(text);
    } else if (m_action == kAddToContacts) {
      AddToContactList(text);
    } else if (m_action == kInviteUser) {
      // The other way round from a private chat: there is no single peer, and m_name is the id of
      // the group chat that the user is invited to.
      InviteUser(CString(), text, m_name);
    } else if (m_action == kSendPhoto) {
      SendPhotoFrom(text);
    } else if (m_action == kInsertUsername) {
      EndWithResult(kInsertUsername, text);
    }
    return;
  }
  m_action = text;
  if (text == kViewProfile || text == kAddToContacts || text == kInsertUsername) {
    // These three need a participant first. The reply brings up the sub-list through
    // ShowParticipants, and the choice made there comes back to this method with m_level 1.
    RequestGroupChatParticipants(m_name);
  } else if (text == kInviteUser) {
    ShowInviteList();
  } else if (text == kSendPhoto) {
    BuildSendPhotoMenu();
  } else if (text == kInsertEmoticon) {
    EndWithAction(text);
  } else if (text == kCloseChat) {
    // Unlike "Insert Emoticon", this does not end the menu at once: the gateway is told first, and
    // the reply, even an error, ends it with an action.
    SendRequest(
        kLeaveGroupChat, kLeavingGroupChat,
        [&](CTransport& t) { return t.SendStringPacket(m_hWnd, PKT_LEAVE_GROUP_CHAT, m_name); }, ReplyLimit::kUntimed);
  }
}

void CChatRoomMenuDlg::OnRoomMenuSelect(const CString& text) {
  if (m_level > 0) {
    if (m_action == kViewProfile) {
      ViewUserProfile(text);
    } else if (m_action == kPrivateChat) {
      if (text == kEnterUsername) {
        EnterPrivateChatName();
      } else {
        EndWithResult(kPrivateChat, text);
      }
    } else if (m_action == kKickUser) {
      // text is the participant to kick and m_name the room.
      SendRequest(kKickUser, kKickRequest, [&](CTransport& t) { return t.SendKickUser(m_hWnd, text, m_name); });
    } else if (m_action == kInsertUsername) {
      EndWithResult(kInsertUsername, text);
    }
    return;
  }
  m_action = text;
  // The text doubles as the title of the progress window while the participants are fetched.
  if (text == kViewProfile || text == kPrivateChat || text == kKickUser || text == kInsertUsername) {
    RequestRoomParticipants(m_name, text);
  } else if (text == kInsertEmoticon) {
    EndWithAction(text);
  } else if (text == kLeaveRoom) {
    SendRequest(
        kLeaveRoom, res::LoadStringResource(IDS_PROCESSING),
        [&](CTransport& t) { return t.SendStringPacket(m_hWnd, PKT_LEAVE_ROOM, m_name); }, ReplyLimit::kUntimed);
  }
}

void CChatRoomMenuDlg::EnterPrivateChatName() {
  CString typed;
  if (!ShowEditDialog(&typed, this, kEnterUsername, u"", EDIT_MODE_TEXT) || m_ended) return;
  // Only a name of the room's participants opens a chat; the list's own
  // entries ("Enter Username", the separator) are no one's name.
  if (std::find(m_participants.begin(), m_participants.end(), typed) != m_participants.end()) {
    EndWithResult(kPrivateChat, typed);
    return;
  }
  // The sub-list stays up after the message, so another name can be typed or picked.
  ShowError(this, kNotInRoom);
}

void CChatRoomMenuDlg::AddToContactList(const CString& user) {
  // The add-contact screen ends with IDCANCEL whether or not it added.
  const INT_PTR end = RunAddContactFor(this, user);
  if (m_ended) return;
  // Another end code leaves the menu open and reports no action.
  if (end == IDCANCEL) EndWithAction(kAddToContacts);
}

void CChatRoomMenuDlg::ConfirmBlockUser(const CString& user) {
  CString text;
  text.Format(u"Are you sure you would like to block %s ?", static_cast<LPCTSTR>(user));
  const INT_PTR answer =
      ShowMessageBox(this, res::LoadStringResource(IDS_BLOCK_USER), text, MESSAGE_BOX_INFO, IDR_MENU_BACK_CONTINUE);
  // The box may have been closed along with the menu, so m_ended is tested as well as the answer
  // before a request is sent.
  if (answer != IDOK || m_ended) return;
  SendRequest(
      res::LoadStringResource(IDS_BLOCK_USER), res::LoadStringResource(IDS_PROCESSING),
      [&](CTransport& t) { return t.SendBlockUser(m_hWnd, user, BLOCK_USER_BLOCK); }, ReplyLimit::kUntimed);
}

// Gets a picture from the chosen source. Storage and camera give a file path at once, which is
// previewed and returned as kSendPhoto. The scrapbook needs a page address from the gateway, so it
// continues in OnOkReply, with m_action still kSendPhoto.
void CChatRoomMenuDlg::SendPhotoFrom(const CString& choice) {
  if (choice == kFromScrapbook) {
    SendRequest(
        kMyScrapbook, res::LoadStringResource(IDS_RETRIEVING_INFO),
        [&](CTransport& t) { return t.SendGetPageUrl(m_hWnd, PAGE_KIND_SCRAPBOOK_LIST, nullptr); },
        ReplyLimit::kUntimed);
    return;
  }
  CString path;
  int picked = 0;
  if (choice == kFromStorage) {
    picked = PickPicture(this, &path);
  } else if (choice == kFromCamera) {
    picked = CapturePicture(this, &path);
    // The menu takes the focus back after the camera, unless it ended or lost its window
    // meanwhile.
    if (!m_ended && m_hWnd) SetFocus();
  }
  // Three ways to stop: nothing was picked, the picker gave no path, or the menu ended while the
  // picker was open.
  if (!picked || path.IsEmpty() || m_ended) return;
  CSendPhotoDlg preview(this);
  preview.SetDialogText(path);
  if (preview.DoModal() == IDOK && !m_ended) EndWithResult(kSendPhoto, path);
}

// ---- Requests ---------------------------------------------------------------------------------------

void CChatRoomMenuDlg::RequestFirstRooms() {
  // With no action set, OnRoomPages leaves m_page at 0, and the rows are drawn as the first
  // screen.
  m_action.Empty();
  m_received.clear();
  // "More Rooms" also sends a null search text and page -1. Only the last argument, empty here and
  // null there, makes the two requests differ.
  SendRequest(res::LoadStringResource(IDS_CHAT_ROOMS), kRetrieving,
              [&](CTransport& t) { return t.SendGetRooms(m_hWnd, nullptr, -1, u""); });
}

void CChatRoomMenuDlg::RequestRoomsPage(int page) {
  // Rows pile up in m_received until the page count arrives, so those of an earlier request must
  // be gone before a new one is sent.
  m_received.clear();
  Menu().StartList();
  // The lambda refers to this local and to page, so it has to run before this method returns.
  const CString search = m_search;
  SendRequest(res::LoadStringResource(IDS_CHAT_ROOMS), kRetrieving, [&](CTransport& t) {
    return t.SendGetRooms(m_hWnd, search.IsEmpty() ? nullptr : static_cast<LPCTSTR>(search), page, nullptr);
  });
}

void CChatRoomMenuDlg::JoinRoom(const CString& room) {
  SendRequest(res::LoadStringResource(IDS_CHAT_ROOMS), kJoining,
              [&](CTransport& t) { return t.SendStringPacket(m_hWnd, PKT_JOIN_ROOM, room); });
}

void CChatRoomMenuDlg::ViewUserProfile(const CString& user) {
  SendRequest(
      kViewProfile, kRetrieving, [&](CTransport& t) { return t.SendGetPageUrl(m_hWnd, PAGE_KIND_USER_PROFILE, user); },
      ReplyLimit::kUntimed);
}

void CChatRoomMenuDlg::RequestRoomParticipants(const CString& room, const CString& title) {
  SendRequest(
      title, kRetrieving, [&](CTransport& t) { return t.SendStringPacket(m_hWnd, PKT_GET_ROOM_USERS, room); },
      ReplyLimit::kUntimed);
}

void CChatRoomMenuDlg::RequestGroupChatParticipants(const CString& id) {
  SendRequest(
      res::LoadStringResource(IDS_GROUP_CHAT), kRetrieving,
      [&](CTransport& t) { return t.SendStringPacket(m_hWnd, PKT_GET_GROUP_CHAT_USERS, id); }, ReplyLimit::kUntimed);
}

// Serves both kinds of chat: a private chat gives peer and leaves groupChatId empty, a group chat
// does the opposite. The empty one is sent as null.
void CChatRoomMenuDlg::InviteUser(const CString& peer, const CString& invitee, const CString& groupChatId) {
  SendRequest(
      kInviteUser, kInviting,
      [&](CTransport& t) {
        return t.SendGroupChatInvite(m_hWnd, peer.IsEmpty() ? nullptr : static_cast<LPCTSTR>(peer), invitee,
                                     groupChatId.IsEmpty() ? nullptr : static_cast<LPCTSTR>(groupChatId));
      },
      ReplyLimit::kUntimed);
}

// ---- Replies ------------------------------------------------------------------------------------------

bool CChatRoomMenuDlg::IsReplyType(short type) const {
  switch (type) {
    case PKT_ERROR:
    case PKT_OK:
    case PKT_ROOM:
    case PKT_ROOM_PAGES:
    case PKT_ROOM_USERS:
    case PKT_GROUP_CHAT_OPENED:
    case PKT_GROUP_CHAT_USERS:
      return true;
    default:
      return false;
  }
}

// Rows of rooms come in ahead of their page count, so PKT_ROOM leaves the wait open; the other
// reply types close it.
bool CChatRoomMenuDlg::EndsWait(short type) const { return type != PKT_ROOM; }

void CChatRoomMenuDlg::PartReplyArrived(short, std::vector<CPacket>& rows) {
  // Rows of the page being received; the page count ends the wait.
  for (const CPacket& row : rows) {
    // Rows beyond kMaxRows are dropped, which bounds the list whatever the gateway sends. A row
    // that can't be decoded is skipped and the rest are kept.
    if (m_received.size() >= room_replies::kMaxRows) break;
    if (const Decoded<RoomRow> room = DecodeRoomRow(row)) m_received.push_back(*room);
  }
}

void CChatRoomMenuDlg::ReplyArrived(short type, std::vector<CPacket>& replies) {
  // replies must hold at least one packet, as front() on an empty vector is undefined. Only the
  // first one is used.
  const CPacket& reply = replies.front();
  switch (type) {
    case PKT_ERROR:
      if (m_action == kLeaveRoom || m_action == kCloseChat) {
        // The tab goes whatever the gateway says: the user asked to leave.
        EndWithAction(kLeaveRoom);
        return;
      }
      ShowError(this, ErrorText(reply));
      // A rooms list that never got its first page still offers the first
      // screen's entries rather than an empty list.
      if (!m_ended && m_mode == CHAT_MENU_ROOMS && m_page == 0 && Menu().GetCount() == 0) {
        Menu().StartList();
        BuildRoomsPage();
      }
      break;
    case PKT_OK:
      OnOkReply(reply);
      break;
    case PKT_ROOM_PAGES:
      OnRoomPages(reply);
      break;
    case PKT_ROOM_USERS:
    case PKT_GROUP_CHAT_USERS:
      // An unreadable list of names changes nothing: the first level stays up.
      if (const Decoded<CString> names = DecodeNameList(reply)) ShowParticipants(*names);
      break;
    case PKT_GROUP_CHAT_OPENED: {
      const Decoded<GroupChatOpenedRecord> opened = DecodeGroupChatOpened(reply);
      // An unreadable reply and an id longer than kMaxName both end up as an empty id. The parent
      // is then told nothing, but the menu still closes with IDOK.
      CString id = opened ? opened->groupChatId : CString();
      if (id.GetLength() > room_replies::kMaxName) id = CString();
      if (!id.IsEmpty() && m_pParentWnd && m_pParentWnd->m_hWnd) {
        const CString label = res::LoadStringResource(IDS_GROUP_CHAT);
        // The message carries pointers into label and id. SendMessage returns only after the
        // parent has handled it, so both are still alive; a posted message would arrive after they
        // are destroyed.
        m_pParentWnd->SendMessage(WM_OPEN_GROUP_CHAT, reinterpret_cast<WPARAM>(static_cast<LPCTSTR>(label)),
                                  reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(id)));
      }
      // The parent's handler may have ended this dialog already, and it must not be ended twice.
      if (!m_ended) OnOK();
      break;
    }
    default:
      break;
  }
}

void CChatRoomMenuDlg::OnRoomPages(const CPacket& reply) {
  const Decoded<int> pages = DecodeRoomPages(reply);
  if (!pages) {
    // Rows without a readable count can't be placed on a page, so they are thrown away and the
    // request counts as failed.
    m_received.clear();
    FailRequest();
    return;
  }
  m_pages = *pages;
  if (m_pages == 0) {
    m_received.clear();
    ShowError(this, kNoRooms);
    if (m_ended) return;
    // Back to the first screen.
    m_page = 1;
    OnBack();
    return;
  }
  // The page moves only now that the answer is in, so a request that fails or is cancelled leaves
  // m_page on the page shown. "Next" on page 2 of 3 asks for page 3, and m_page becomes 3 here,
  // which BuildRoomsPage draws as the last page.
  if (m_action == kMoreRooms || m_action == kSearch) {
    m_page = -1;
  } else if (m_action == kNext) {
    m_page += 1;
  } else if (m_action == kPrevious) {
    m_page -= 1;
  }
  Menu().ClearItems();
  Menu().StartList();
  BuildRoomsPage();
  m_received.clear();
}

// PKT_OK means different things by action: for a profile or the scrapbook its text is the page to
// open, for the others it only confirms. Kick, invite, block and join end in the last branch, with
// IDOK and no action name.
void CChatRoomMenuDlg::OnOkReply(const CPacket& reply) {
  if (m_action == kViewProfile) {
    OpenPageViewer(this, ReplyText(reply));
    if (!m_ended) OnOK();
  } else if (m_action == kSendPhoto) {
    CString item;
    // The scrapbook page hands back the chosen item here. It is returned under kFromScrapbook and
    // not kSendPhoto, so the opener can tell a scrapbook item from a file path.
    const INT_PTR end = OpenPageViewer(this, ReplyText(reply), &item);
    if (m_ended) return;
    if (end == IDOK && !item.IsEmpty()) {
      EndWithResult(kFromScrapbook, item);
    } else {
      OnOK();
    }
  } else if (m_action == kCloseChat) {
    EndWithAction(kCloseChat);
  } else if (m_action == kLeaveRoom) {
    EndWithAction(kLeaveRoom);
  } else {
    OnOK();
  }
}

void CChatRoomMenuDlg::FailRequest() {
  // The wait is closed before the message box opens, because the box is modal and would otherwise
  // run with the request still pending.
  EndWait();
  ShowConnectionError(this);
  // At the first level the menu closes as well. A sub-list or a numbered rooms page stays open, so
  // the user can choose again.
  if (!m_ended && AtFirstLevel()) OnOK();
}

// Rooms mode goes by m_page, since m_level is not used there.
bool CChatRoomMenuDlg::AtFirstLevel() const { return m_mode == CHAT_MENU_ROOMS ? m_page == 0 : m_level == 0; }

void CChatRoomMenuDlg::ReplyTimedOut() { FailRequest(); }

void CChatRoomMenuDlg::ProgressCancelled() {
  // The wait is given up; its answer, should it come, is dropped.
  CListMenuDlg::ProgressCancelled();
  m_received.clear();
  // No page count has come yet, so a rooms list has nothing to go back to and closes. m_pages also
  // stays 0 in the chat menus, which never ask for rooms, so giving up a wait closes those too.
  // Once rooms have been listed, the menu stays open.
  if (m_pages == 0 && !m_ended) OnCancel();
}

// ---- Back ----------------------------------------------------------------------------------------------

void CChatRoomMenuDlg::OnBack() {
  if (Menu().IsBusy()) return;
  if (m_mode == CHAT_MENU_ROOMS) {
    if (m_page == 0) {
      OnCancel();
      return;
    }
    // Back goes straight to the first screen from any page: from page 3 it leads to 0, not to 2.
    // With m_received emptied, BuildRoomsPage draws the saved rows and no request is sent.
    m_page = 0;
    m_received.clear();
    Menu().ClearItems();
    Menu().StartList();
    BuildRoomsPage();
    return;
  }
  if (m_level == 0) {
    OnCancel();
    return;
  }
  // Must be reset before the rebuild, or the next choice would be taken as an answer to the old
  // action in m_action.
  m_level = 0;
  m_participants.clear();
  BuildFirstLevel();
}
