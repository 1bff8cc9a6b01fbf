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
#include "app/stacked_dialog.h"

class CDC;
class CInputBox;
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
  void SetText(LPCTSTR text) { m_text = text ? text : u""; }

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // For tests and callers that look at a running viewer.
  const CString& GetTitle() const { return m_title; }
  const CString& GetText() const { return m_text; }
  const CRect& GetTextRect() const { return m_textRect; }
  int GetLineCount() const { return m_lineCount; }
  int GetFirstVisibleLine() const { return m_firstVisible; }
  int GetLastVisibleLine() const { return m_lastVisible; }
  int GetLineHeight() const { return m_lineHeight; }
  const std::vector<CString>& GetLines() const { return m_lines; }
  bool IsUpArrowShown() const;
  bool IsDownArrowShown() const;

 protected:
  afx_msg void OnPaint();
  afx_msg void OnBack();
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  void WrapText(bool replaceNewlines);
  void UpdateScrollArrows();
  void ScrollUp();
  void ScrollDown();
  bool TextOverflows() const;
  void DrawLines(CDC* dc);

  CString m_title;
  CString m_text;
  CRect m_textRect;
  int m_firstVisible = 0;
  int m_lastVisible = 0;
  int m_lineCount = 0;
  int m_lineHeight = 0;
  std::vector<CString> m_lines;
  int m_orientation = 0;
  std::unique_ptr<CTitleBar> m_titleBar;
  std::unique_ptr<CInputBox> m_upArrow;
  std::unique_ptr<CInputBox> m_downArrow;
};
