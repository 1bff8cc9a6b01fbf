#pragma once

// IChatWindows: what the contact list screen needs from the chat windows
// of its tabs. Chat ids count from 1 and always equal the tab index of the
// same conversation: the screen opens a chat only in the step that adds
// its tab, and closes it in the step that closes the tab.

#include "afx/cstring.h"
#include "core/win_types.h"

class CWnd;

// One chat message as the screen routes it (fields of PKT_MESSAGE in
// brackets).
struct RoutedChatMessage {
  int channel = 0;       // [1] 1 own network, 4 MSN, 5 AIM, 6 Yahoo!, 8 Google Talk
  CString sender;        // [2]
  int chatKind = 0;      // [3] 1 private, 2 group chat, 3 chat room
  CString peer;          // [4] the other user, the group chat id or the room
  int groupId = 0;       // [5]
  int messageKind = 0;   // [6] 1 text, 2 photo, 5 scrapbook
  CString text;          // [8]
  int infoFlag = 0;      // [9]
  CString emoticonKeys;  // [11]
};

class IChatWindows {
 public:
  virtual ~IChatWindows() = default;

  // Rectangles for the input panel shown and hidden.
  virtual void SetLayoutRects(const RECT& inputPanelShown, const RECT& inputPanelHidden) = 0;
  // A new chat window for a tab kind and name; returns its id.
  virtual int OpenChat(CWnd* parent, const RECT& rect, int tabKind, const CString& name) = 0;
  // Closes a chat; the later chats' ids go down by one.
  virtual void CloseChat(int id) = 0;
  virtual void DestroyAll() = 0;
  virtual void HideAll() = 0;
  // Shows that chat, hides the others and focuses it.
  virtual void ActivateChat(int id) = 0;
  virtual void SetChatType(int id, int tabKind, const CString& name) = 0;
  // Shows a received message (scrolled to the end when asked).
  virtual void DeliverMessage(int id, const RoutedChatMessage& message, bool scrollToEnd) = 0;
  virtual void RelayoutAll(bool inputPanelShown) = 0;
  virtual void SetShowEmoticons(int show) = 0;
  // How many chats are open.
  virtual int GetCount() const = 0;
};
