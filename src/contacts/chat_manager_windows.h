#pragma once

// ChatManagerWindows: the contact list screen's chat windows, the real chat
// views of CChatWindowManager behind the screen's IChatWindows: typed input,
// sending, emoticons and photos.

#include "contacts/chat_windows.h"
#include "messaging/chat_window_manager.h"

class ChatManagerWindows : public IChatWindows {
 public:
  void SetLayoutRects(const RECT& inputPanelShown, const RECT& inputPanelHidden) override;
  int OpenChat(CWnd* parent, const RECT& rect, int tabKind, const CString& name) override;
  void CloseChat(int id) override { m_manager.CloseChat(id); }
  void DestroyAll() override { m_manager.DestroyAll(); }
  void HideAll() override { m_manager.HideAll(); }
  void ActivateChat(int id) override { m_manager.ActivateChat(id); }
  void ShowChat(int id) override { m_manager.ShowChat(id); }
  void SetChatType(int id, int tabKind, const CString& name) override { m_manager.SetChatType(id, tabKind, name); }
  void DeliverMessage(int id, const ChatMessageRecord& message, bool scrollToEnd) override;
  void RelayoutAll(bool inputPanelShown) override { m_manager.RelayoutAll(inputPanelShown ? TRUE : FALSE); }
  void SetShowEmoticons(int show) override { m_manager.SetShowEmoticons(show); }
  void AppendToInput(int id, const CString& text) override { m_manager.AppendToInput(id, text); }
  void SendPhotoFromFile(int id, const ChatMessageRecord& record, const CString& devicePath) override;
  void SendScrapbookPhoto(int id, const ChatMessageRecord& record) override;
  int GetCount() const override { return m_manager.GetCount(); }

  // The chat view of an id, or null.
  CChat* FindChat(int id) const { return m_manager.FindChat(id); }

 private:
  CChatWindowManager m_manager;
};
