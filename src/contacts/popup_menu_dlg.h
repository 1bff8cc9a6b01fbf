#pragma once

// CPopupMenuDlg: the small list menu that opens over the current screen.
// In its presence mode it sets the user's presence; in its settings mode it
// toggles the stored settings, clears the emoticon cache, shows the About
// box and lists the blocked users, who can be unblocked from there; in its
// list mode it shows the items the opener added (the group choosers) and
// hands the chosen one back in the opener's record.
//
// Results: IDOK when an item was run in the list and presence modes, when a
// server item's page was closed, and after a successful unblock; IDCANCEL
// when Back closed the menu. A presence change does not wait for its
// reply: its progress window is closed and off the open-dialog stack before
// the menu ends.

#include <vector>

#include "afx/cstring.h"
#include "ui/list_menu_dlg.h"

class CPacket;
class CContactStore;

enum PopupMenuMode : int {
  POPUP_MODE_LIST = 0,
  POPUP_MODE_PRESENCE = 1,
  POPUP_MODE_SETTINGS = 2,
  POPUP_MODE_COMPOSE = 3,
};

class CPopupMenuDlg : public CListMenuDlg {
 public:
  // The server entries of this category are shown in the settings items.
  static constexpr int kSettingsServerCategory = 3;

  explicit CPopupMenuDlg(CWnd* parent);
  ~CPopupMenuDlg() override;

  // Before DoModal.
  void SetMode(PopupMenuMode mode) { m_mode = mode; }
  void SetSoftKeyMenu(UINT menuId) { m_softKeyMenuId = menuId; }
  // An opener's item (list mode); the same as AddItem.
  void AddMenuItem(const CString& text, const CString& argument, int icon, int selectable, int showArgument) {
    AddItem(text, argument, icon, selectable, showArgument);
  }
  // One item per group header of the store (text the name, argument the
  // group id in decimal), in store order. Returns how many.
  int AddGroupItems(CContactStore& store);

  BOOL OnInitDialog() override;

  // ---- State, for tests ----
  PopupMenuMode GetMode() const { return m_mode; }
  int GetSubListLevel() const { return m_subListLevel; }
  const CString& GetOpenedItem() const { return m_openedItem; }

  // The presence code sent for a presence item's text; 0 for other texts.
  static int PresenceCodeFor(const CString& text);
  // The names of a block list: each name ends with ";"; the cutting stops
  // at a ";" at the very start of what is left, or when no ";" follows.
  static std::vector<CString> CutBlockList(const CString& list);

  afx_msg void OnUnblockCommand();
  afx_msg void OnFinishCommand();
  afx_msg void OnBackOtherCommand();

 protected:
  void BuildItems() override;
  void RunSelectedItem() override;
  void OnBack() override;
  void ReplyArrived(short type, std::vector<CPacket>& replies) override;

  DECLARE_MESSAGE_MAP()

 private:
  void BuildPresenceItems();
  void BuildSettingsItems();
  void OnPresenceSelect();
  void OnSettingsSelect();
  void ToggleSetting(int index, int (*read)(), LONG (*write)(int));
  void RequestBlockedUsers();
  void Unblock();
  void ShowBlockList(const std::vector<CString>& names);
  void ShowSettingsAgain();
  void ReplaceSoftKeys(UINT menuId);

  PopupMenuMode m_mode = POPUP_MODE_LIST;
  UINT m_softKeyMenuId;
  int m_subListLevel = 0;
  CString m_openedItem;
  HWND m_bar = nullptr;
};
