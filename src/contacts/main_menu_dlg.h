#pragma once

// CMainMenuDlg: the menu the contact list's Menu soft key opens. It has a
// variant for the Chat Rooms item, the Mail item, a group and a contact
// (the caret item of the contact tree decides), each with the node's own
// actions, the general actions and the entries the gateway defined for that
// kind of item.
//
// An action either opens another screen and ends the menu when that screen
// reports success, or sends a request with the menu's progress window up
// and ends the menu when its reply arrives. Actions that change the contact
// list write their name and value into the opener's record; the contact
// list screen applies them (ContactMenuResultApplier).
//
// The node the menu acts on is taken when the menu opens and kept: the
// result names its id, so the screen never applies it to another node.

#include <vector>

#include "afx/cstring.h"
#include "store/contact.h"
#include "store/settings_store.h"
#include "ui/list_menu_dlg.h"

class CContactTree;
class CPacket;
class CTransport;

enum MainMenuMode : int {
  MAIN_MENU_ROOMS = 0,
  MAIN_MENU_MAIL = 1,
  MAIN_MENU_GROUP = 2,
  MAIN_MENU_ONLINE_CONTACT = 3,
  MAIN_MENU_OFFLINE_CONTACT = 4,
};

// The variant for a caret item's image.
MainMenuMode MainMenuModeFor(int image);

class CMainMenuDlg : public CListMenuDlg {
 public:
  // Server entry categories of the variants.
  static constexpr int kContactCategory = 1;
  static constexpr int kGroupCategory = 2;
  static constexpr int kRoomsCategory = 4;
  static constexpr int kMailCategory = 5;
  // The start command that opens the chat-room list at once.
  static constexpr const char16_t* kOpenChatRooms = u"Open Chat Rooms";
  // The edition that places calls over Wi-Fi.
  static constexpr const char16_t* kVoipEdition = kVoipEditionMarker;
  // Posted to itself so a start command runs once the menu is up.
  static constexpr UINT kRunStartCommand = WM_APP + 0x124;

  explicit CMainMenuDlg(CWnd* parent);
  ~CMainMenuDlg() override;

  // Before DoModal. The tree is not read by the Chat Rooms variant.
  void SetTree(CContactTree* tree) { m_tree = tree; }
  void SetMode(MainMenuMode mode) { m_mode = mode; }
  void SetStartCommand(const CString& command) { m_startCommand = command; }

  BOOL OnInitDialog() override;

  // ---- State, for the opener and tests ----
  MainMenuMode GetMode() const { return m_mode; }
  // The item data of the node the menu acts on (-1 for none).
  int GetNodeData() const { return m_nodeData; }

  afx_msg LRESULT OnRunStartCommand(WPARAM wParam, LPARAM lParam);

 protected:
  void BuildItems() override;
  void RunSelectedItem() override;
  void ReplyArrived(short type, std::vector<CPacket>& replies) override;

  DECLARE_MESSAGE_MAP()

 private:
  // ---- The variants ----
  void BuildRoomsNodeMenu();
  void BuildMailNodeMenu();
  void BuildGroupMenu();
  void BuildContactMenu();
  void AddItem(const CString& text, bool selectable = true);
  void AddSeparatorItem();
  bool IsContactMode() const { return m_mode == MAIN_MENU_ONLINE_CONTACT || m_mode == MAIN_MENU_OFFLINE_CONTACT; }
  // The contact has an own-network user name, or no record was found.
  bool IsOwnNetworkNamed() const { return !m_contactFound || !m_contact.m_userName.IsEmpty(); }

  // ---- Actions ----
  void RunCommand(const CString& text);
  void OpenChatRooms();
  void OpenMail();
  void ToggleGroup();
  void MakeCall();
  void OpenCallBack();
  void OpenSendSms();
  void InviteFriend();
  void OpenOtherIM();
  void SetPresence();
  void OpenSettings();
  void AddContact();
  void ViewDetails();
  // kind is one of the PAGE_KIND_* of the page address request.
  void RequestPage(int kind, const CString& title);
  void SendMail();
  void AddGroup();
  void RenameGroup();
  void MoveToGroup();
  void ConfirmDeleteContact();
  void ConfirmDeleteGroup();
  void DeleteContact();
  void DeleteGroup();
  bool CheckAccountActivated();
  // The number prefilled in calls and SMS: the contact's mobile number.
  CString PresetNumber() const;
  // Runs the page viewer with the menu hidden, then ends the menu.
  void ShowPageAndEnd(const CString& address);

  // ---- Requests ----
  // Sends for `action` with the progress window up. True when sent.
  template <class SendFn>
  bool Request(const CString& action, const CString& title, const CString& text, SendFn send) {
    m_action = action;
    return SendRequest(title, text, send);
  }
  void OnReply(const CPacket& reply);
  void OnGroupReply(const CPacket& reply);

  CContactTree* m_tree = nullptr;
  MainMenuMode m_mode = MAIN_MENU_ROOMS;
  CString m_startCommand;
  int m_moveGroupId = 0;
  CString m_newGroupName;
  // The node the menu acts on, as it was when the menu opened.
  int m_nodeData = -1;
  int m_nodeImage = -1;
  int m_nodeChildren = 0;
  CString m_nodeText;
  CContact m_contact;
  bool m_contactFound = false;
  // The action of the request waited for.
  CString m_action;
};
