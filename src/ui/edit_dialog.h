#pragma once

// CEditDialog: asks the user for one piece of text on a full screen (a user
// name, a code, a group name, a mail text): a grey band with a bold title
// over an edit control, with the soft keys "Back" and "Send". The entered
// text reaches the caller twice: as WM_TEXT_ENTERED sent to the parent
// (lParam a zero-terminated wide string valid only during the call) and
// copied into the result string, when there is one.
//
// Unlike the other screens it uses the controls of its template, which holds
// one hidden edit per kind of entry; the mode picks the one it shows.

#include "afx/cdc.h"
#include "afx/cstring.h"
#include "ui/stacked_dialog.h"

enum EditDialogMode {
  EDIT_MODE_PASSWORD = 0,  // masked, at most 20 characters
  EDIT_MODE_PHONE = 1,     // digits shown as "123 456 7890"
  EDIT_MODE_TEXT = 2,      // the default
  EDIT_MODE_DIGITS = 3,    // digits only (and every mode above 3)
};

class CEditDialog : public CStackedDialog {
 public:
  // The initial text holds at most this many characters; a longer one is cut.
  static constexpr int kInitialTextCapacity = 260;  // terminator included
  static constexpr int kPasswordLimit = 20;
  static constexpr int kTextLimit = 320;
  static constexpr int kDefaultLimit = 100;

  explicit CEditDialog(CWnd* parent);
  ~CEditDialog() override;

  void SetTitle(LPCTSTR title) { m_title = title ? title : u""; }
  // Copied as it is, except that a dialog already in the phone mode groups
  // the digits (a blank before the fourth and the seventh digit).
  void SetText(LPCTSTR text);
  // Set by the owner before the dialog runs.
  void SetMode(int mode) { m_mode = mode; }
  void SetResult(CString* result) { m_result = result; }
  void SetMenuId(UINT menuId) { m_menuId = menuId; }

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // For tests and callers that look at a running dialog.
  const CString& GetTitle() const { return m_title; }
  CString GetInitialText() const { return CString(m_initialText); }
  int GetMode() const { return m_mode; }
  UINT GetMenuId() const { return m_menuId; }
  int GetLimit() const { return m_limit; }
  // The edit control in use (null before the dialog runs).
  HWND GetEdit() const { return m_edit; }
  // The template's edit that serves a mode.
  static UINT EditIdForMode(int mode);

 protected:
  afx_msg void OnPaint();
  afx_msg void OnSend();
  afx_msg void OnBack();
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnNumberChange();

  DECLARE_MESSAGE_MAP()

 private:
  void Submit();
  CString ReadEditText() const;
  void PlaceEdit();
  int TitleBandBottom() const;

  CString m_title;
  CString* m_result = nullptr;
  int m_mode = EDIT_MODE_TEXT;
  CFont m_titleFont;
  HWND m_edit = nullptr;
  UINT m_menuId;
  int m_limit = kDefaultLimit;
  int m_orientation = 0;
  TCHAR m_initialText[kInitialTextCapacity] = {};
};

// Runs a text entry dialog without a parent: the title, the initial text
// (never grouped), then the result string and the mode. Returns 1 when the
// user sent a text (it is in *result), else 0 (*result is left as it was).
int ShowEditDialog(CString* result, CWnd* caller, LPCTSTR title, LPCTSTR text, int mode);
