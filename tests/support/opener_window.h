#pragma once

// A hidden window that runs what a test gives it from its own message
// handler, the way a menu command runs: a screen opened from there is
// modal over the running session, and its loop nests in the application's.

#include <deque>
#include <functional>

#include "afx/afxwin.h"

namespace test_support {

class OpenerWindow : public CWnd {
 public:
  OpenerWindow();
  ~OpenerWindow() override;

  // Runs `action` once this window's message comes up in the current loop.
  void Post(std::function<void()> action);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static constexpr UINT kRun = WM_APP + 92;
  std::deque<std::function<void()>> m_actions;
};

}  // namespace test_support
