/*
 * Keeps one child window per chat in a vector and computes each id as the position plus one, so no
 * id is stored anywhere. Opening appends, closing erases and so shifts the later ids. Calls for
 * one chat look it up through Find, while those for the whole set walk the vector and pass over
 * views that have no window.
 */
#include "contacts/chat_log_windows.h"

ChatLogWindows::~ChatLogWindows() { DestroyAll(); }

// Only stores the rectangles; open views move at the next RelayoutAll.
void ChatLogWindows::SetLayoutRects(const RECT& inputPanelShown, const RECT& inputPanelHidden) {
  m_shown = inputPanelShown;
  m_hidden = inputPanelHidden;
}

CChatLogView* ChatLogWindows::Find(int id) const {
  return id >= 1 && id <= GetCount() ? m_views[static_cast<std::size_t>(id - 1)].get() : nullptr;
}

int ChatLogWindows::OpenChat(CWnd* parent, const RECT& rect, int tabKind, const CString& name) {
  auto view = std::make_unique<CChatLogView>();
  view->SetKind(tabKind);
  view->SetName(name);
  view->Create(nullptr, u"", WS_CHILD, rect, parent, static_cast<UINT>(2000 + m_views.size()));
  m_views.push_back(std::move(view));
  return GetCount();
}

// With three chats open, closing id 2 erases index 1 and the former id 3 becomes 2, so an id held
// across a close may name another chat.
void ChatLogWindows::CloseChat(int id) {
  if (!Find(id)) return;
  auto it = m_views.begin() + (id - 1);
  // The window goes first, while its C++ object still exists to handle the messages of its
  // destruction.
  if ((*it)->m_hWnd) (*it)->DestroyWindow();
  m_views.erase(it);
}

void ChatLogWindows::DestroyAll() {
  for (auto& view : m_views) {
    if (view->m_hWnd) view->DestroyWindow();
  }
  m_views.clear();
}

void ChatLogWindows::HideAll() {
  for (auto& view : m_views) {
    if (view->m_hWnd) view->ShowWindow(SW_HIDE);
  }
}

void ChatLogWindows::ActivateChat(int id) {
  for (int i = 1; i <= GetCount(); ++i) {
    CChatLogView* view = Find(i);
    if (!view->m_hWnd) continue;
    view->ShowWindow(i == id ? SW_SHOW : SW_HIDE);
  }
  if (CChatLogView* view = Find(id); view && view->m_hWnd) view->SetFocus();
}

void ChatLogWindows::SetChatType(int id, int tabKind, const CString& name) {
  if (CChatLogView* view = Find(id)) {
    view->SetKind(tabKind);
    view->SetName(name);
  }
}

void ChatLogWindows::DeliverMessage(int id, const RoutedChatMessage& message, bool) {
  CChatLogView* view = Find(id);
  if (!view) return;
  // Lines with infoFlag set go in without a sender prefix.
  view->AddLine(message.infoFlag ? message.text : message.sender + u": " + message.text);
}

void ChatLogWindows::RelayoutAll(bool inputPanelShown) {
  const RECT& r = inputPanelShown ? m_shown : m_hidden;
  for (auto& view : m_views) {
    if (view->m_hWnd) view->MoveWindow(&r);
  }
}
