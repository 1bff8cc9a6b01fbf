/*
 * Forwards the screen's calls to the chat window manager, converting only where the two interfaces
 * differ.
 */
#include "contacts/chat_manager_windows.h"

void ChatManagerWindows::SetLayoutRects(const RECT& inputPanelShown, const RECT& inputPanelHidden) {
  m_manager.SetLayoutRects(inputPanelShown, inputPanelHidden);
}

// The manager reports success and the new id separately, so the id is read right after the open; a
// failure becomes 0, which is no chat's id.
int ChatManagerWindows::OpenChat(CWnd* parent, const RECT& rect, int tabKind, const CString& name) {
  return m_manager.OpenChat(parent, rect, tabKind, name) ? m_manager.GetLastId() : 0;
}

// Messages that come this way are marked incoming.
void ChatManagerWindows::DeliverMessage(int id, const ChatMessageRecord& message, bool scrollToEnd) {
  m_manager.DeliverMessage(id, message, MessageOrigin::kIncoming,
                           scrollToEnd ? ScrollAfter::kToEnd : ScrollAfter::kStay);
}

void ChatManagerWindows::SendPhotoFromFile(int id, const ChatMessageRecord& record, const CString& devicePath) {
  m_manager.SendPhotoFromFile(id, record, devicePath);
}

void ChatManagerWindows::SendScrapbookPhoto(int id, const ChatMessageRecord& record) {
  m_manager.SendScrapbookPhoto(id, record);
}
