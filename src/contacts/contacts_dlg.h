#pragma once

// CContactsDlg: the main screen while the user is signed in. A tab bar
// along the top switches between the contact list (tab 0, the tree) and
// one chat per further tab; tab index i and chat id i always denote the
// same conversation. The screen routes the gateway's chat messages,
// presence changes and group chat openings to its tabs, polls the main
// dialog's queues of contact requests and received files, and logs out.
//
// Tabs are keyed by kind and name. A new conversation gets its chat window
// and its tab in one step, only when no tab has that name yet (the bar
// refuses a name twice, whatever the kind), so a chat never exists without
// its tab and ids never drift from tab positions. A message that names no
// conversation, one whose name another kind of tab already holds, or one
// that would open a chat beyond kMaxChats, is dropped and logged. Chat
// traffic that came before the screen opened is shown when it opens.
//
// Logging out shows a progress window on a worker thread; the thread is
// joined before the screen goes.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "afx/cimage_list.h"
#include "contacts/chat_windows.h"
#include "contacts/contact_tree.h"
#include "contacts/contacts_launch.h"
#include "session/loss_tally.h"
#include "ui/chat_tab_bar.h"
#include "ui/stacked_dialog.h"

class CPacket;
class CProgressDlg;
class CContactStore;

class CContactsDlg : public CStackedDialog {
 public:
  static constexpr UINT_PTR TIMER_CONTACTS_POLL = 1491;
  static constexpr UINT kPollMs = 10000;
  static constexpr UINT_PTR TIMER_KEYS_ENABLE = 1496;
  static constexpr UINT kKeysEnableMs = 1000;
  static constexpr UINT_PTR TIMER_LOGOUT_QUIT = 1487;
  static constexpr UINT kLogoutQuitMs = 1000;
  static constexpr UINT kCloseProgressWaitMs = 1000;
  static constexpr UINT kTabBarId = 1006;
  static constexpr int kTabBarHeight = 22;
  static constexpr int kTreeLeft = 5;
  // Names from the gateway longer than this are cut before they key a tab.
  static constexpr int kMaxTabName = 259;
  // More open conversations than this are not opened: a flood of senders
  // cannot grow the bar without end. Messages that would open one more are
  // dropped and logged (by sender, bounded).
  static constexpr int kMaxChats = 64;

  // `chats` stays the caller's; null: the screen keeps its own chat views
  // (ChatManagerWindows).
  explicit CContactsDlg(CWnd* parent, IChatWindows* chats = nullptr);
  ~CContactsDlg() override;

  BOOL OnInitDialog() override;

  // ---- Operations other parts use ----
  void ShowCurrentView();
  void LayoutChats();
  void Logout();
  void CloseProgress();
  int OpenChatWithSelected();
  int OpenMail();
  int OpenChatRooms();
  // A message that can have no tab (no conversation named, a channel
  // without chats, a name another kind of tab holds, no room for a new
  // chat) is dropped, and logged.
  void RouteIncomingMessage(const ChatMessageRecord& message, bool last);
  void ShowPresenceChange(int contactId);
  void ApplyMenuResult(const ContactMenuResult& result);
  void ApplyChatMenuResult(const ContactMenuResult& result);
  // Sends a picture file (a device path) or a scrapbook item into the
  // current chat tab; a chat room's tab takes none.
  void SendPhotoToCurrentTab(const CString& item, bool fromScrapbook);

  // ---- State, for tests ----
  CContactTree& GetTree() { return m_tree; }
  CChatTabBar* GetTabBar() { return m_tabBar.get(); }
  IChatWindows& GetChats() { return *m_chats; }
  bool AreKeysEnabled() const { return m_keysEnabled; }
  bool IsPopupOpen() const { return !m_noPopupOpen; }
  const std::vector<int>& GetRefreshIds() const { return m_refreshIds; }
  CProgressDlg* GetProgress() const { return m_progress.get(); }
  bool IsLoggingOut() const { return m_loggingOut; }

  // Handlers, public for the message map's helpers.
  afx_msg LRESULT OnContactActivated(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPacketArrived(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMailCountChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTabChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTabFocused(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT IgnoreMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnOpenGroupChat(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnContactUpdated(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGroupAdded(WPARAM wParam, LPARAM lParam);
  afx_msg void OnMenu();
  afx_msg void OnChatMenu();
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnSettingChange(UINT flags, LPCTSTR section);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnDestroy();

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  // A tab's kind and name for a message, or kind 0 when it is dropped.
  struct TabKey {
    ChatTabType kind = CHAT_TAB_NONE;
    CString name;
  };
  static TabKey TabForMessage(const ChatMessageRecord& message);

  void CreateTabBar();
  void CreateContactTree();
  void CreateSoftKeys();
  void RecreateSoftKeys();
  void StartPoll();
  void StopPoll();
  void Poll();
  bool ShowContactRequests();
  bool ShowFileReceives();
  // A tab and its chat, made together; the tab's index, or -1 when the
  // name is taken or the chat could not be made.
  int OpenTab(ChatTabType kind, const CString& name, const CString& title, const CString& label);
  // kMaxChats chats are open.
  bool ChatsFull() const;
  // The tree below the tab bar, down to the input panel while it is up.
  void PlaceTree(BOOL repaint);
  // The chats' rectangle for the input panel as it is now.
  const RECT& ChatRectForPanel() const;
  void RefreshOrQueue(int contactId);
  void ApplyRefreshes();
  void OnLogoutTimer();
  // Ends the progress window's thread and joins it.
  void EndProgressThread();
  void OnError(short id);
  void OnOk(short id);
  void OnGroupReply(short id);
  void OnPresence(short id);
  void OnMessage(short id);
  void OnGroupChatOpened(short id);
  void ShowMessageRow(const CPacket& row, bool last);
  void ApplyGroupChatOpened(const CPacket& row);
  // Chat traffic kept for the screen before it opened (messages and group
  // chat openings, oldest first), shown as if it came now.
  void ShowChatTraffic(const std::vector<CPacket>& rows);
  std::vector<CPacket> Take(HWND owner, short type, short id);
  CContactStore* Store();
  int MailCount() const;

  std::unique_ptr<CChatTabBar> m_tabBar;
  CContactTree m_tree;
  CImageList m_imageList;
  std::unique_ptr<CProgressDlg> m_progress;
  std::thread m_progressThread;
  DWORD m_progressThreadId = 0;
  std::atomic<bool> m_progressDone{true};
  bool m_keysEnabled = false;
  // False while a menu or a box of this screen is open: presence changes
  // are then queued and the tree redrawn once the screen is back in front.
  bool m_noPopupOpen = true;
  bool m_refreshPending = false;
  int m_orientation = 0;
  std::vector<int> m_refreshIds;
  HWND m_softKeyBar = nullptr;
  std::unique_ptr<IChatWindows> m_ownChats;
  IChatWindows* m_chats = nullptr;
  RECT m_chatRectSipUp{};
  RECT m_chatRectSipDown{};
  bool m_loggingOut = false;
  // Incoming messages that found no tab and could get none.
  LossTally m_lostAtChatLimit{"chat message dropped: no room for another chat"};
  LossTally m_lostNameTaken{"chat message dropped: another kind of chat has its name"};
  LossTally m_lostNoChat{"chat message dropped: no chat for its channel or kind"};
};
