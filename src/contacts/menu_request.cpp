/*
 * Matches arriving packets to the menu's open request and, on a match, ends the wait before
 * handing the first reply to the caller.
 */
#include "contacts/menu_request.h"

bool MenuRequest::TakeReply(WPARAM wParam, LPARAM lParam, CPacket* reply) {
  CSession* session = GetSession();
  std::vector<CPacket> replies;
  if (!session || !m_request.TakeReplies(session->Transport(), m_owner.m_hWnd, wParam, lParam, replies)) return false;
  Close();
  if (reply) *reply = std::move(replies.front());
  return true;
}

void MenuRequest::Close() {
  m_request.Clear();
  if (m_menu.GetProgress()) m_menu.CloseProgress();
}
