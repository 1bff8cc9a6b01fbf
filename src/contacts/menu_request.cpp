#include "contacts/menu_request.h"

bool MenuRequest::TakeReply(WPARAM wParam, LPARAM lParam, CPacket* reply) {
  CMainDlg* main = GetMainDlg();
  std::vector<CPacket> replies;
  if (!main || !m_request.TakeReplies(main->m_transport, m_owner.m_hWnd, wParam, lParam, replies)) return false;
  Close();
  if (reply) *reply = std::move(replies.front());
  return true;
}

void MenuRequest::Close() {
  m_request.Clear();
  if (m_menu.GetProgress()) m_menu.CloseProgress();
}
