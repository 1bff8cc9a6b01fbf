#pragma once

// CCheckBoxMenu: the small popup list from which the user picks one option
// of a page's drop-down field. One row per option; the field's current
// option carries the checked box. Choosing a row (Enter, Select, a tap)
// writes the row's text and index into the caller's two variables and ends
// with IDOK; Back writes the option the picker opened with and ends with
// IDCANCEL, so the caller can read both variables whatever the outcome.
//
// The selection moves, wraps and scrolls as in the other list menus, but
// the popup has no title bar, sits in its own place on the screen, and its
// rows run almost from edge to edge.

#include <memory>
#include <vector>

#include "afx/crect.h"
#include "afx/cstring.h"
#include "app/stacked_dialog.h"
#include "core/win_types.h"
#include "messaging/list_menu.h"  // StackFrom
#include "ui/list_menu_item.h"

class CDC;
class CInputBox;

class CCheckBoxMenu : public CStackedDialog {
 public:
  static constexpr UINT kTemplateId = 204;  // the list menus' empty template
  static constexpr UINT kUpArrowId = 100;
  static constexpr UINT kDownArrowId = 101;
  static constexpr int kListTop = 2;        // no title bar above the rows
  static constexpr int kListBottomGap = 5;  // list bottom = client height - 5
  static constexpr int kSeparatorHeight = 6;
  static constexpr int kItemLeft = 2;
  static constexpr int kItemRightGap = 4;   // item right = client width - 4
  static constexpr int kUpArrowLift = 20;   // the up arrow sits this much higher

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

  // ---- Layout and movement ----
  void PlaceWindow();
  void CreateArrows();
  void LayoutItems(StackFrom from);
  void ScrollToSelection();
  void SelectPrevious();
  void SelectNext();
  void ScrollItems(int dy);
  void SetSelection(int index);
  void UpdateArrows();

  // Look-ups by position number; a number no item has gives an empty text
  // and leaves the rectangle unchanged.
  void GetItemRect(int index, RECT* rect) const;
  CString GetItemText(int index) const;
  // The first item containing the point, -1 for none.
  int HitTest(POINT point) const;
  // Whether the item is drawn: wholly between the top and the list bottom.
  bool IsItemShown(int index) const;

  // ---- State ----
  int GetSelection() const { return m_selection; }
  int GetInitialSelection() const { return m_initialSelection; }
  int GetCount() const { return m_count; }
  int GetItemHeight() const { return m_itemHeight; }
  int GetListTop() const { return m_listTop; }
  int GetListBottom() const { return m_listBottom; }
  int GetClientWidth() const { return m_clientWidth; }
  int GetClientHeight() const { return m_clientHeight; }
  CInputBox* GetUpArrow() const { return m_upArrow.get(); }
  CInputBox* GetDownArrow() const { return m_downArrow.get(); }
  bool IsUpArrowShown() const;
  bool IsDownArrowShown() const;
  const ListMenuItem* ItemAt(int index) const;

  // The whole client area into dc: white, frame, the visible rows.
  void PaintTo(CDC& dc, const CRect& client);

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);
  afx_msg void OnSelectCommand();
  afx_msg void OnBackCommand();

  DECLARE_MESSAGE_MAP()

 private:
  struct Entry {
    std::unique_ptr<ListMenuItem> item;
    int position = 0;  // 0 .. count - 1, in display order
  };

  const Entry* EntryAt(int index) const;
  int HeightOf(const Entry& entry) const;
  void SetEntryRect(Entry& entry, const RECT& rect);
  void ReadClientMetrics();
  void MeasureItemHeight();
  void MarkSelected(int index);
  void Repaint();
  void WriteResult(int index);

  std::vector<Entry> m_items;
  int m_selection = 0;
  int m_initialSelection = 0;
  int m_count = 0;
  int m_nextTop = kListTop;
  int m_itemHeight = 0;
  int m_clientWidth = 0;
  int m_clientHeight = 0;
  int m_listTop = kListTop;
  int m_listBottom = 0;
  int m_orientation = -1;
  std::unique_ptr<CInputBox> m_upArrow;
  std::unique_ptr<CInputBox> m_downArrow;
  CString* m_resultText = nullptr;
  int* m_resultIndex = nullptr;
  HWND m_softKeyBar = nullptr;
};
