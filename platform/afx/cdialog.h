#pragma once

// CDialog: modal and modeless dialogs.
//
// DoModal creates the dialog from its template (placed full screen), calls
// OnInitDialog, disables the owner, shows the dialog and runs a nested
// message loop on the calling thread (any thread) until EndDialog; then it
// re-enables and re-activates the owner, destroys the window and returns the
// EndDialog code (-1 when the loop ended on WM_QUIT, which is posted again so
// every enclosing loop ends too).
//
// EndDialog works on any running dialog: it hides the dialog and gives the
// owner back at once; the dialog's loop returns when control comes back to
// it (at once for the innermost loop; after the inner loops have ended for
// an outer one). On a modeless dialog it only hides it.
//
// There is no dialog manager: Enter and the arrows reach the focus window as
// keys. WM_COMMAND IDOK and IDCANCEL call the virtual OnOK and OnCancel,
// whose default ends the dialog with that code.

#include <atomic>

#include "afx/cwnd.h"
#include "afx/dialog_template.h"

class CDialog : public CWnd {
 public:
  CDialog();
  explicit CDialog(UINT template_id, CWnd* parent = nullptr);
  ~CDialog() override;

  virtual INT_PTR DoModal();
  // Modeless: creates and shows the dialog.
  virtual BOOL Create(UINT template_id, CWnd* parent = nullptr);
  using CWnd::Create;  // a dialog is a window, whichever way it is made
  void EndDialog(int result);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  // Moves the focus to a control.
  void GotoDlgCtrl(CWnd* control);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  // No default button on the phone; kept for the callers.
  void SetDefID(UINT) {}
  void MapDialogRect(LPRECT rect) const { ::MapDialogRect(m_hWnd, rect); }

  // True while DoModal's loop runs.
  bool IsModalRunning() const { return modal_running_; }

  UINT m_nIDHelp = 0;
  UINT m_nIDTemplate = 0;
  CWnd* m_pParentWnd = nullptr;
  int m_nModalResult = 0;

 protected:
  afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
  afx_msg void OnClose();

  DECLARE_MESSAGE_MAP()

 private:
  // Creates the window (hidden) with its template's controls and runs
  // OnInitDialog. Returns what OnInitDialog returned through *focus_default.
  bool CreateDialogWindow(HWND owner, bool* focus_default);
  void FocusFirstControl();
  HWND ModalOwner() const;
  // Enables the owner this dialog disabled, or hands that duty to another
  // running modal dialog over the same owner.
  void GiveOwnerBack();
  void ForgetModal();

  // EndDialog may come from another thread than the one running the loop.
  std::atomic<bool> modal_running_{false};
  std::atomic<bool> end_requested_{false};
  HWND modal_owner_ = nullptr;
  bool owner_disabled_ = false;  // by this dialog, still to re-enable
};
