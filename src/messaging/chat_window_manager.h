#pragma once

// CChatWindowManager: the chat views of the contact list screen. It creates
// one view per opened chat tab and finds a view by its id for everything the
// screen forwards (show, retype, append to the input, deliver a message,
// send a photo), lays all views out for the input panel's state, and closes
// and renumbers them.
//
// Ids follow the chat tab bar: tab 0 is the contact list and tab n >= 1 is
// shown by the view whose id is n, so closing a view renumbers the remaining
// ones 1, 2, ... in opening order, exactly as the tab bar renumbers its
// tabs. An id that no view has changes nothing.
//
// The seams the contact list screen calls: SetLayoutRects, OpenChat (right
// before CChatTabBar::AddTab, so the id is the tab's index), ActivateChat /
// HideAll on tab changes, DeliverMessage for every routed PKT_MESSAGE row,
// CloseChat with CChatTabBar::CloseCurrentTab, RelayoutAll on input-panel
// changes and rotation, SendPhotoFile / SendScrapbookPhoto for the chat
// menus' results, and DestroyAll when the screen goes.

#include <memory>
#include <vector>

#include "afx/afxwin.h"
#include "messaging/chat.h"
#include "net/packet.h"

class CChatWindowManager {
 public:
  CChatWindowManager() = default;
  ~CChatWindowManager();
  CChatWindowManager(const CChatWindowManager&) = delete;
  CChatWindowManager& operator=(const CChatWindowManager&) = delete;

  void SetLayoutRects(const RECT& withInputPanel, const RECT& withoutInputPanel);
  // A new visible view in rect with id = last id + 1 (also its control id).
  // False when the window could not be created.
  bool OpenChat(CWnd* parent, const RECT& rect, int tabType, const CString& name);
  void CloseChat(int id);
  void DestroyAll();
  void HideAll();
  // Shows the view (laying its lines out again first when it was hidden),
  // gives it the focus and hides every other view.
  void ActivateChat(int id);
  // The same without the focus, which stays where it is.
  void ShowChat(int id);
  void SetShowEmoticons(int flag);
  void SetChatType(int id, int tabType, const CString& name);
  void AppendToInput(int id, const CString& text);
  void DeliverMessage(int id, const ChatMessageRecord& record, MessageOrigin origin, ScrollAfter scroll);
  void RelayoutAll(BOOL inputPanelShown);
  // True when the view exists (whatever became of the photo).
  bool SendScrapbookPhoto(int id, const ChatMessageRecord& record);
  bool SendPhotoFile(int id, const ChatMessageRecord& record, const BYTE* bytes, int length);
  // "Send Photo" with the picture's device path: a file of kMaxPhotoFileBytes
  // or more shows the "Warning" box and nothing is sent; a file that cannot
  // be read shows the error box; otherwise its bytes go to SendPhotoFile
  // (record of message kind 2). True when the view exists.
  static constexpr long long kMaxPhotoFileBytes = kMaxPacketSize;
  bool SendPhotoFromFile(int id, ChatMessageRecord record, const CString& devicePath);

  CChat* FindChat(int id) const;
  int GetLastId() const { return m_lastId; }
  int GetCount() const { return static_cast<int>(m_views.size()); }

 private:
  // Shows the view and hides the others; the focus goes to it when asked.
  void Reveal(int id, bool focus);

  std::vector<std::unique_ptr<CChat>> m_views;
  int m_lastId = 0;
  RECT m_rectWithInputPanel{};
  RECT m_rectWithoutInputPanel{};
};
