#pragma once

// CEmotesDlg: the grid of emoticon pictures from which the user picks one
// to insert into a chat. It covers the lower half of the screen above the
// chat's input line, shows every main code of the stored hot-key list as a
// 16 x 16 cell, scrolls by rows, shows the selected emoticon's picture with
// "[name]code" in a caption strip, and returns the selected code.
//
// Pictures that are not cached yet are asked for one after another while
// the picker is open (each reply asks for the next) and stored through the
// emoticon store. The picker keeps no bitmap handles: it looks every picture
// up in the store when it paints, so a picture the store replaces or drops
// meanwhile is never drawn from a stale handle. The result is taken from the
// selection when the picker closes, whatever was painted last.
//
// The contact list screen opens it for "Insert Emoticon" and appends the
// result to the current chat's input (CChatWindowManager::AppendToInput).

#include <vector>

#include "afx/cstring.h"
#include "ui/form_dialog.h"

class CInputBox;
class EmoticonStore;

class CEmotesDlg : public CFormDialog {
 public:
  static constexpr UINT kUpArrowId = 100;
  static constexpr UINT kDownArrowId = 101;
  static constexpr int kCell = 16;

  explicit CEmotesDlg(CWnd* parent = nullptr);

  // The string that receives the chosen code (set before DoModal).
  void SetResult(CString* result) { m_result = result; }
  // The tables pictures come from; the main dialog's by default.
  void SetEmoticonStore(EmoticonStore* store) { m_store = store; }

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg BOOL OnEraseBkgnd(CDC* dc);

  void ScrollUp();
  void ScrollDown();

  // ---- For tests ----
  int GetSelection() const { return m_selection; }
  int GetFirstRow() const { return m_firstRow; }
  int GetColumns() const { return m_columns; }
  int GetVisibleRows() const { return m_visibleRows; }
  int GetTotalRows() const { return m_totalRows; }
  int GetPendingCount() const { return m_pendingCount; }
  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  // The code of the selected cell, or "" when it holds no item or no picture.
  CString SelectedCode() const;
  RECT CellRect(int visibleIndex) const;
  RECT CaptionRect() const { return m_captionRect; }
  CInputBox* GetUpArrow() const { return m_upArrow; }
  CInputBox* GetDownArrow() const { return m_downArrow; }

 protected:
  void OnPaint() override;
  // Each picture's reply asks for the next one.
  bool IsReplyType(short type) const override;
  void ReplyArrived(short type, std::vector<CPacket>& replies) override;
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnClose();
  afx_msg void OnInsert();
  afx_msg LRESULT OnScrollArrow(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  struct Item {
    CString key;
    CString name;
  };

  void ComputeWindowRect();
  void LayoutWindow();
  // The window at its rectangle, the grid and the arrows in it.
  void PlaceWindowAndGrid();
  void LayoutGrid(int width, int height);
  void UpdateScrollArrows();
  void RequestNextEmoticon();
  HBITMAP FindEmoticonBitmap(const CString& code) const;
  void DrawGrid(CDC& dc);
  void DrawCell(CDC& dc, const RECT& cell, HBITMAP bitmap, bool selected);
  void DrawCellFrame(CDC& dc, const RECT& cell, bool selected);
  void DrawSelectedCaption(CDC& dc, const Item& item, HBITMAP bitmap);
  EmoticonStore* Emoticons() const;

  // The form (m_form) owns the arrows; the soft keys, Back and the picture
  // request waited for are the form's.
  CInputBox* m_upArrow = nullptr;
  CInputBox* m_downArrow = nullptr;
  int m_visibleRows = 0;
  int m_columns = 1;
  int m_firstRow = 0;
  int m_totalRows = 0;
  int m_pendingCount = 0;
  int m_orientation = 0;
  RECT m_captionRect{};
  RECT m_windowRect{};
  int m_selection = 0;
  CString* m_result = nullptr;
  std::vector<CString> m_pendingCodes;
  std::vector<Item> m_items;
  EmoticonStore* m_store = nullptr;
};
