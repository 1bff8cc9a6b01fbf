#pragma once

// CImPopupDlg: an IM gateway popup (the gateway chooser, a gateway's
// actions) as a dialog: the short list (ImPopupList) placed and drawn as a
// popup, the Back / Select soft keys with the Back key coming to the popup,
// and the keys: Up and Down move the selection, Enter and Select run the
// selected row, a tap selects the row under it and runs it. A popup that
// sends requests waits for them (CWaitingDialog) under its own progress
// window; nothing runs while it is up.
//
// A popup writes its rows (List()), RunSelected, Title, and OnBack when
// Back does more than IDCANCEL.

#include <memory>

#include "accounts/im_popup_list.h"
#include "afx/cstring.h"
#include "net/pending_request.h"
#include "ui/waiting_dialog.h"

class CDC;
class CProgressDlg;

class CImPopupDlg : public CWaitingDialog {
 public:
  CImPopupDlg(UINT templateId, CWnd* parent);
  ~CImPopupDlg() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  afx_msg BOOL OnEraseBkgnd(CDC* dc);

  // ---- For tests ----
  int GetSelection() const { return m_list.GetSelection(); }
  const ImPopupList& GetList() const { return m_list; }
  bool IsBusy() const { return m_busy; }
  CProgressDlg* GetProgress() const { return m_progress.get(); }

 protected:
  ImPopupList& List() { return m_list; }
  // Enter, Select or a tap on the selected row; never while busy.
  virtual void RunSelected() = 0;
  // The text of the popup's title band.
  virtual CString Title() const = 0;
  // The Back soft key or the Back key; ignored while busy, else IDCANCEL.
  virtual void OnBack();

  // ---- The wait ----
  CPendingRequest& WaitedRequest() override { return m_request; }
  const CPendingRequest& WaitedRequest() const override { return m_request; }
  void OpenProgressWindow(const CString& title, const CString& text) override;
  void CloseProgressWindow() override;
  // The progress window went by itself: the popup is the user's again.
  void ProgressCancelled() override;

  afx_msg void OnSelect();
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg virtual void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  ImPopupList m_list;
  std::unique_ptr<CProgressDlg> m_progress;
  bool m_busy = false;
  CPendingRequest m_request;
};
