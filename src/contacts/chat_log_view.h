#pragma once

// CChatLogView: a plain chat window: the messages of one conversation as
// "sender: text" lines, newest at the bottom. The contact list screen uses
// it while no richer chat window is plugged in.

#include <deque>

#include "afx/cstring.h"
#include "afx/cwnd.h"

class CChatLogView : public CWnd {
 public:
  // Older lines than this are dropped.
  static constexpr std::size_t kMaxLines = 200;

  void AddLine(const CString& line);
  const std::deque<CString>& Lines() const { return m_lines; }
  int GetKind() const { return m_kind; }
  void SetKind(int kind) { m_kind = kind; }
  const CString& GetName() const { return m_name; }
  void SetName(const CString& name) { m_name = name; }

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  std::deque<CString> m_lines;
  int m_kind = 0;
  CString m_name;
};
