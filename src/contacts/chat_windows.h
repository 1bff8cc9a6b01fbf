#pragma once

// IChatWindows: what the contact list screen needs from the chat windows
// of its tabs. Chat ids count from 1 and always equal the tab index of the
// same conversation: the screen opens a chat only in the step that adds
// its tab, and closes it in the step that closes the tab. An id that no
// chat has changes nothing.

#include "afx/cstring.h"
#include "core/win_types.h"
#include "messaging/chat_message.h"

class CWnd;

class IChatWindows {
 public:
  virtual ~IChatWindows() = default;

  // Rectangles for the input panel shown and hidden.
  virtual void SetLayoutRects(const RECT& inputPanelShown, const RECT& inputPanelHidden) = 0;
  // A new chat window for a tab kind and name; returns its id, or 0 when
  // the window could not be made.
  virtual int OpenChat(CWnd* parent, const RECT& rect, int tabKind, const CString& name) = 0;
  // Closes a chat; the later chats' ids go down by one.
  virtual void CloseChat(int id) = 0;
  virtual void DestroyAll() = 0;
  virtual void HideAll() = 0;
  // Shows that chat, hides the others and focuses it.
  virtual void ActivateChat(int id) = 0;
  // Shows that chat and hides the others; the focus stays where it is.
  virtual void ShowChat(int id) = 0;
  virtual void SetChatType(int id, int tabKind, const CString& name) = 0;
  // Shows a received message (scrolled to the end when asked).
  virtual void DeliverMessage(int id, const ChatMessageRecord& message, bool scrollToEnd) = 0;
  virtual void RelayoutAll(bool inputPanelShown) = 0;
  virtual void SetShowEmoticons(int show) = 0;
  // What the chat menu's results hand to a chat: text for its input (an
  // emoticon code, a user name), a picture file by its device path, a
  // scrapbook item. The record carries the conversation's addressing.
  virtual void AppendToInput(int id, const CString& text) = 0;
  virtual void SendPhotoFromFile(int id, const ChatMessageRecord& record, const CString& devicePath) = 0;
  virtual void SendScrapbookPhoto(int id, const ChatMessageRecord& record) = 0;
  // How many chats are open.
  virtual int GetCount() const = 0;
};
