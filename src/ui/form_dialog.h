#pragma once

// CFormDialog: a form screen, on the open-dialog stack unless it runs
// before login (Stacking::kOffStack). It owns the form
// (CFormScreen) and the message map every form shares, so a screen writes
// only what is its own:
//  - its rows (OnInitDialog, through m_form);
//  - ActOnRow: what Enter, Continue and a clicked button do on a row;
//  - OnBack, when Back does more than leave (ignored while busy, else
//    IDCANCEL);
//  - the wait for a request's replies (CWaitingDialog): IsReplyType,
//    EndsWait, ReplyArrived, ProgressCancelled (the default gives the form
//    back and keeps the request waited for), ReplyTimedOut (the default
//    closes the progress window), TimerElapsed; the request and the
//    progress window are the form's (m_form);
//  - OnPaint, when the form does not take the new width after a rotation.
//
// The shared entries: WM_HOTKEY (Back into the focused field, else
// OnBack), WM_KEYDOWN (Up, Down, Enter), WM_FIELD_ACTIVATED, WM_PAINT and
// the soft keys Back and Continue; CWaitingDialog's for the wait. A
// screen's own map, chained to this one (BEGIN_MESSAGE_MAP(CMyDlg,
// CFormDialog)), is searched first.

#include "ui/form_screen.h"
#include "ui/waiting_dialog.h"

class CProgressDlg;

// What acted on a row.
enum class ActedBy {
  kEnter,     // the Enter key on the focused row
  kContinue,  // the Continue soft key on the focused row
  kTap        // a button clicked or tapped
};

class CFormDialog : public CWaitingDialog {
 public:
  CFormDialog(UINT templateId, CWnd* parent, DialogKind kind = DIALOG_KIND_NORMAL,
              Stacking stacking = Stacking::kOnStack);
  ~CFormDialog() override;

  // Puts the screen on the open-dialog stack (see Stacking) and hides the Done button;
  // the screen then lays out its rows.
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // ---- For tests ----
  int GetFocusIndex() const { return m_form.FocusIndex(); }
  bool IsBusy() const { return m_form.IsBusy(); }
  CProgressDlg* GetProgress() const { return m_form.Progress(); }
  CWnd* GetItemControl(int index) const { return m_form.RowControl(index); }
  // A row's rectangle in client coordinates, as the form keeps it.
  RECT GetItemRect(int index) const;

 protected:
  // ---- The screen's own ----
  // Enter or Continue on the focused row, or a button clicked: `row`.
  // Never called while busy.
  virtual void ActOnRow(int row, ActedBy by);
  // The Back soft key, or the Back key with no field to erase in.
  virtual void OnBack();
  // The form gives the wait back: the request stays waited for unless the
  // screen clears it here.
  void ProgressCancelled() override;

  CPendingRequest& WaitedRequest() override { return m_form.Request(); }
  const CPendingRequest& WaitedRequest() const override { return m_form.Request(); }
  void OpenProgressWindow(const CString& title, const CString& text) override { m_form.OpenProgress(title, text); }
  void CloseProgressWindow() override { m_form.CloseProgress(); }

  // ---- The shared message handlers ----
  afx_msg void OnContinue();
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);
  // After a rotation the rows take the new width.
  afx_msg virtual void OnPaint();

  DECLARE_MESSAGE_MAP()

 protected:
  CFormScreen m_form{*this};

 private:
  void ActOnFocusedRow(ActedBy by);
};
