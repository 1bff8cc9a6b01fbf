#pragma once

// Which box an answer comes from.
//
// A box tells its parent how it ended (WM_POPUP_CONFIRMED or
// WM_POPUP_DISMISSED) while it is still open. The parent of a server alert
// is whatever screen happens to be on top, and that screen may be waiting
// for the answer to a question of its own (delete this contact? place this
// paid call-back?). So every box carries an id, never 0, in the wParam of
// both messages, and a screen acts only on the answer whose id is the one
// it gave its own box:
//
//   m_deleteQuestion.Ask() -> id; AskConfirmation(this, menu, title, text, id)
//   OnPopupConfirmed(wParam): if (!m_deleteQuestion.IsAnswer(wParam)) return 0;

#include "core/win_types.h"

using PopupBoxId = UINT;

// A fresh id for a box: never 0, unique for the run (it would take 2^32
// boxes to come round again). Any thread.
PopupBoxId NewPopupBoxId();

// The one question a window has open at a time.
class PopupQuestion {
 public:
  // The id to give the box about to be shown; forgets an earlier question.
  PopupBoxId Ask() {
    m_id = NewPopupBoxId();
    return m_id;
  }
  // True when a box message with this wParam answers the question asked.
  bool IsAnswer(WPARAM wParam) const { return m_id != 0 && wParam == static_cast<WPARAM>(m_id); }
  bool IsPending() const { return m_id != 0; }
  PopupBoxId Id() const { return m_id; }
  void Clear() { m_id = 0; }

 private:
  PopupBoxId m_id = 0;
};
