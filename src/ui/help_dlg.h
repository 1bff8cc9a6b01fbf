#pragma once

// CHelpDlg: a help or information text on a full screen, under a title bar,
// scrolled line by line with Up and Down when it does not fit. Its only soft
// key is "Back", which closes it (IDOK). The lines are broken as a hidden
// multi-line edit of the text area's width breaks them, the same way the
// message box breaks its text, and are broken again after a rotation.

#include <memory>
#include <vector>

#include "afx/crect.h"
#include "afx/cstring.h"
#include "ui/scrolling_text.h"
#include "ui/stacked_dialog.h"

class CDC;
class CTitleBar;

class CHelpDlg : public CStackedDialog {
 public:
  // Ids of the two scroll arrows.
  static constexpr UINT kUpArrowId = 100;
  static constexpr UINT kDownArrowId = 101;

  explicit CHelpDlg(CWnd* parent);
  ~CHelpDlg() override;

  // Both are stored before the dialog runs.
  void SetTitle(LPCTSTR title) { m_title = title ? title : u""; }
  void SetText(LPCTSTR text) { m_scroll.SetText(text ? text : u""); }

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // For tests and callers that look at a running viewer.
  const CString& GetTitle() const { return m_title; }
  const CString& GetText() const { return m_scroll.GetText(); }
  const CRect& GetTextRect() const { return m_scroll.GetTextRect(); }
  int GetLineCount() const { return m_scroll.GetLineCount(); }
  int GetFirstVisibleLine() const { return m_scroll.GetFirstVisibleLine(); }
  int GetLastVisibleLine() const { return m_scroll.GetLastVisibleLine(); }
  int GetLineHeight() const { return m_scroll.GetLineHeight(); }
  const std::vector<CString>& GetLines() const { return m_scroll.GetLines(); }
  bool IsUpArrowShown() const { return m_scroll.IsUpArrowShown(); }
  bool IsDownArrowShown() const { return m_scroll.IsDownArrowShown(); }

 protected:
  afx_msg void OnPaint();
  afx_msg void OnBack();
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  CString m_title;
  std::unique_ptr<CTitleBar> m_titleBar;
  ScrollingText m_scroll{*this, kUpArrowId, kDownArrowId};
};
