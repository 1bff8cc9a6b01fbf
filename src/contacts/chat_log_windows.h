#pragma once

// ChatLogWindows: the contact list screen's chat windows when no richer
// chat window manager is plugged in: one CChatLogView per chat, ids from 1
// in the order they were opened, renumbered when one closes.

#include <memory>
#include <vector>

#include "contacts/chat_log_view.h"
#include "contacts/chat_windows.h"

class ChatLogWindows : public IChatWindows {
 public:
  ChatLogWindows() = default;
  ~ChatLogWindows() override;

  void SetLayoutRects(const RECT& inputPanelShown, const RECT& inputPanelHidden) override;
  int OpenChat(CWnd* parent, const RECT& rect, int tabKind, const CString& name) override;
  void CloseChat(int id) override;
  void DestroyAll() override;
  void HideAll() override;
  void ActivateChat(int id) override;
  void SetChatType(int id, int tabKind, const CString& name) override;
  void DeliverMessage(int id, const RoutedChatMessage& message, bool scrollToEnd) override;
  void RelayoutAll(bool inputPanelShown) override;
  void SetShowEmoticons(int) override {}
  int GetCount() const override { return static_cast<int>(m_views.size()); }

  CChatLogView* Find(int id) const;

 private:
  std::vector<std::unique_ptr<CChatLogView>> m_views;  // id i at i - 1
  RECT m_shown{};
  RECT m_hidden{};
};
