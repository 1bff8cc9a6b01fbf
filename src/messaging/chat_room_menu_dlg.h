#pragma once

// CChatRoomMenuDlg: the list of public chat rooms and the "Menu" of every
// kind of chat tab, one list menu in eight modes (ChatMenuMode):
//  - the rooms list: the first screen (its rooms, "More Rooms", "Search",
//    "Create Room"), pages of rooms with "Next" and "Previous", a search
//    by name and room creation; choosing a room joins it;
//  - a private chat's menu (own network and each IM gateway), a group
//    chat's and a chat room's, each with the server's entries of its kind.
//
// It runs the requests those menus need itself (profile page, scrapbook,
// participants, invite, kick, block, leave, join), each with its progress
// window and the reply of that very request; actions that concern the chat
// view go back to the opener through the result record ("Close Chat",
// "Leave Room", "Insert Emoticon", "Insert Username", "Private Chat",
// "Add to Contact List", "Send Photo", "From Scrapbook"). A group chat
// opened or joined is announced to the parent with WM_OPEN_GROUP_CHAT.
//
// IDOK: an action was chosen or a request succeeded. IDCANCEL: Back at the
// first level, a cancelled wait, or a lost session (the open-dialog stack
// closes the menu and its progress window together).

#include <vector>

#include "afx/cstring.h"
#include "messaging/room_replies.h"
#include "ui/list_menu_dlg.h"

class CTransport;

enum ChatMenuMode : int {
  CHAT_MENU_ROOMS = 0,
  CHAT_MENU_PRIVATE = 1,  // own network; 2 MSN, 3 AIM, 4 Yahoo!, 5 Google Talk as the tab kinds
  CHAT_MENU_MSN = 2,
  CHAT_MENU_AIM = 3,
  CHAT_MENU_YAHOO = 4,
  CHAT_MENU_GTALK = 5,
  CHAT_MENU_GROUP = 6,
  CHAT_MENU_ROOM = 7,
};

class CChatRoomMenuDlg : public CListMenuDlg {
 public:
  static constexpr UINT_PTR kReplyTimer = 100;
  static constexpr UINT kReplyTimeoutMs = 60000;
  // Server menu categories.
  static constexpr int kRoomsCategory = 6;
  static constexpr int kGroupChatCategory = 8;
  static constexpr int kRoomCategory = 9;

  explicit CChatRoomMenuDlg(CWnd* parent);
  ~CChatRoomMenuDlg() override;

  // Before DoModal.
  void SetMode(int mode) { m_mode = mode; }
  // The peer's user name, the group chat id or the room's name.
  void SetChatName(const CString& name) { m_name = name; }

  void OnOK() override;
  void OnCancel() override;

  // ---- For tests ----
  int GetMode() const { return m_mode; }
  // Modes 1-7: 0 at the first level, 1 in a sub-list. Mode 0: the page shown.
  int GetLevel() const { return m_mode == CHAT_MENU_ROOMS ? m_page : m_level; }
  int GetPages() const { return m_pages; }
  const CString& GetChosenAction() const { return m_action; }
  const CString& GetSearchText() const { return m_search; }
  const CString& GetTitle() const { return m_shownTitle; }

 protected:
  void BuildItems() override;
  void RunSelectedItem() override;
  void OnBack() override;

  // ---- The wait ----
  bool IsReplyType(short type) const override;
  // The rows of a rooms page come before the page count that ends the wait.
  bool EndsWait(short type) const override;
  void PartReplyArrived(short type, std::vector<CPacket>& replies) override;
  void ReplyArrived(short type, std::vector<CPacket>& replies) override;
  void ProgressCancelled() override;
  void ReplyTimedOut() override;

 private:
  // ---- Lists ----
  void Add(const CString& text);
  void AddSeparatorItem();
  void StartNewList(const CString& title);
  void ShowList();
  void BuildFirstLevel();
  void BuildChatMenu();
  void BuildGroupChatMenu();
  void BuildRoomMenu();
  void BuildRoomsPage();
  void BuildSendPhotoMenu();
  void ShowParticipants(const CString& field);
  void ShowInviteList();

  // ---- Running items ----
  void OnRoomsMenuSelect(const CString& text);
  void OnChatMenuSelect(const CString& text);
  void OnGroupChatMenuSelect(const CString& text);
  void OnRoomMenuSelect(const CString& text);
  void EnterPrivateChatName();
  void AddToContactList(const CString& user);
  void ConfirmBlockUser(const CString& user);
  void SendPhotoFrom(const CString& choice);

  // ---- Requests ----
  void RequestFirstRooms();
  void RequestRoomsPage(int page);
  void JoinRoom(const CString& room);
  void ViewUserProfile(const CString& user);
  void RequestRoomParticipants(const CString& room, const CString& title);
  void RequestGroupChatParticipants(const CString& id);
  void InviteUser(const CString& peer, const CString& invitee, const CString& groupChatId);
  void OnRoomPages(const CPacket& reply);
  void OnOkReply(const CPacket& reply);
  // A wait that ended without its answer (time-out, unreadable reply).
  void FailRequest();
  bool AtFirstLevel() const;
  void EndWithAction(const CString& action);

  int m_mode = CHAT_MENU_ROOMS;
  CString m_name;
  CString m_shownTitle;
  CString m_action;
  CString m_search;
  int m_level = 0;
  int m_page = 0;
  int m_pages = 0;
  std::vector<RoomRow> m_received;
  std::vector<RoomRow> m_firstScreen;
  // The participants shown in a sub-list (the typed private chat name is
  // checked against them).
  std::vector<CString> m_participants;
  // OnOK or OnCancel ran: nothing more is done once a nested screen returns.
  bool m_ended = false;
};
