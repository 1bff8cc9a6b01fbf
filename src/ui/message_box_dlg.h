#pragma once

// CPopupMsgDlg: the message box. A modal dialog with a title band, a text
// that scrolls by lines when it does not fit, and one soft-key bar whose
// commands close it. Each command first tells the parent (with
// SendMessage, so the parent has acted before the box ends) and then ends
// the box through the shared OnOK or OnCancel.

#include <vector>

#include "afx/crect.h"
#include "afx/cstring.h"
#include "ui/message_box.h"
#include "ui/scrolling_text.h"
#include "ui/stacked_dialog.h"

class CDC;

class CPopupMsgDlg : public CStackedDialog {
 public:
  // Ids of the two scroll arrows.
  static constexpr UINT kUpArrowId = 200;
  static constexpr UINT kDownArrowId = 201;

  explicit CPopupMsgDlg(CWnd* parent);
  ~CPopupMsgDlg() override;

  // Style 3 also replaces the text with the About text; set the style
  // before the text to show a text of one's own.
  void SetStyle(int style);
  void SetMenuId(UINT menuId) { m_menuId = menuId; }
  void SetTitle(LPCTSTR title) { m_title = title ? title : u""; }
  void SetText(LPCTSTR text) { m_scroll.SetText(text ? text : u""); }
  // The id the answers carry in wParam; a fresh one from construction.
  void SetBoxId(PopupBoxId boxId) { m_boxId = boxId; }
  PopupBoxId GetBoxId() const { return m_boxId; }

  BOOL OnInitDialog() override;
  // Popups paint every pixel themselves.
  afx_msg BOOL OnEraseBkgnd(CDC* dc);

  // For tests and callers that look at a running box.
  int GetStyle() const { return m_style; }
  UINT GetMenuId() const { return m_menuId; }
  const CString& GetTitle() const { return m_title; }
  const CString& GetText() const { return m_scroll.GetText(); }
  int GetLineCount() const { return m_scroll.GetLineCount(); }
  int GetFirstVisibleLine() const { return m_scroll.GetFirstVisibleLine(); }
  int GetLastVisibleLine() const { return m_scroll.GetLastVisibleLine(); }
  int GetLineHeight() const { return m_scroll.GetLineHeight(); }
  const std::vector<CString>& GetLines() const { return m_scroll.GetLines(); }
  // The text area, in client coordinates.
  const CRect& GetTextRect() const { return m_scroll.GetTextRect(); }
  bool IsUpArrowShown() const { return m_scroll.IsUpArrowShown(); }
  bool IsDownArrowShown() const { return m_scroll.IsDownArrowShown(); }

  // The About text, with the version from the settings.
  static CString MakeAboutText();

 protected:
  afx_msg void OnPaint();
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnContinue();
  afx_msg void OnCloseOrExit();
  afx_msg void OnBack();
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  bool IsPopupStyle() const { return m_style == MESSAGE_BOX_ERROR || m_style == MESSAGE_BOX_INFO; }
  void PlaceWindow();
  void NotifyParent(UINT message);

  int m_style = MESSAGE_BOX_ERROR;
  UINT m_menuId = 0;
  CString m_title;
  ScrollingText m_scroll{*this, kUpArrowId, kDownArrowId};
  PopupBoxId m_boxId = NewPopupBoxId();
};
