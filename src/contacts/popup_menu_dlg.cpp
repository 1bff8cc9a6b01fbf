/*
 * Runs a list popup in one of four modes: presence, settings, compose, or a list the opener has
 * filled. The mode decides which items BuildItems adds and what RunSelectedItem does with the
 * chosen one. Settings has a second level, the blocked users, which replaces the items and soft
 * keys in the same window; m_subListLevel tells the levels apart and Back rebuilds the settings.
 * Block list and unblock requests are answered in ReplyArrived, while a presence change ends the
 * menu without waiting.
 */
#include "contacts/popup_menu_dlg.h"

#include "net/chat_decoders.h"
#include "net/packet.h"
#include "net/packet_types.h"
#include "net/session_decoders.h"
#include "net/transport.h"
#include "pages/page_screens.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "shell/menu_bar.h"
#include "store/contact_store.h"
#include "store/network_codes.h"
#include "store/settings_store.h"
#include "ui/app_messages.h"
#include "ui/form_layout.h"
#include "ui/message_box.h"
#include "ui/progress_dlg.h"

namespace {

// Soft-key bar flags when a bar replaces another (SHCMBF_HMENU).
constexpr DWORD kReplacedBarFlags = 16;
// The first bar of a menu (SHCMBF_HMENU | SHCMBF_HIDESIPBUTTON).
constexpr DWORD kFirstBarFlags = 20;

// The text is both what the menu shows and the key by which PresenceCodeFor finds the code.
struct PresenceItem {
  const char16_t* text;
  int icon;
  int code;
};

// In menu order; the codes are not in that order.
constexpr PresenceItem kPresenceItems[] = {
    {u"Online", MENU_ICON_ONLINE, PRESENCE_ONLINE},
    {u"Away", MENU_ICON_AWAY, PRESENCE_AWAY},
    {u"Busy", MENU_ICON_BUSY, PRESENCE_BUSY},
    {u"Appear Offline", MENU_ICON_OFFLINE, PRESENCE_OFFLINE},
};

CString OnOff(int value) { return value ? u"ON" : u"OFF"; }

int ReadOnOffPassword() { return ReadPasswordSetting(); }

}  // namespace

// The two soft-key menus have separate Back ids, and both lead to the same handler.
BEGIN_MESSAGE_MAP(CPopupMenuDlg, CListMenuDlg)
ON_COMMAND(ID_BACKUNBLOCK_BACK, &CPopupMenuDlg::OnBackOtherCommand)
ON_COMMAND(ID_BACKUNBLOCK_UNBLOCK, &CPopupMenuDlg::OnUnblockCommand)
ON_COMMAND(ID_BACKFINISH_BACK, &CPopupMenuDlg::OnBackOtherCommand)
ON_COMMAND(ID_BACKFINISH_FINISH, &CPopupMenuDlg::OnFinishCommand)
END_MESSAGE_MAP()

CPopupMenuDlg::CPopupMenuDlg(CWnd* parent)
    : CListMenuDlg(parent, IDD_POPUP_MENU), m_softKeyMenuId(IDR_MENU_BACK_SELECT) {
  // A server item (the gateway's own settings entries) opens its page in
  // the page viewer over the menu.
  SetPageOpener([](CWnd* owner, const CString& address) { OpenPageViewer(owner, address); });
}

CPopupMenuDlg::~CPopupMenuDlg() = default;

// 0 stands for an unknown text and makes OnPresenceSelect do nothing, so no code in the table may
// be 0.
int CPopupMenuDlg::PresenceCodeFor(const CString& text) {
  for (const PresenceItem& item : kPresenceItems) {
    if (text == item.text) return item.code;
  }
  return 0;
}

// Each name must be closed by a ";". For "aa;bbb;" the first cut ends at 2 and gives "aa", the
// next starts at 3, ends at 6 and gives "bbb", and start 7 equals the length and stops the loop.
// Text after the last ";" is not taken.
std::vector<CString> CPopupMenuDlg::CutBlockList(const CString& list) {
  std::vector<CString> names;
  int start = 0;
  while (start < list.GetLength()) {
    const int end = list.Find(u';', start);
    // A ";" right at the start (position 0 of the whole text) or none at
    // all ends the cutting; two in a row inside the text give an empty name.
    if (end <= 0) break;
    names.push_back(list.Mid(start, end - start));
    start = end + 1;
  }
  return names;
}

// Call it before DoModal and use POPUP_MODE_LIST, which shows the opener's items. The returned
// count lets the caller avoid opening an empty popup.
int CPopupMenuDlg::AddGroupItems(CContactStore& store) {
  int added = 0;
  const int count = store.GetCount();
  for (int i = 0; i < count; ++i) {
    CContact record;
    // Unreadable records, empty names and negative ids are left out; id 0 is accepted.
    if (!store.GetAt(i, &record) || record.m_groupName.IsEmpty() || record.m_groupId < 0) continue;
    CString id;
    // The id travels as the item's argument, and MoveToGroup turns it back into a number.
    id.Format(u"%d", record.m_groupId);
    AddItem(record.m_groupName, id, MENU_ICON_NONE, 1, 0);
    ++added;
  }
  return added;
}

BOOL CPopupMenuDlg::OnInitDialog() {
  const BOOL result = CListMenuDlg::OnInitDialog();
  // Only a soft-key menu other than the constructor's default gets its bar made here, after the
  // base class has set up the dialog.
  if (m_softKeyMenuId != IDR_MENU_BACK_SELECT) {
    MakeSoftKeyBar(m_softKeyMenuId, kFirstBarFlags);
  }
  return result;
}

void CPopupMenuDlg::BuildItems() {
  switch (m_mode) {
    case POPUP_MODE_PRESENCE:
      BuildPresenceItems();
      break;
    case POPUP_MODE_SETTINGS:
      BuildSettingsItems();
      break;
    case POPUP_MODE_COMPOSE:
      // These two texts are handed back to the opener as the result, so it has to compare against
      // the same words.
      Menu().AddMenuItem(u"Send", CString(), MENU_ICON_NONE, 1, 1);
      Menu().AddMenuItem(u"Insert Emoticon", CString(), MENU_ICON_NONE, 1, 1);
      break;
    case POPUP_MODE_LIST:
      CListMenuDlg::BuildItems();  // the opener's items
      break;
  }
}

void CPopupMenuDlg::BuildPresenceItems() {
  for (const PresenceItem& item : kPresenceItems) Menu().AddMenuItem(item.text, CString(), item.icon, 1, 1);
}

// The ON and OFF values are read at the moment of building, so returning from the blocked users
// shows the current settings.
void CPopupMenuDlg::BuildSettingsItems() {
  ListMenu& menu = Menu();
  menu.AddMenuItem(u"Save Password", OnOff(ReadPasswordSetting()), MENU_ICON_NONE, 1, 1);
  menu.AddMenuItem(u"Sound", OnOff(ReadSoundSetting()), MENU_ICON_NONE, 1, 1);
  menu.AddMenuItem(u"Blocked Users", CString(), MENU_ICON_NONE, 1, 1);
  // For display only, since it cannot be selected. Any type other than TRANSPORT_TCP is shown as
  // HTTP.
  menu.AddMenuItem(u"Current Connection", ReadConnectType() == TRANSPORT_TCP ? u"TCP" : u"HTTP", MENU_ICON_NONE, 0, 1);
  menu.AddMenuItem(u"Emoticons", OnOff(ReadEmoticonsSetting()), MENU_ICON_NONE, 1, 1);
  menu.AddMenuItem(u"Clear Cache", CString(), MENU_ICON_NONE, 1, 1);
  menu.AddMenuItem(u"Camera Settings", CString(), MENU_ICON_NONE, 0, 1);
  menu.AddMenuItem(u"Camera Retest", CString(), MENU_ICON_NONE, 0, 1);
  menu.AddMenuItem(u"About zintu", CString(), MENU_ICON_NONE, 1, 1);
  menu.AddServerItems(kSettingsServerCategory);
}

void CPopupMenuDlg::RunSelectedItem() {
  switch (m_mode) {
    case POPUP_MODE_PRESENCE:
      OnPresenceSelect();
      return;
    case POPUP_MODE_SETTINGS:
      OnSettingsSelect();
      return;
    case POPUP_MODE_LIST:
    case POPUP_MODE_COMPOSE: {
      // The chosen item goes back to the opener; with none chosen (an empty
      // list) the record stays as it was and the menu still ends.
      const int s = Menu().GetSelection();
      if (s >= 0 && s < Menu().GetCount()) {
        // An item that cannot be selected keeps the menu open and returns nothing.
        if (!Menu().IsItemSelectable(s)) return;
        EndWithResult(Menu().GetItemText(s), Menu().GetItemArgument(s));
        return;
      }
      OnOK();
      return;
    }
  }
}

// ---- Requests ------------------------------------------------------------------------------------

void CPopupMenuDlg::OnPresenceSelect() {
  const int code = PresenceCodeFor(Menu().GetItemText(Menu().GetSelection()));
  if (code == 0) return;
  // The result is not looked at, so the menu ends after a failed send too.
  SendRequest(u"Presence", u"Change Presence",
              [&](CTransport& transport) { return transport.SendSetPresence(m_hWnd, code); });
  if (!m_hWnd) return;
  // The reply is not awaited: it finds no window and ages out of the queue.
  OnOK();
}

void CPopupMenuDlg::OnSettingsSelect() {
  const int s = Menu().GetSelection();
  if (!Menu().IsItemSelectable(s)) return;
  if (Menu().IsServerItem(s)) {
    OpenItemUrl(Menu().GetItemArgument(s));
    return;
  }
  // On the second level the rows are user names and must not reach the comparisons below: a user
  // called "Sound" would otherwise switch the sound setting.
  if (m_subListLevel > 0) {
    if (m_openedItem == u"Blocked Users") Unblock();
    return;
  }
  const CString text = Menu().GetItemText(s);
  // Remembered so that later commands and replies can tell what the second level shows.
  m_openedItem = text;
  if (text == u"Save Password") {
    ToggleSetting(s, &ReadOnOffPassword, &WritePasswordSetting);
    // The password of this session is kept only while saving is on.
    CSession* session = GetSession();
    // The setting is read again after the toggle. When it is now off, or there is no session, an
    // empty text replaces the stored password. The cast gives both branches the same pointer type.
    WritePassword(ReadPasswordSetting() && session ? static_cast<LPCTSTR>(session->UserPassword()) : u"");
  } else if (text == u"Sound") {
    ToggleSetting(s, &ReadSoundSetting, &WriteSoundSetting);
  } else if (text == u"Emoticons") {
    ToggleSetting(s, &ReadEmoticonsSetting, &WriteEmoticonsSetting);
  } else if (text == u"Clear Cache") {
    WriteCacheSettings(0);
    // The flags held by the session are reset along with the stored setting; without a session
    // only the stored setting changes.
    if (CSession* session = GetSession()) session->Emoticons().ClearCachedFlags();
    ShowInfoBox(this, IDR_MENU_BACK, u"Zintu", u"System Cache is clear!");
  } else if (text == u"Blocked Users") {
    RequestBlockedUsers();
  } else if (text == u"About zintu") {
    ShowAboutBox(this);
  }
}

// Any nonzero value counts as on, so a stored 1 becomes 0 and shows OFF. The value is read back
// after writing, so the row shows what is really stored even if the write failed.
void CPopupMenuDlg::ToggleSetting(int index, int (*read)(), LONG (*write)(int)) {
  write(read() ? 0 : 1);
  Menu().SetItemArgument(index, OnOff(read()));
  Invalidate(FALSE);
}

void CPopupMenuDlg::RequestBlockedUsers() {
  // The settings stay on screen, and m_subListLevel stays 0, until the list arrives.
  SendRequest(res::LoadStringResource(IDS_BLOCKED_USERS), res::LoadStringResource(IDS_RETRIEVING_INFO),
              [&](CTransport& transport) { return transport.SendGetBlockList(m_hWnd); });
}

void CPopupMenuDlg::Unblock() {
  const int s = Menu().GetSelection();
  // The block list can be cut into no names at all, which leaves no valid row to unblock.
  if (s < 0 || s >= Menu().GetCount()) return;
  const CString name = Menu().GetItemText(s);
  SendRequest(u"UnBlocked Users", CString(u"Unblocking ") + name,
              [&](CTransport& transport) { return transport.SendBlockUser(m_hWnd, name, BLOCK_USER_UNBLOCK); });
}

void CPopupMenuDlg::OnUnblockCommand() {
  // The soft key is ignored while the menu is busy.
  if (Menu().IsBusy()) return;
  if (m_subListLevel > 0 && m_openedItem == u"Blocked Users") Unblock();
}

void CPopupMenuDlg::OnFinishCommand() { OnSelectCommand(); }

void CPopupMenuDlg::OnBackOtherCommand() { OnBack(); }

void CPopupMenuDlg::ReplyArrived(short, std::vector<CPacket>& replies) {
  const CPacket& reply = replies.front();
  switch (reply.GetType()) {
    case PKT_ERROR:
      // The menu stays on the level it was on, so the user can try again.
      ShowMessageBox(this, res::LoadStringResource(IDS_ERROR), ErrorText(reply), MESSAGE_BOX_ERROR, IDR_MENU_BACK);
      break;
    case PKT_OK:
      // The answer to an unblock ends the menu.
      if (m_mode == POPUP_MODE_SETTINGS && m_subListLevel > 0 && m_openedItem == u"Blocked Users") OnOK();
      break;
    case PKT_BLOCK_LIST: {
      const Decoded<CString> names = DecodeNameList(reply);
      // A reply that cannot be decoded is treated like an empty list.
      const CString list = names ? *names : CString();
      if (list.IsEmpty()) {
        ShowMessageBox(this, res::LoadStringResource(IDS_ERROR), u"Your block list is empty.", MESSAGE_BOX_ERROR,
                       IDR_MENU_BACK);
      } else {
        ShowBlockList(CutBlockList(list));
      }
      break;
    }
    default:
      break;
  }
}

// The names take the place of the settings in the same window. The old items must go before the
// new ones are added, and positions, selection and scroll arrows are set once the list is
// complete.
void CPopupMenuDlg::ShowBlockList(const std::vector<CString>& names) {
  ++m_subListLevel;
  ListMenu& menu = Menu();
  menu.ClearItems();
  menu.StartList();
  for (const CString& name : names) menu.AddMenuItem(name, CString(), MENU_ICON_NONE, 1, 1);
  menu.PositionItems(StackFrom::Top);
  menu.SetSelection(0);
  menu.UpdateScrollArrows();
  ReplaceSoftKeys(IDR_MENU_BACK_UNBLOCK);
  Invalidate(FALSE);
}

void CPopupMenuDlg::ShowSettingsAgain() {
  // Back to 0, so that the next selection is read as a setting again and not as a user to unblock.
  m_subListLevel = 0;
  ListMenu& menu = Menu();
  menu.ClearItems();
  menu.StartList();
  BuildSettingsItems();
  menu.SetSelection(0);
  menu.UpdateScrollArrows();
  // The bar goes back to the one this popup was opened with, which need not be the default.
  ReplaceSoftKeys(m_softKeyMenuId);
  Invalidate(FALSE);
}

void CPopupMenuDlg::ReplaceSoftKeys(UINT menuId) { MakeSoftKeyBar(menuId, kReplacedBarFlags); }

void CPopupMenuDlg::OnBack() {
  // Back does nothing while the menu is busy. Otherwise it goes up one level at a time: from the
  // blocked users to the settings, and only from there out of the popup.
  if (Menu().IsBusy()) return;
  if (m_subListLevel > 0) {
    ShowSettingsAgain();
    return;
  }
  OnCancel();
}
