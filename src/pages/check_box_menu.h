#pragma once

// CCheckBoxMenu: the small popup list from which the user picks one option
// of a page's drop-down field. One row per option; the field's current
// option carries the checked box. Choosing a row (Enter, Select, a tap)
// writes the row's text and index into the caller's two variables and ends
// with IDOK; Back writes the option the picker opened with and ends with
// IDCANCEL, so the caller can read both variables whatever the outcome.
//
// The rows, the selection's movement (wrapping and scrolling), the arrows
// and the painting are the list menus' (ListMenu); the popup has no title
// bar, sits in its own place on the screen, and its rows run almost from
// edge to edge.

#include "afx/crect.h"
#include "afx/cstring.h"
#include "core/win_types.h"
#include "ui/list_menu.h"
#include "ui/list_menu_item.h"
#include "ui/stacked_dialog.h"

class CDC;
class CInputBox;

class CCheckBoxMenu : public CStackedDialog {
 public:
  static constexpr UINT kTemplateId = 204;  // the list menus' empty template
  static constexpr UINT kUpArrowId = ListMenu::kUpArrowId;
  static constexpr UINT kDownArrowId = ListMenu::kDownArrowId;
  static constexpr int kListTop = 2;  // no title bar above the rows
  static constexpr int kItemLeft = 2;
  static constexpr int kItemRightGap = 4;  // item right = client width - 4
  static constexpr int kUpArrowLift = 20;  // the up arrow sits this much higher

  explicit CCheckBoxMenu(CWnd* parent);
  ~CCheckBoxMenu() override;

  // Where the choice goes; null leaves that variable alone.
  void SetResultText(CString* text) { m_resultText = text; }
  void SetResultIndex(int* index) { m_resultIndex = index; }

  // Appends an option. The page viewer passes MENU_ICON_CHECKED for the
  // current option and MENU_ICON_BLANK for the others; a current option
  // becomes both the selection and the option Back hands back.
  void AddItem(const CString& text, int icon, int current);

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;
  void OnCancel() override;

  // Look-ups by position number; a number no item has gives an empty text
  // and leaves the rectangle unchanged.
  void GetItemRect(int index, RECT* rect) const { m_list.GetItemRect(index, rect); }
  CString GetItemText(int index) const { return m_list.GetItemText(index); }
  // The first item containing the point, -1 for none.
  int HitTest(POINT point) const { return m_list.HitTest(point); }
  // Whether the item is drawn: wholly between the top and the list bottom.
  bool IsItemShown(int index) const { return m_list.IsItemShown(index); }

  // ---- State ----
  int GetSelection() const { return m_list.GetSelection(); }
  int GetInitialSelection() const { return m_initialSelection; }
  int GetCount() const { return m_list.GetCount(); }
  int GetItemHeight() const { return m_list.GetItemHeight(); }
  int GetListTop() const { return m_list.GetListTop(); }
  int GetListBottom() const { return m_list.GetListBottom(); }
  int GetClientWidth() const { return m_list.GetClientWidth(); }
  int GetClientHeight() const { return m_list.GetClientHeight(); }
  CInputBox* GetUpArrow() const { return m_list.GetUpArrow(); }
  CInputBox* GetDownArrow() const { return m_list.GetDownArrow(); }
  bool IsUpArrowShown() const { return m_list.IsUpArrowShown(); }
  bool IsDownArrowShown() const { return m_list.IsDownArrowShown(); }
  const ListMenuItem* ItemAt(int index) const { return m_list.ItemAt(index); }

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);
  afx_msg void OnSelectCommand();
  afx_msg void OnBackCommand();

  DECLARE_MESSAGE_MAP()

 private:
  void WriteResult(int index);

  ListMenu m_list;
  int m_initialSelection = 0;
  CString* m_resultText = nullptr;
  int* m_resultIndex = nullptr;
};
