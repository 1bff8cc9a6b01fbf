#include "support/opener_window.h"

namespace test_support {

OpenerWindow::OpenerWindow() { CWnd::CreateEx(0, nullptr, u"opener", WS_POPUP, 0, 0, 0, 0, nullptr, 0); }

OpenerWindow::~OpenerWindow() {
  if (m_hWnd) DestroyWindow();
}

void OpenerWindow::Post(std::function<void()> action) {
  m_actions.push_back(std::move(action));
  PostMessage(kRun);
}

LRESULT OpenerWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRun) {
    if (m_actions.empty()) return 0;
    // Taken off first: the action may run a modal loop that posts again.
    auto action = std::move(m_actions.front());
    m_actions.pop_front();
    action();
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

}  // namespace test_support
