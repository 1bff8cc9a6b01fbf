#include "ui/input_edit.h"

#include "ui/app_messages.h"

namespace {

// Scan codes with which the predictive text input reports the keys it took
// over.
constexpr UINT kPredictiveDown = 106;
constexpr UINT kPredictiveUp = 108;

}  // namespace

BEGIN_MESSAGE_MAP(CInputEdit, CEdit)
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_KEYDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void CInputEdit::OnSetFocus(CWnd*) {
  if (m_locked) return;  // no caret either: the screen is busy
  Default();
  ::SendMessage(::GetParent(m_hWnd), WM_EDIT_FOCUS, 0, 1);
}

void CInputEdit::OnKillFocus(CWnd*) {
  if (m_locked) return;
  Default();
  ::SendMessage(::GetParent(m_hWnd), WM_EDIT_FOCUS, 0, 0);
}

void CInputEdit::OnKeyDown(UINT ch, UINT, UINT flags) {
  UINT key = ch;
  if (ch == VK_PROCESSKEY) {
    if (flags == kPredictiveDown)
      key = VK_DOWN;
    else if (flags == kPredictiveUp)
      key = VK_UP;
  }
  if (key == VK_RETURN || key == VK_UP || key == VK_DOWN) {
    ::SendMessage(::GetParent(m_hWnd), WM_KEYDOWN, key, 0);
  }
  Default();
}

void CInputEdit::OnLButtonUp(UINT, CPoint) {
  SendMessage(WM_SETFOCUS, 0, 0);
  Default();
}
