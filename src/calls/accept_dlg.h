#pragma once

// CAcceptDlg: the incoming-call prompt. It shows "<caller> call you ,Accept ?"
// over the background while the ring plays, with the soft keys Accept and
// Reject. IDOK: accepted (Accept or the action key). IDCANCEL: Reject (the
// engine is told it was a rejection), Back, 30 seconds without an answer,
// or the caller hung up.

#include "afx/cstring.h"
#include "ui/stacked_dialog.h"

class CVoipEngine;

class CAcceptDlg : public CStackedDialog {
 public:
  static constexpr UINT_PTR kTimeoutTimer = 700;
  static constexpr UINT kTimeoutMs = 30000;

  CAcceptDlg(CVoipEngine& engine, CWnd* parent);
  ~CAcceptDlg() override;

  void SetText(const CString& text) { m_text = text; }
  const CString& GetText() const { return m_text; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 protected:
  afx_msg void OnAccept();
  afx_msg void OnReject();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnHotKey(UINT id, UINT modifiers, UINT vk);
  afx_msg LRESULT OnVoipEvent(WPARAM wParam, LPARAM lParam);
  afx_msg void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  void StopTimer();

  CVoipEngine& m_engine;
  CString m_text;
  bool m_timer = false;
};
