/*
 * Runs the contacts screen: tab 0 of the bar shows the contact tree, and a tab above 0 shows the
 * chat whose id equals the tab's index. A WM_PACKET_ARRIVED message carries just a type and an id;
 * the handler takes the waiting rows from the transport, decodes them, and updates the contact
 * store before the tree or a chat. Menus and pages run modally inside the handlers, so m_hWnd can
 * be null when they return, and the menus stop the poll timer meanwhile. While m_noPopupOpen is
 * false, presence refreshes are queued until ApplyRefreshes runs them. The tab bar has to exist
 * before chats are opened, and the logout progress thread has to end before the dialog goes.
 */
#include "contacts/contacts_dlg.h"

#include <algorithm>
#include <future>

#include "afx/ccritical_section.h"
#include "contacts/chat_manager_windows.h"
#include "contacts/contact_menu_result.h"
#include "contacts/main_menu_dlg.h"
#include "core/clock.h"
#include "messaging/emotes_dlg.h"
#include "net/chat_decoders.h"
#include "net/contact_decoders.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/session_decoders.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "shell/input_panel.h"
#include "shell/menu_bar.h"
#include "store/contact_store.h"
#include "store/network_codes.h"
#include "store/settings_store.h"
#include "ui/app_messages.h"
#include "ui/form_layout.h"
#include "ui/input_panel.h"
#include "ui/message_box.h"
#include "ui/progress_dlg.h"
#include "ui/screen_metrics.h"

namespace {

// Tab names are cut to kMaxTabName both when a tab is made and when it is looked up. A lookup with
// the uncut name would miss the tab of a longer name; two names that agree in their first
// kMaxTabName characters share one tab.
CString Bounded(const CString& text) {
  return text.GetLength() > CContactsDlg::kMaxTabName ? text.Left(CContactsDlg::kMaxTabName) : text;
}

CString Decimal(int value) {
  CString text;
  text.Format(u"%d", value);
  return text;
}

// The private tab kind for a message channel, or none.
ChatTabType PrivateTabFor(int channel) {
  switch (channel) {
    case MSG_CHANNEL_OWN:
      return CHAT_TAB_PRIVATE;
    case MSG_CHANNEL_MSN:
      return CHAT_TAB_MSN;
    case MSG_CHANNEL_AIM:
      return CHAT_TAB_AIM;
    case MSG_CHANNEL_YAHOO:
      return CHAT_TAB_YAHOO;
    case MSG_CHANNEL_GTALK:
      return CHAT_TAB_GTALK;
    default:
      return CHAT_TAB_NONE;
  }
}

// The private tab of a contact's primary network and its name there.
bool PrivateTabOf(const CContact& contact, ChatTabType* kind, CString* name) {
  // With an unknown network the result is false and both outputs are left untouched, so callers
  // must test the result before they use them.
  switch (contact.m_primaryNetwork) {
    case NET_OWN:
      *kind = CHAT_TAB_PRIVATE;
      *name = contact.m_userName;
      return true;
    case NET_MSN:
      *kind = CHAT_TAB_MSN;
      *name = contact.m_msnId;
      return true;
    case NET_AIM:
      *kind = CHAT_TAB_AIM;
      *name = contact.m_aimId;
      return true;
    case NET_YAHOO:
      *kind = CHAT_TAB_YAHOO;
      *name = contact.m_yahooId;
      return true;
    case NET_GTALK:
      *kind = CHAT_TAB_GTALK;
      *name = contact.m_gtalkId;
      return true;
    default:
      return false;
  }
}

// The text is appended straight to a name, hence the leading space; an unknown presence adds
// nothing and leaves the bare name.
const char16_t* PresenceSuffix(int presence) {
  switch (presence) {
    case PRESENCE_ONLINE:
      return u" is online";
    case PRESENCE_ROAMING:
      return u" is roaming";
    case PRESENCE_BUSY:
      return u" is busy";
    case PRESENCE_AWAY:
      return u" is away";
    case PRESENCE_OFFLINE:
      return u" is offline";
    default:
      return u"";
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CContactsDlg, CStackedDialog)
ON_MESSAGE(WM_CONTACT_ACTIVATED, &CContactsDlg::OnContactActivated)
ON_MESSAGE(WM_PACKET_ARRIVED, &CContactsDlg::OnPacketArrived)
ON_MESSAGE(WM_MAIL_COUNT_CHANGED, &CContactsDlg::OnMailCountChanged)
ON_MESSAGE(WM_TAB_CHANGED, &CContactsDlg::OnTabChanged)
ON_MESSAGE(WM_TAB_FOCUSED, &CContactsDlg::OnTabFocused)
ON_MESSAGE(WM_POPUP_CONFIRMED, &CContactsDlg::IgnoreMessage)
ON_MESSAGE(WM_POPUP_DISMISSED, &CContactsDlg::IgnoreMessage)
ON_MESSAGE(WM_OPEN_GROUP_CHAT, &CContactsDlg::OnOpenGroupChat)
ON_MESSAGE(WM_CONTACT_UPDATED, &CContactsDlg::OnContactUpdated)
ON_MESSAGE(WM_GROUP_ADDED, &CContactsDlg::OnGroupAdded)
ON_COMMAND(ID_CONTACTS_MENU, &CContactsDlg::OnMenu)
ON_COMMAND(ID_CHAT_MENU, &CContactsDlg::OnChatMenu)
ON_WM_HOTKEY()
ON_WM_KEYDOWN()
ON_WM_TIMER()
ON_WM_ACTIVATE()
ON_WM_SETTINGCHANGE()
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CContactsDlg::CContactsDlg(CWnd* parent, IChatWindows* chats)
    : CStackedDialog(IDD_CONTACTS, parent, DIALOG_KIND_NORMAL), m_chats(chats) {
  // Chat windows passed in stay the caller's and must outlive this dialog, since the destructor
  // still calls them; without any, the dialog makes and owns its own set.
  if (!m_chats) {
    m_ownChats = std::make_unique<ChatManagerWindows>();
    m_chats = m_ownChats.get();
  }
  // Recorded now so that OnSize can tell a rotation from any other change of size.
  m_orientation = GetScreenOrientation();
}

CContactsDlg::~CContactsDlg() {
  // Repeats what OnDestroy does, for a dialog that goes without it. Destroying a std::thread that
  // is still joinable would terminate the program, and the thread uses members of this object.
  EndProgressThread();
  m_chats->DestroyAll();
}

// Null without a session. The store belongs to the session, so the pointer is fetched again for
// each use and not kept across a modal call, during which the session may end.
CContactStore* CContactsDlg::Store() {
  CSession* session = GetSession();
  return session ? &session->Contacts() : nullptr;
}

int CContactsDlg::MailCount() const {
  CSession* session = GetSession();
  return session ? session->Account().newMailCount : 0;
}

// ---- Start ------------------------------------------------------------------------------------

BOOL CContactsDlg::OnInitDialog() {
  CStackedDialog::OnInitDialog();
  // Until this timer fires, m_keysEnabled stays false and OnKeyDown and OnMenu do not act.
  SetTimer(TIMER_KEYS_ENABLE, kKeysEnableMs);
  HideDoneButton(m_hWnd, FALSE);
  // The order matters from here on: the soft keys are chosen by the current tab, and the chat
  // traffic shown below needs the tab bar for its tabs and the chat rectangles from LayoutChats.
  CreateTabBar();
  CreateContactTree();
  PlaceTree(FALSE);
  LayoutChats();
  CreateSoftKeys();
  if (CSession* session = GetSession()) {
    session->SetContactsWindow(m_hWnd);
    // What came before the screen was here, in the order it came; later
    // traffic is forwarded to the screen from now on, so it follows.
    ShowChatTraffic(session->HeldChat().Release());
  }
  StartPoll();
  return TRUE;
}

void CContactsDlg::CreateTabBar() {
  CRect client;
  GetClientRect(&client);
  m_tabBar = std::make_unique<CChatTabBar>();
  m_tabBar->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, client.right, kTabBarHeight), this, kTabBarId);
  // The first tab added is the contact list. The rest of the code relies on it being index 0 and
  // tests for a chat with current > 0.
  m_tabBar->AddTab(CHAT_TAB_NONE, CString(), CString(), res::LoadStringResource(IDS_CONTACTS));
}

void CContactsDlg::CreateContactTree() {
  if (m_tree.m_hWnd) m_tree.DestroyWindow();
  CRect client;
  GetClientRect(&client);
  // Created without WS_VISIBLE and shown at the end, so the tree does not paint while its items
  // are being inserted.
  m_tree.Create(WS_CHILD | WS_TABSTOP | TVS_SHOWSELALWAYS, CRect(kTreeLeft, kTabBarHeight, client.right, client.bottom),
                this, CContactTree::kControlId);
  m_tree.SetBackground(IDB_SPLASH);
  // Magenta is the mask colour, so those pixels of the strip are drawn transparent. The list is a
  // member because the tree control uses it without owning it.
  m_imageList.Create(IDB_ICON_STRIP, 12, 25, RGB(255, 0, 255));
  m_tree.SetImageList(&m_imageList, TVSIL_NORMAL);
  if (CContactStore* store = Store()) m_tree.BuildContactTree(*store, MailCount(), true);
  m_tree.ShowWindow(SW_SHOW);
}

void CContactsDlg::LayoutChats() {
  CRect client;
  GetClientRect(&client);
  SIPINFO sip{};
  SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0);
  const int width = ::GetSystemMetrics(SM_CXSCREEN);
  // The chat leaves one pixel free at each side: on a screen 240 wide it spans 1 to 239. The two
  // rectangles differ in their bottom edge alone.
  m_chatRectSipDown = RECT{1, kTabBarHeight, width - 1, client.bottom};
  m_chatRectSipUp = m_chatRectSipDown;
  m_chatRectSipUp.bottom = client.bottom - (sip.rcSipRect.bottom - sip.rcSipRect.top);
  m_chats->SetLayoutRects(m_chatRectSipUp, m_chatRectSipDown);
}

void CContactsDlg::CreateSoftKeys() {
  // Without a tab bar, or on tab 0, the list's menu is used and the input panel's button is
  // hidden; a chat keeps the button because it has text input.
  const bool list = !m_tabBar || m_tabBar->GetCurrent() <= 0;
  m_softKeyBar = CreateSoftKeyBar(m_hWnd, list ? IDR_MENU_CONTACTS : IDR_MENU_CHAT,
                                  list ? (SHCMBF_HMENU | SHCMBF_HIDESIPBUTTON) : SHCMBF_HMENU);
  // Applies to one bar, so it is repeated for each new one; the Back key then arrives in OnHotKey.
  OverrideBackKey(m_softKeyBar);
}

void CContactsDlg::RecreateSoftKeys() {
  CreateSoftKeys();  // the new bar replaces the old, which frees its menu
}

// ---- Views ------------------------------------------------------------------------------------

void CContactsDlg::ShowCurrentView() {
  if (!m_tabBar) return;
  const int current = m_tabBar->GetCurrent();
  // While another screen is in front (a menu's text entry, a box, a call),
  // a chat arriving only puts the view right: focusing the view would
  // activate this screen and bring its menu above the screen the user
  // types in. The view takes the focus when this screen is active again.
  const bool inFront = ::GetActiveWindow() == m_hWnd;
  if (current > 0) {
    if (m_tree.IsWindowVisible()) m_tree.ShowWindow(SW_HIDE);
    if (inFront) {
      m_chats->ActivateChat(current);
    } else {
      m_chats->ShowChat(current);
    }
    return;
  }
  m_chats->HideAll();
  if (!m_tree.IsWindowVisible()) m_tree.ShowWindow(SW_SHOW);
  if (inFront && ::GetFocus() != m_tree.m_hWnd) m_tree.SetFocus();
  m_tree.SelectItem(m_tree.GetSelectedItem());
}

// The soft keys are replaced before the view is shown, since the menu depends on whether the new
// tab is the list or a chat.
LRESULT CContactsDlg::OnTabChanged(WPARAM, LPARAM) {
  RecreateSoftKeys();
  ShowCurrentView();
  return 0;
}

// Moves the focus alone; the view and the soft keys are already those of the current tab.
LRESULT CContactsDlg::OnTabFocused(WPARAM, LPARAM) {
  if (!m_tabBar) return 0;
  const int current = m_tabBar->GetCurrent();
  if (current > 0) {
    m_chats->ActivateChat(current);
  } else {
    m_tree.SetFocus();
  }
  return 0;
}

LRESULT CContactsDlg::IgnoreMessage(WPARAM, LPARAM) { return 0; }

void CContactsDlg::OnSize(UINT type, int cx, int cy) {
  CStackedDialog::OnSize(type, cx, cy);
  const int orientation = GetScreenOrientation();
  // Sizes that keep the orientation need no new layout here, as a change of the input panel comes
  // through OnSettingChange. The tab bar test covers a WM_SIZE sent before OnInitDialog has made
  // it.
  if (orientation == m_orientation || !m_tabBar) return;
  m_orientation = orientation;
  CRect client;
  GetClientRect(&client);
  m_tabBar->MoveWindow(0, 0, client.right, kTabBarHeight, FALSE);
  m_tabBar->Layout();
  PlaceTree(FALSE);
  LayoutChats();
  // Every chat, shown or not, to the new screen's rectangle for the panel
  // as it is now; a hidden chat wraps its lines again when it is shown.
  m_chats->RelayoutAll(IsInputPanelUp());
}

void CContactsDlg::OnSettingChange(UINT flags, LPCTSTR section) {
  CStackedDialog::OnSettingChange(flags, section);
  // Other settings do not affect the layout; this one reports that the input panel went up or down
  // or changed.
  if (flags != SPI_SETSIPINFO) return;
  PlaceTree(TRUE);
  m_chats->RelayoutAll(IsInputPanelUp());
}

void CContactsDlg::PlaceTree(BOOL repaint) {
  if (!m_tree.m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  // The list ends above a panel that is up (left up by a screen over it),
  // so the caret row is never moved under the panel.
  const int bottom = std::max<int>(kTabBarHeight, InputPanelVisibleBottom(*this));
  m_tree.MoveWindow(kTreeLeft, kTabBarHeight, client.right - kTreeLeft, bottom - kTabBarHeight, repaint);
  // A shorter tree can leave the caret row below its new bottom edge, so the row is scrolled back
  // into view.
  if (HTREEITEM caret = m_tree.GetSelectedItem()) m_tree.EnsureVisible(caret);
}

const RECT& CContactsDlg::ChatRectForPanel() const { return IsInputPanelUp() ? m_chatRectSipUp : m_chatRectSipDown; }

// ---- Keys -------------------------------------------------------------------------------------

void CContactsDlg::OnHotKey(UINT id, UINT modifiers, UINT vk) {
  // Back goes on to the focused window: a chat's input erases with it.
  PassBackKeyToFocus(m_hWnd, id, MAKELPARAM(modifiers, vk));
}

void CContactsDlg::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  if (m_keysEnabled && m_tabBar && !m_loggingOut) {
    const int current = m_tabBar->GetCurrent();
    switch (ch) {
      case VK_LEFT:
        // Left on the first chat selects the list; on the list itself there is nothing further
        // left, so the tree takes the focus.
        if (current > 0) {
          m_tabBar->SelectPrevious();
        } else {
          m_tree.SetFocus();
        }
        break;
      case VK_RIGHT:
        m_tabBar->SelectNext();
        break;
      case VK_RETURN:
        if (current == 0) {
          HTREEITEM caret = m_tree.GetSelectedItem();
          CRect label;
          // Enter on an item with children is turned into a double-click at the centre of its
          // label, so the tree opens or closes it as it does for the pen. A group without children
          // goes through the attempts below, none of which takes its icon, and ends in the menu.
          if (caret && m_tree.ItemHasChildren(caret) && m_tree.GetItemRect(caret, &label, TRUE)) {
            const CPoint centre = label.CenterPoint();
            m_tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
          } else if (!OpenChatWithSelected()) {
            if (OpenMail()) {
              ShowCurrentView();
            } else if (!OpenChatRooms()) {
              OnMenu();
            }
          }
        }
        break;
      default:
        break;
    }
  }
  CStackedDialog::OnKeyDown(ch, repeat, flags);
}

// ---- Timers, poll and activation ------------------------------------------------------------------

void CContactsDlg::StartPoll() { SetTimer(TIMER_CONTACTS_POLL, kPollMs); }
void CContactsDlg::StopPoll() { KillTimer(TIMER_CONTACTS_POLL); }

void CContactsDlg::OnTimer(UINT_PTR id) {
  switch (id) {
    case TIMER_KEYS_ENABLE:
      // A window timer repeats until it is killed, and this one is needed once.
      KillTimer(TIMER_KEYS_ENABLE);
      m_keysEnabled = true;
      break;
    case TIMER_CONTACTS_POLL:
      Poll();
      break;
    case TIMER_LOGOUT_QUIT:
      OnLogoutTimer();
      break;
    default:
      CStackedDialog::OnTimer(id);
      break;
  }
}

void CContactsDlg::Poll() {
  // The boxes shown below run their own message loops, in which a running timer would enter Poll
  // again and stack a second box on the first. During a logout the timer is left stopped for good.
  StopPoll();
  if (m_loggingOut) return;
  // Presence changes that arrive while a box is open are queued by RefreshOrQueue; the activation
  // after the box closes applies them.
  m_noPopupOpen = false;
  if (ShowContactRequests() && m_hWnd) ShowCurrentView();
  if (m_hWnd && ShowFileReceives() && m_hWnd) ShowCurrentView();
  m_noPopupOpen = true;
  if (m_hWnd) StartPoll();
}

bool CContactsDlg::ShowContactRequests() {
  bool shown = false;
  for (;;) {
    // The session and the window are looked up again on each pass, because either may have gone
    // while the previous request's box was open. Notices still queued then stay in the queue.
    CSession* session = GetSession();
    if (!session || !m_hWnd) break;
    std::optional<NoticeQueue::Notice> request = session->ContactRequests().Pop();
    if (!request) break;
    RunContactRequest(this, request->first, request->second);
    shown = true;
  }
  return shown;
}

bool CContactsDlg::ShowFileReceives() {
  bool shown = false;
  for (;;) {
    CSession* session = GetSession();
    if (!session || !m_hWnd) break;
    std::optional<NoticeQueue::Notice> file = session->ReceivedFiles().Pop();
    if (!file) break;
    // The window is tested after the question because the screen may end while it is open. A
    // refused file has already been popped, so it is not offered again.
    if (AskConfirmation(this, IDR_MENU_NO_OK, u"File Receive", file->first) && m_hWnd) {
      RunPageViewer(this, file->second);
    }
    shown = true;
  }
  return shown;
}

void CContactsDlg::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  CStackedDialog::OnActivate(state, other, minimized);
  if (state != WA_ACTIVE && state != WA_CLICKACTIVE) return;
  // An activation posted after a box or a call prompt closed can arrive
  // when another window is in front again, or after this screen ended under
  // it (a lost session): it takes neither the keys nor the soft keys from
  // that window. The real activation comes when this screen is in front.
  if (::GetActiveWindow() != m_hWnd || !IsWindowVisible()) return;
  // Queued refreshes go first, then a full rebuild if the list changed, then the accepted contact,
  // so its node is selected in the final tree and not lost in the rebuild.
  ApplyRefreshes();
  CSession* session = GetSession();
  CContactStore* store = Store();
  if (session && store && session->TakeContactListChanged()) m_tree.RebuildContactTree(*store, MailCount());
  if (std::optional<int> accepted = session && store ? session->TakeAcceptedRequest() : std::nullopt) {
    CContact contact;
    if (store->FindById(*accepted, &contact)) {
      // Null when the rebuild above has already inserted the contact; the caret then stays where
      // it is.
      if (HTREEITEM node = m_tree.AddContactSorted(contact.ShownName(), CString(), GetPresenceIcon(contact),
                                                   TREE_IMAGE_GROUP_EXPANDED, contact.m_id, contact.m_groupId)) {
        m_tree.SelectItem(node);
      }
    }
  }
  ShowCurrentView();
}

void CContactsDlg::RefreshOrQueue(int contactId) {
  // RunContactMenu works on the same tree while it is open, so nodes are not moved under it. An id
  // may be queued twice, which costs a second refresh and no more, since each one places the node
  // by the store's current data.
  if (m_noPopupOpen) {
    if (CContactStore* store = Store()) m_tree.RefreshContactNode(*store, contactId);
    return;
  }
  m_refreshIds.push_back(contactId);
  m_refreshPending = true;
}

void CContactsDlg::ApplyRefreshes() {
  if (!m_refreshPending) return;
  std::vector<int> ids;
  // The list is swapped out and the flag cleared before the work starts, so an id queued meanwhile
  // lands in a fresh list and is not lost.
  ids.swap(m_refreshIds);
  m_refreshPending = false;
  if (CContactStore* store = Store()) {
    for (int id : ids) m_tree.RefreshContactNode(*store, id);
  }
}

LRESULT CContactsDlg::OnContactUpdated(WPARAM wParam, LPARAM) {
  if (CContactStore* store = Store()) m_tree.RefreshContactNode(*store, static_cast<int>(wParam));
  return 0;
}

LRESULT CContactsDlg::OnGroupAdded(WPARAM wParam, LPARAM) {
  CContactStore* store = Store();
  CContact header;
  const int groupId = static_cast<int>(wParam);
  // The message carries just an id, so the group is read from the store; an id that is unknown or
  // does not lead to a group header adds nothing.
  if (!store || !store->FindByGroupId(groupId, &header) || !header.IsGroupHeader()) return 0;
  m_tree.AddGroupSorted(header.m_groupName, TREE_IMAGE_GROUP_EXPANDED, groupId);
  // Looked up instead of using the result above, which is null when the group already had a node;
  // in both cases the group ends up selected.
  if (HTREEITEM group = m_tree.FindGroup(groupId)) m_tree.SelectItem(group);
  return 0;
}

LRESULT CContactsDlg::OnMailCountChanged(WPARAM, LPARAM) {
  m_tree.SetMailCount(MailCount());
  return 0;
}

// ---- Menus ------------------------------------------------------------------------------------------

void CContactsDlg::OnMenu() {
  if (!m_keysEnabled || m_loggingOut) return;
  // From here to the end of the menu, presence refreshes are queued. The flag has to be true again
  // before the final ApplyRefreshes, so that changes arriving later go straight to the tree.
  m_noPopupOpen = false;
  // The caret's icon decides which menu opens, so it is read before anything can move the caret.
  const int mode = MainMenuModeFor(m_tree.GetSelectedImage());
  StopPoll();
  ContactMenuResult result;
  const INT_PTR end = RunContactMenu(this, &m_tree, mode, CString(), &result);
  // The screen may have been destroyed inside the menu's message loop, and there is then no timer
  // to restart or view to show.
  if (!m_hWnd) return;
  StartPoll();
  ShowCurrentView();
  if (end == IDOK) ApplyMenuResult(result);
  // The setting is read again whatever the menu returned, since it can be changed from within the
  // menu without an OK.
  m_chats->SetShowEmoticons(ReadEmoticonsSetting());
  m_noPopupOpen = true;
  ApplyRefreshes();
}

void CContactsDlg::ApplyMenuResult(const ContactMenuResult& result) {
  if (result.action == u"Exit") {
    Logout();
  } else if (result.action == u"Chat") {
    // "Chat" acts on the caret item just as Enter does; the result brings no contact of its own.
    OpenChatWithSelected();
  } else if (CSession* session = GetSession(); session && Store()) {
    ApplyContactMenuResult(m_tree, *Store(), *session, result, MailCount());
  }
}

void CContactsDlg::OnChatMenu() {
  if (!m_tabBar || m_loggingOut) return;
  const ChatTab tab = m_tabBar->GetCurrentTab();
  // The range of tab kinds leaves out the contact list, whose kind is CHAT_TAB_NONE.
  if (tab.kind < CHAT_TAB_PRIVATE || tab.kind > CHAT_TAB_ROOM) return;
  StopPoll();
  ContactMenuResult result;
  const INT_PTR end = RunChatMenu(this, tab.kind, tab.name, &result);
  if (!m_hWnd) return;
  StartPoll();
  if (end == IDOK) {
    SIPINFO sip{};
    SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0);
    sip.fdwFlags = 0;
    SHSipInfo(SPI_SETSIPINFO, 0, &sip, 0);
    ApplyChatMenuResult(result);
  }
  ShowCurrentView();
}

void CContactsDlg::ApplyChatMenuResult(const ContactMenuResult& result) {
  if (!m_tabBar) return;
  if (result.action == u"Close Chat" || result.action == u"Leave Room") {
    const int current = m_tabBar->GetCurrent();
    if (current <= 0) return;
    // The chat is closed by the index read above, before the bar drops the tab and its current
    // index changes.
    m_chats->CloseChat(current);
    m_tabBar->CloseCurrentTab();
  } else if (result.action == u"Private Chat") {
    const CString name = Bounded(result.argument);
    if (name.IsEmpty()) return;
    // The title "-1" stands in for a contact id, because a name picked in a chat need not belong
    // to a contact. SelectTab follows in both cases, so an existing chat is brought forward
    // instead of being opened twice.
    if (m_tabBar->FindTab(CHAT_TAB_PRIVATE, name) < 0) OpenTab(CHAT_TAB_PRIVATE, name, u"-1", name);
    m_tabBar->SelectTab(CHAT_TAB_PRIVATE, name);
  } else if (result.action == u"Add to Contact List") {
    CSession* session = GetSession();
    if (session && Store()) InsertAddedContact(m_tree, *Store(), *session);
  } else if (result.action == u"Send Photo") {
    SendPhotoToCurrentTab(result.argument, false);
  } else if (result.action == u"From Scrapbook") {
    SendPhotoToCurrentTab(result.argument, true);
  } else if (result.action == u"Insert Username") {
    m_chats->AppendToInput(m_tabBar->GetCurrent(), result.argument);
  } else if (result.action == u"Insert Emoticon") {
    // OnChatMenu has already restarted the poll, and the picker runs a message loop of its own, so
    // the poll is stopped again to keep its boxes from opening over the picker.
    StopPoll();
    CString code;
    CEmotesDlg picker(this);
    // The picker writes into this local string, which therefore has to live until DoModal returns.
    picker.SetResult(&code);
    const INT_PTR end = picker.DoModal();
    if (!m_hWnd) return;
    if (end == IDOK && !code.IsEmpty()) m_chats->AppendToInput(m_tabBar->GetCurrent(), code);
    StartPoll();
  }
}

void CContactsDlg::SendPhotoToCurrentTab(const CString& item, bool fromScrapbook) {
  const ChatTab tab = m_tabBar->GetCurrentTab();
  // Private chats on each network, then group chats; a chat room takes no
  // photos.
  static constexpr int kPrivateChannels[] = {MSG_CHANNEL_OWN, MSG_CHANNEL_MSN, MSG_CHANNEL_AIM, MSG_CHANNEL_YAHOO,
                                             MSG_CHANNEL_GTALK};
  ChatMessageRecord record;
  if (tab.kind >= CHAT_TAB_PRIVATE && tab.kind <= CHAT_TAB_GTALK) {
    // The subtraction relies on the private tab kinds following one another in the table's order;
    // a kind added between them needs its channel added at the same place.
    record.channel = kPrivateChannels[tab.kind - CHAT_TAB_PRIVATE];
    record.chatKind = CHAT_KIND_PRIVATE;
  } else if (tab.kind == CHAT_TAB_GROUP) {
    record.channel = MSG_CHANNEL_OWN;
    record.chatKind = CHAT_KIND_GROUP;
  } else {
    return;
  }
  record.sender = ReadUsername();
  record.peer = tab.name;
  // The title holds a number as text: the contact id for a chat opened from the list, "-1" for one
  // opened by name, and the message's group id for one opened by an incoming message.
  record.groupId = ReadDecimal(tab.title);
  if (fromScrapbook) {
    record.text = item;
    record.messageKind = CHAT_MESSAGE_SCRAPBOOK;
    m_chats->SendScrapbookPhoto(tab.index, record);
  } else {
    m_chats->SendPhotoFromFile(tab.index, record, item);
  }
}

// ---- Activating tree items ------------------------------------------------------------------------------

LRESULT CContactsDlg::OnContactActivated(WPARAM, LPARAM) {
  // Each of the three returns 1 when the caret item was its own kind, whatever came of it, and 0
  // to let the next one try. What none of them takes, such as an offline contact, gets the menu.
  if (OpenChatRooms()) return 0;
  if (OpenMail()) {
    ShowCurrentView();
    return 0;
  }
  if (OpenChatWithSelected()) return 0;
  OnMenu();
  return 0;
}

int CContactsDlg::OpenChatWithSelected() {
  if (!m_tabBar || m_tabBar->GetCurrent() != 0) return 0;
  const int image = m_tree.GetSelectedImage();
  // Offline contacts cannot be chatted with, and a group or special item must not get further,
  // because its number would be looked up as a contact id.
  if (!IsContactImage(image) || IsOfflineImage(image)) return 0;
  CContactStore* store = Store();
  CContact contact;
  if (!store || !store->FindById(m_tree.GetSelectedContactId(), &contact)) return 0;
  ChatTabType kind = CHAT_TAB_NONE;
  CString name;
  // The network is read from the icon's range. Each ends one short of its network's offline icon,
  // which was refused above: 14 is above 11 and not above 15, so it is GTalk, while 12 and 16
  // cannot arrive here.
  if (image <= 7) {
    kind = CHAT_TAB_PRIVATE;
    name = contact.m_userName;
  } else if (image <= 11) {
    kind = CHAT_TAB_MSN;
    name = contact.m_msnId;
  } else if (image <= 15) {
    kind = CHAT_TAB_GTALK;
    name = contact.m_gtalkId;
  } else if (image <= 19) {
    kind = CHAT_TAB_YAHOO;
    name = contact.m_yahooId;
  } else {
    kind = CHAT_TAB_AIM;
    name = contact.m_aimId;
  }
  name = Bounded(name);
  if (name.IsEmpty()) return 0;
  const int found = m_tabBar->FindTab(kind, name);
  if (found < 0) {
    if (OpenTab(kind, name, Decimal(contact.m_id), contact.ShownName()) < 0) return 0;
  } else {
    // The label is set again because the contact may have been renamed since the chat was opened.
    m_tabBar->SetTabLabel(found, contact.ShownName());
  }
  m_tabBar->SelectTab(kind, name);
  return 1;
}

int CContactsDlg::OpenMail() {
  if (!m_tabBar || m_tabBar->GetCurrent() != 0) return 0;
  const int image = m_tree.GetSelectedImage();
  if (image != TREE_IMAGE_MAIL && image != TREE_IMAGE_MAIL_UNREAD) return 0;
  StopPoll();
  CSession* session = GetSession();
  RunPageViewer(this, session ? session->Account().mailUrl : CString());
  if (m_hWnd) StartPoll();
  // Returns 1 even if the screen ended under the page, since the item was handled.
  return 1;
}

int CContactsDlg::OpenChatRooms() {
  if (!m_tabBar || m_tabBar->GetCurrent() != 0) return 0;
  if (m_tree.GetSelectedImage() != TREE_IMAGE_CHAT_ROOMS) return 0;
  m_noPopupOpen = false;
  StopPoll();
  ContactMenuResult result;
  const INT_PTR end = RunContactMenu(this, &m_tree, 0, u"Open Chat Rooms", &result);
  // Still 1 when the screen is gone, so that the caller does not go on to the next attempt or open
  // the menu.
  if (!m_hWnd) return 1;
  StartPoll();
  ShowCurrentView();
  if (end == IDOK) ApplyMenuResult(result);
  m_chats->SetShowEmoticons(ReadEmoticonsSetting());
  m_noPopupOpen = true;
  ApplyRefreshes();
  return 1;
}

// ---- Tabs and chats ----------------------------------------------------------------------------------------

int CContactsDlg::OpenTab(ChatTabType kind, const CString& name, const CString& title, const CString& label) {
  if (!m_tabBar || name.IsEmpty()) return -1;
  // The bar keeps one tab per name whatever the kind: a name another kind
  // of tab holds gets no chat, so no chat is ever made without its tab.
  for (int k = CHAT_TAB_NONE; k <= CHAT_TAB_ROOM; ++k) {
    if (m_tabBar->FindTab(static_cast<ChatTabType>(k), name) >= 0) return -1;
  }
  if (ChatsFull()) return -1;
  // A chat opened while the panel is up starts above it, its input line in
  // view; the panel's changes move it from then on.
  const int chatId = m_chats->OpenChat(this, ChatRectForPanel(), kind, name);
  // The chat was opened first, and the tab must receive the same number, because a tab index is
  // passed as the chat id everywhere else.
  const int index = m_tabBar->AddTab(kind, name, title, label);
  if (index < 0 || index != chatId) {
    // Never expected; kept sound: the chat goes with the failed tab.
    m_chats->CloseChat(chatId);
    return -1;
  }
  return index;
}

CContactsDlg::TabKey CContactsDlg::TabForMessage(const ChatMessageRecord& message) {
  TabKey key;
  switch (message.chatKind) {
    case CHAT_KIND_PRIVATE:
      // An unknown channel yields CHAT_TAB_NONE, which RouteIncomingMessage counts as a loss
      // instead of opening a tab.
      key.kind = PrivateTabFor(message.channel);
      key.name = message.sender;
      break;
    case CHAT_KIND_GROUP:
      key.kind = CHAT_TAB_GROUP;
      key.name = message.peer;
      break;
    case CHAT_KIND_ROOM:
      key.kind = CHAT_TAB_ROOM;
      key.name = message.peer;
      break;
    default:
      break;
  }
  key.name = Bounded(key.name);
  if (key.name.IsEmpty()) key.kind = CHAT_TAB_NONE;  // names no conversation
  return key;
}

// The count includes the contact list's tab, so kMaxChats + 1 tabs mean kMaxChats chats, and
// another is refused.
bool CContactsDlg::ChatsFull() const { return m_tabBar && m_tabBar->GetCount() > kMaxChats; }

void CContactsDlg::RouteIncomingMessage(const ChatMessageRecord& message, bool last) {
  if (!m_tabBar) return;
  const TabKey key = TabForMessage(message);
  if (key.kind == CHAT_TAB_NONE) {
    m_lostNoChat.Count(message.sender);
    return;
  }
  int index = m_tabBar->FindTab(key.kind, key.name);
  if (index < 0) {
    // A group chat is labelled "Group Chat", a chat room with its name, a
    // private chat with its peer (the sender).
    CString label = Bounded(message.sender);
    if (key.kind == CHAT_TAB_GROUP) label = res::LoadStringResource(IDS_GROUP_CHAT);
    if (key.kind == CHAT_TAB_ROOM) label = key.name;
    // A message without a group id titles its tab 0.
    index = OpenTab(key.kind, key.name, Decimal(message.groupId == -1 ? 0 : message.groupId), label);
    if (index < 0) {
      // The limit stays (a flood of senders cannot grow the bar without
      // end), but what it costs is on record.
      (ChatsFull() ? m_lostAtChatLimit : m_lostNameTaken).Count(message.sender);
      return;
    }
    if (key.kind == CHAT_TAB_ROOM) {
      // Joining a room brings its tab to the front, unlike a private or group message, which must
      // not pull the user away from the current view.
      m_tabBar->SelectTab(key.kind, key.name);
    } else {
      // The new chat stays behind the view that is shown.
      ShowCurrentView();
      m_tabBar->FlashTab(key.kind, key.name);
    }
  }
  m_chats->DeliverMessage(index, message, last);
  m_tabBar->FlashTab(key.kind, key.name);
}

void CContactsDlg::ShowPresenceChange(int contactId) {
  CContactStore* store = Store();
  CContact contact;
  if (!store || !m_tabBar || !store->FindById(contactId, &contact)) return;
  ChatTabType kind = CHAT_TAB_NONE;
  CString name;
  // Presence is reported only in a chat that is already open on the contact's primary network; it
  // does not open one.
  if (!PrivateTabOf(contact, &kind, &name) || name.IsEmpty()) return;
  const int index = m_tabBar->FindTab(kind, Bounded(name));
  if (index < 0) return;
  ChatMessageRecord line;
  // The line is put together here and was not received: it names the contact as sender and the own
  // user as peer, and infoFlag marks it. The channel is the own one even for a contact of another
  // network, as the chat has been found already.
  line.channel = MSG_CHANNEL_OWN;
  line.sender = name;
  line.chatKind = CHAT_KIND_PRIVATE;
  line.peer = ReadUsername();
  line.messageKind = CHAT_MESSAGE_TEXT;
  line.text = name + PresenceSuffix(contact.m_shownPresence);
  line.infoFlag = 1;
  m_chats->DeliverMessage(index, line, true);
  m_tabBar->FlashTab(kind, Bounded(name));
}

LRESULT CContactsDlg::OnOpenGroupChat(WPARAM wParam, LPARAM lParam) {
  const auto* first = reinterpret_cast<const char16_t*>(wParam);
  const auto* second = reinterpret_cast<const char16_t*>(lParam);
  // Both parameters are pointers to text that must stay valid during the call. The first has to
  // equal the localized "Group Chat" label, otherwise the message is ignored.
  if (!first || !second || !m_tabBar || CString(first) != res::LoadStringResource(IDS_GROUP_CHAT)) return 0;
  const int current = m_tabBar->GetCurrent();
  if (current <= 0) return 0;
  const CString name = Bounded(CString(second));
  // The tab is changed in place, so its index still matches the chat's id; the chat then gets the
  // same kind and name, or later messages for the group would be delivered to a chat of the old
  // type.
  m_tabBar->SetCurrentTabInfo(CHAT_TAB_GROUP, name, CString(), res::LoadStringResource(IDS_GROUP_CHAT));
  m_chats->SetChatType(current, CHAT_TAB_GROUP, name);
  return 0;
}

// ---- Packets ----------------------------------------------------------------------------------------------

std::vector<CPacket> CContactsDlg::Take(HWND owner, short type, short id) {
  std::vector<CPacket> rows;
  CSession* session = GetSession();
  // Without a session or an owner window the result is empty, so callers can loop over it
  // untested.
  if (session && owner) session->Transport().TakePackets(owner, type, id, rows);
  return rows;
}

LRESULT CContactsDlg::OnPacketArrived(WPARAM wParam, LPARAM lParam) {
  const short type = static_cast<short>(wParam);
  // The id is the low word of lParam read as signed, so 0xFFFF becomes -1.
  const short id = static_cast<short>(LOWORD(lParam));
  switch (type) {
    case PKT_ERROR:
      OnError(id);
      break;
    case PKT_OK:
      OnOk(id);
      break;
    case PKT_GROUP:
      OnGroupReply(id);
      break;
    case PKT_PRESENCE:
      OnPresence(id);
      break;
    case PKT_MESSAGE:
      OnMessage(id);
      break;
    case PKT_GROUP_CHAT_OPENED:
      OnGroupChatOpened(id);
      break;
    default:
      break;
  }
  return 0;
}

void CContactsDlg::OnError(short id) {
  // The progress window is closed before the box opens, so the two do not cover each other.
  CloseProgress();
  std::vector<CPacket> rows = Take(m_hWnd, PKT_ERROR, id);
  if (rows.empty()) return;
  ShowMessageBox(this, res::LoadStringResource(IDS_ERROR), ErrorText(rows.front()), MESSAGE_BOX_ERROR, IDR_MENU_BACK);
}

void CContactsDlg::OnOk(short id) {
  CloseProgress();
  // The rows are taken and dropped, since the arrival of the OK is all that counts; left alone,
  // they would stay queued in the transport.
  Take(m_hWnd, PKT_OK, id);
}

void CContactsDlg::OnGroupReply(short id) {
  std::vector<CPacket> rows = Take(m_hWnd, PKT_GROUP, id);
  CloseProgress();
  CContactStore* store = Store();
  if (!store || rows.empty()) return;
  int selected = -1;
  for (const CPacket& row : rows) {
    // A header needs a name and a group id (the decoder refuses anything
    // else, which would become a contact or an item the tree cannot hold).
    const Decoded<GroupRecord> group = DecodeGroup(row);
    if (!group) {
      LogRefusal(PKT_GROUP, group.Refusal());
      continue;
    }
    store->ApplyGroup(group->ToHeader());
    // With several valid rows the last one's group is selected. A refused row leaves the value
    // alone, so it stays -1 when none was valid and the tree is not rebuilt.
    selected = group->groupId;
  }
  if (selected < 0) return;
  m_tree.RebuildContactTree(*store, MailCount());
  if (HTREEITEM group = m_tree.FindGroup(selected)) m_tree.SelectItem(group);
  m_tree.SetFocus();
}

void CContactsDlg::OnPresence(short id) {
  CloseProgress();
  CSession* session = GetSession();
  CContactStore* store = Store();
  if (!session || !store) return;
  // Presence, message and group chat rows are held under the session's main window, while the
  // error, OK and group replies are taken under this one; the wrong owner would find nothing.
  for (const CPacket& row : Take(session->MainWindow(), PKT_PRESENCE, id)) {
    const Decoded<PresenceRecord> presence = DecodePresence(row);
    if (!presence) {
      LogRefusal(PKT_PRESENCE, presence.Refusal());
      continue;
    }
    // The store is updated first, as both the chat line and the tree node are made from what it
    // holds. The node is refreshed even when no chat line is due.
    if (presence->ApplyTo(*store)) ShowPresenceChange(presence->contactId);
    RefreshOrQueue(presence->contactId);
  }
}

void CContactsDlg::OnMessage(short id) {
  CSession* session = GetSession();
  if (!session) return;
  std::vector<CPacket> rows = Take(session->MainWindow(), PKT_MESSAGE, id);
  const std::size_t n = rows.size();
  // Showing a row can run code that ends this screen, so the window is tested before each one.
  for (std::size_t i = 0; i < n && m_hWnd; ++i) ShowMessageRow(rows[i], i + 1 == n);
}

void CContactsDlg::ShowMessageRow(const CPacket& row, bool last) {
  const Decoded<ChatMessageRecord> message = DecodeMessage(row);
  if (message) {
    RouteIncomingMessage(*message, last);
  } else {
    LogRefusal(PKT_MESSAGE, message.Refusal());
  }
}

void CContactsDlg::ShowChatTraffic(const std::vector<CPacket>& rows) {
  // Each chat scrolls to its end once, after the last of its rows here;
  // a row whose chat gets a later one does not scroll.
  std::vector<bool> last(rows.size(), true);
  std::vector<TabKey> seen;
  // Walking backwards, the first row met for a chat is its last. With messages for chats A, B, A,
  // row 2 notes A, row 1 notes B, and row 0 finds A already seen, so last becomes false, true,
  // true. Refused rows are passed over and do not take the mark from a valid one.
  for (std::size_t i = rows.size(); i-- > 0;) {
    if (rows[i].GetType() != PKT_MESSAGE) continue;
    const Decoded<ChatMessageRecord> message = DecodeMessage(rows[i]);
    if (!message) continue;
    const TabKey key = TabForMessage(*message);
    const auto same = [&](const TabKey& k) { return k.kind == key.kind && k.name == key.name; };
    if (std::find_if(seen.begin(), seen.end(), same) != seen.end()) {
      last[i] = false;
    } else {
      seen.push_back(key);
    }
  }
  // The second pass runs forwards, so messages and group chat openings take effect in the order
  // they came; a message may need the tab that an earlier row converted.
  for (std::size_t i = 0; i < rows.size() && m_hWnd; ++i) {
    if (rows[i].GetType() == PKT_MESSAGE) {
      ShowMessageRow(rows[i], last[i]);
    } else if (rows[i].GetType() == PKT_GROUP_CHAT_OPENED) {
      ApplyGroupChatOpened(rows[i]);
    }
  }
}

void CContactsDlg::OnGroupChatOpened(short id) {
  CSession* session = GetSession();
  if (!session || !m_tabBar) return;
  // One take may bring the rows of several packets (each announced its
  // own, but the first take moves them all): every one is applied.
  for (const CPacket& row : Take(session->MainWindow(), PKT_GROUP_CHAT_OPENED, id)) {
    if (!m_hWnd) break;
    ApplyGroupChatOpened(row);
  }
}

void CContactsDlg::ApplyGroupChatOpened(const CPacket& row) {
  if (!m_tabBar) return;
  const Decoded<GroupChatOpenedRecord> opened = DecodeGroupChatOpened(row);
  if (!opened) return LogRefusal(PKT_GROUP_CHAT_OPENED, opened.Refusal());
  const CString groupChat = Bounded(opened->groupChatId);
  const CString peer = Bounded(opened->peer);
  if (groupChat.IsEmpty() || peer.IsEmpty()) return;
  // The group chat's name must stay unique among the tabs.
  for (int k = CHAT_TAB_NONE; k <= CHAT_TAB_ROOM; ++k) {
    if (m_tabBar->FindTab(static_cast<ChatTabType>(k), groupChat) >= 0) return;
  }
  const int index = m_tabBar->ConvertToGroupChat(peer, groupChat, CString(), res::LoadStringResource(IDS_GROUP_CHAT));
  // Index 0 is the contact list and a negative one means no tab for the peer, so neither has a
  // chat to change.
  if (index > 0) m_chats->SetChatType(index, CHAT_TAB_GROUP, groupChat);
}

// ---- Logout ----------------------------------------------------------------------------------------------------

void CContactsDlg::Logout() {
  if (m_loggingOut) return;
  m_loggingOut = true;
  // Started before the logout packet is sent, so the program quits after kLogoutQuitMs even if no
  // reply comes or there is no session.
  SetTimer(TIMER_LOGOUT_QUIT, kLogoutQuitMs);
  // A running thread holds a plain pointer to the old m_progress, so it must end before that
  // object is replaced.
  CloseProgress();
  m_progress = std::make_unique<CProgressDlg>(this);
  m_progress->SetModeless(1);
  m_progress->SetTitle(res::LoadStringResource(IDS_LOGOUT));
  m_progress->SetText(res::LoadStringResource(IDS_LOGGING_OUT));
  // The progress window lives on its own thread with its own loop, which
  // ends when CloseProgress tells the thread to quit.
  std::promise<DWORD> started;
  std::future<DWORD> threadId = started.get_future();
  CProgressDlg* progress = m_progress.get();
  const DWORD uiThread = ::GetCurrentThreadId();
  // Reset before the thread starts; done later, it could overwrite the thread's own true and leave
  // EndProgressThread waiting.
  m_progressDone = false;
  m_progressThread = std::thread([this, progress, uiThread, &started] {
    // The window is created on this thread because a window's messages go to the thread that made
    // it.
    progress->Create(IDD_PROGRESS, nullptr);
    // Published after Create, when the thread has a message queue. PostThreadMessage fails for a
    // thread without one, and the WM_QUIT that ends this loop would be lost.
    started.set_value(::GetCurrentThreadId());
    MSG msg;
    while (::GetMessage(&msg, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
    // Closed here because a window can be destroyed only by the thread that created it.
    CloseModelessProgress(progress);
    // Set once the window is gone and before the wake-up message, so the waiting thread finds it
    // true when it wakes.
    m_progressDone = true;
    ::PostThreadMessage(uiThread, WM_NULL, 0, 0);  // wakes the wait below
  });
  // Blocks until the progress window has been created, which also keeps the promise alive while
  // the thread uses it by reference.
  m_progressThreadId = threadId.get();
  // Sent last, when the progress window and its thread id are in place, since the reply's handler
  // calls CloseProgress.
  if (CSession* session = GetSession()) session->Transport().SendEmptyPacket(m_hWnd, PKT_LOGOUT);
}

void CContactsDlg::CloseProgress() {
  // Every packet handler that may end a wait calls this, so it has to cost nothing when no
  // progress thread runs.
  if (!m_progressThread.joinable()) return;
  if (m_progress && m_progress->m_hWnd) {
    ::Sleep(kCloseProgressWaitMs);
    ::SendMessage(m_progress->m_hWnd, WM_COMMAND, IDOK, 0);
  }
  EndProgressThread();
}

void CContactsDlg::EndProgressThread() {
  if (!m_progressThread.joinable()) return;
  ::PostThreadMessage(m_progressThreadId, WM_QUIT, 0, 0);
  // The thread may send this thread messages while its window goes, so
  // they are served while it ends.
  while (!m_progressDone) {
    // PeekMessage delivers messages sent from other threads and, with PM_NOREMOVE, leaves the
    // posted ones for the main loop. A plain join here would deadlock if the progress thread sent
    // this thread a message.
    MSG msg;
    ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    // Tested again because the thread may have finished during the peek. If it finishes after this
    // test, its WM_NULL is a new message and ends the wait.
    if (!m_progressDone) ::WaitMessage();
  }
  m_progressThread.join();
}

void CContactsDlg::OnLogoutTimer() {
  // One shot is enough, and CloseProgress below sleeps and serves messages, so the timer must not
  // fire again meanwhile.
  KillTimer(TIMER_LOGOUT_QUIT);
  CloseProgress();
  ::PostMessage(m_hWnd, WM_QUIT, 0, 0);
}

void CContactsDlg::OnDestroy() {
  KillTimer(TIMER_CONTACTS_POLL);
  KillTimer(TIMER_KEYS_ENABLE);
  KillTimer(TIMER_LOGOUT_QUIT);
  // Ends the thread without the delay that CloseProgress puts before closing the window.
  EndProgressThread();
  m_chats->DestroyAll();
  // After this the session no longer has this window to forward traffic to; the handle becomes
  // invalid once the destruction is complete.
  if (CSession* session = GetSession()) session->ClearContactsWindow(m_hWnd);
  // The messages dropped for want of a tab are reported once, at the end, by cause: the chat
  // limit, a name held by another kind of tab, or no conversation named.
  for (LossTally* tally : {&m_lostAtChatLimit, &m_lostNameTaken, &m_lostNoChat}) tally->Report();
  CStackedDialog::OnDestroy();
}
