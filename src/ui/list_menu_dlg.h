#pragma once

// CListMenuDlg: the owner-drawn list menu as a dialog. The opener gives it a
// title, the items and a result record, and runs it modally; choosing an
// item writes the item's text (the action's name) and argument into the
// record and ends the menu with IDOK, Back ends it with IDCANCEL and writes
// nothing. Menus with actions of their own derive from it and override
// BuildItems, RunSelectedItem and OnBack.
//
// A menu whose items send requests waits for their replies as every
// waiting screen does (CWaitingDialog), with the menu's progress window:
// SendRequest, ReplyArrived and the other hooks. Cancelling the progress
// window gives the wait up (a late reply is dropped); the menu's end does
// too, and closes the progress window with it.
//
// Keys: Up and Down move the selection (wrapping at both ends), Enter and
// the Select soft key run the selected item, the Back key and the Back soft
// key go back (up a level in menus with sub-lists); a tap runs the item under
// it, and the two arrows move the selection.

#include <functional>
#include <vector>

#include "afx/cstring.h"
#include "net/pending_request.h"
#include "ui/list_menu.h"
#include "ui/list_menu_item.h"
#include "ui/waiting_dialog.h"

class CDC;

class CListMenuDlg : public CWaitingDialog {
 public:
  // Opens a server item's page; the menu ends with IDOK when it returns.
  using PageOpener = std::function<void(CWnd* parent, const CString& address)>;

  // Template 204 is the list menus' empty template.
  explicit CListMenuDlg(CWnd* parent, UINT templateId = 204);
  ~CListMenuDlg() override;

  void SetTitle(const CString& title);
  // The record that receives the chosen action; null writes nothing.
  void SetResult(MenuItemData* result) { m_result = result; }
  // Items to show, in order, appended when the menu opens.
  void AddItem(const CString& text, const CString& argument = CString(), int icon = MENU_ICON_NONE, int selectable = 1,
               int showArgument = 0);
  void AddSeparator() { AddItem(kMenuSeparator, CString(), MENU_ICON_NONE, 0, 0); }
  // The server entries of this category are inserted after the items;
  // -1 (the default) inserts none.
  void SetServerCategory(int category) { m_serverCategory = category; }
  void SetPageOpener(PageOpener opener) { m_pageOpener = std::move(opener); }

  ListMenu& Menu() { return m_menu; }
  const ListMenu& Menu() const { return m_menu; }

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;
  void OnCancel() override;

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);
  afx_msg void OnSelectCommand();
  afx_msg void OnBackCommand();
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnSettingChange(UINT flags, LPCTSTR section);

 protected:
  // Fills the list; the default appends the opener's items and then the
  // server items of the category.
  virtual void BuildItems();
  // Runs the selected item when it is selectable: a server item opens its
  // page, any other item becomes the result.
  virtual void RunSelectedItem();
  // The Back key and the Back soft key; the default ends the menu as
  // IDCANCEL does. Menus with sub-lists go up a level here.
  virtual void OnBack();
  // Puts up the menu's soft keys from menuId; the Back key then comes to
  // the menu (OnBack) instead of ending it at once.
  HWND MakeSoftKeyBar(UINT menuId, DWORD flags);
  // Opens the page of a server item and ends the menu (no result).
  void OpenItemUrl(const CString& address);
  // Writes the action and its value into the opener's record, then IDOK.
  void EndWithResult(const CString& action, const CString& argument);
  // The opener's record, or null.
  MenuItemData* Result() const { return m_result; }

  // ---- The wait (CWaitingDialog) ----
  // Cancelling the progress window gives the wait up.
  void ProgressCancelled() override;
  CPendingRequest& WaitedRequest() override { return m_request; }
  const CPendingRequest& WaitedRequest() const override { return m_request; }
  void OpenProgressWindow(const CString& title, const CString& text) override;
  void CloseProgressWindow() override;

  DECLARE_MESSAGE_MAP()

 private:
  struct PendingItem {
    CString text;
    CString argument;
    int icon = MENU_ICON_NONE;
    int selectable = 1;
    int showArgument = 0;
  };

  ListMenu m_menu{*this};
  CString m_title;
  MenuItemData* m_result = nullptr;
  std::vector<PendingItem> m_pending;
  int m_serverCategory = -1;
  PageOpener m_pageOpener;
  HWND m_softKeyBar = nullptr;
  CPendingRequest m_request;
};
