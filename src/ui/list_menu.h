#pragma once

// ListMenu: the mechanics every owner-drawn list menu shares (the chat-room
// and chat menus, the contact-list menus, the popup menu; the picker lays
// out and moves its selection the same way). A menu dialog owns one and
// forwards its paint, keys, taps and arrow activations to it; what running
// an item means stays with the menu.
//
// It places the popup window, stacks the items below the title bar, moves
// the selection with wrap-around and scrolls the list by rows, shows the
// scroll arrows, paints the frame, shadow and items into one memory bitmap,
// inserts the items the server defines, and opens and closes the progress
// window of a running request.

#include <memory>
#include <vector>

#include "afx/crect.h"
#include "afx/cstring.h"
#include "core/win_types.h"
#include "ui/list_menu_item.h"

class CDC;
class CDialog;
class CInputBox;
class CProgressDlg;
class CTitleBar;
class CWnd;
struct ServerMenuEntry;

// Where a re-stacked list starts.
enum class StackFrom { Top, Bottom };

// How a list menu sits and looks. The defaults are the menus' (a popup
// with a title bar and a shadow); the drop-down picker has no title bar,
// rows almost from edge to edge, its up arrow lifted, no shadow, and its
// own place on the screen.
struct ListMenuLook {
  int listTop = 22;  // below the title bar
  int itemLeft = 5;
  int itemRightGap = 10;  // item right = client width - itemRightGap
  int upArrowLift = 0;    // the up arrow sits this much higher
  bool shadow = true;
  // The window's rectangle on the screen; null: the menus' place.
  CRect (*place)() = nullptr;
};

class ListMenu {
 public:
  static constexpr UINT kUpArrowId = 100;
  static constexpr UINT kDownArrowId = 101;
  static constexpr int kListBottomGap = 5;  // list bottom = client height - 5
  static constexpr int kSeparatorHeight = 6;
  static constexpr COLORREF kShadow = RGB(153, 153, 153);

  explicit ListMenu(CDialog& owner, ListMenuLook look = {});
  ~ListMenu();
  ListMenu(const ListMenu&) = delete;
  ListMenu& operator=(const ListMenu&) = delete;

  // ---- Window and controls ----
  // Places the window (popup rectangle, ending above the input panel while
  // it is up); after a rotation or a panel change re-lays the metrics, the
  // arrows and the items' widths, keeping the selected row drawn. Called at
  // every paint and when the panel changes.
  void LayoutMenu();
  // The window's rectangle on the screen for the screen and panel as they
  // are now.
  CRect Place() const;
  // Client metrics, the title bar with the title, and both arrows (hidden).
  void CreateControls(const CString& title);
  // Client metrics and both arrows (hidden), for a menu without a title.
  void CreateArrows();
  void SetTitle(const CString& title);
  // tmHeight + tmExternalLeading of the dialog's font.
  void MeasureItemHeight();

  // ---- Items ----
  // Openers start a list here before appending.
  void StartList() { m_nextTop = m_listTop; }
  void AddMenuItem(const CString& text, const CString& argument, int icon, int selectable, int showArgument);
  void ClearItems();
  void PositionItems(StackFrom from);
  void SelectItem(int index);
  // The selection member and the items' marks together.
  void SetSelection(int index) {
    m_selection = index;
    SelectItem(index);
  }
  void SelectPrevious();
  void SelectNext();
  // Scrolls the list up by rows until the selected row is drawn; the last
  // row selected stacks the list from the bottom.
  void ScrollToSelection();
  void ScrollItems(int dy);
  void UpdateScrollArrows();

  // Look-ups by position number; a number no item has gives an empty text,
  // 0, or leaves the rectangle unchanged.
  void GetItemRect(int index, RECT* rect) const;
  int IsItemSelectable(int index) const;
  int IsServerItem(int index) const;
  CString GetItemText(int index) const;
  CString GetItemArgument(int index) const;
  // Replaces the argument (the value drawn beside the text) of the item
  // with that position number; nothing for a number no item has.
  void SetItemArgument(int index, const CString& argument);
  // The first item containing the point, -1 for none.
  int HitTest(POINT point) const;
  // Whether the item is drawn: wholly between the list's top and bottom.
  bool IsItemShown(int index) const;

  // ---- Server-defined items ----
  // Inserts a selectable server item before the item whose position number
  // is the entry's key; an entry whose key matches no item is not shown.
  // TRUE when inserted.
  BOOL InsertServerItem(const ServerMenuEntry& entry);
  // Inserts every entry of the category, in order; re-stacks the list from
  // the top when any went in. Returns how many went in.
  int AddServerItems(int category, const std::vector<ServerMenuEntry>& entries);
  // The same from the main dialog's entries.
  int AddServerItems(int category);

  // ---- Painting ----
  // The whole client area into dc: white, frame, shadow, visible items.
  void PaintTo(CDC& dc, const CRect& client);
  // WM_PAINT: layout, then the memory bitmap copied in one blit.
  void OnPaint();

  // ---- Requests ----
  void OpenProgress(const CString& title, const CString& text);
  void CloseProgress();
  CProgressDlg* GetProgress() const { return m_progress.get(); }
  int IsBusy() const { return m_busy; }

  // ---- State ----
  int GetSelection() const { return m_selection; }
  int GetCount() const { return m_count; }
  int GetItemHeight() const { return m_itemHeight; }
  void SetItemHeight(int height) { m_itemHeight = height; }
  int GetListTop() const { return m_listTop; }
  int GetListBottom() const { return m_listBottom; }
  int GetClientWidth() const { return m_clientWidth; }
  int GetClientHeight() const { return m_clientHeight; }
  int GetNextTop() const { return m_nextTop; }
  CInputBox* GetUpArrow() const { return m_upArrow.get(); }
  CInputBox* GetDownArrow() const { return m_downArrow.get(); }
  CTitleBar* GetTitleBar() const { return m_titleBar.get(); }
  bool IsUpArrowShown() const;
  bool IsDownArrowShown() const;
  // The drawn item at that position number, or null.
  const ListMenuItem* ItemAt(int index) const;

 private:
  struct Entry {
    std::unique_ptr<ListMenuItem> item;
    RECT rect{};       // a copy of the item's rectangle
    int position = 0;  // 0 .. count - 1, in display order
  };

  const Entry* EntryAt(int index) const;
  int HeightOf(const Entry& entry) const;
  void SetEntryRect(Entry& entry, const RECT& rect);
  void ReadClientMetrics();
  void GetArrowRects(RECT* up, RECT* down) const;
  void KeepSelectionShown();
  void Renumber();
  void Repaint();

  CDialog& m_owner;
  ListMenuLook m_look;
  std::unique_ptr<CInputBox> m_upArrow;
  std::unique_ptr<CInputBox> m_downArrow;
  std::unique_ptr<CTitleBar> m_titleBar;
  int m_orientation = -1;
  int m_selection = -1;
  int m_count = 0;
  int m_nextTop = 0;
  std::vector<Entry> m_items;
  int m_clientWidth = 0;
  int m_clientHeight = 0;
  int m_listTop = 0;
  int m_listBottom = 0;
  int m_itemHeight = 0;
  std::unique_ptr<CProgressDlg> m_progress;
  int m_busy = 0;
};
