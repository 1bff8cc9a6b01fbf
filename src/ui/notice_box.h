#pragma once

// CImSessionDlg: the small modal box an IM gateway's notice is shown in
// (the gateway ended its session), over the screen the user is on. It looks
// like the alert box, with its kind standing for the alert's type, and has
// one soft key, "Back". It sits on the open-dialog stack as an IM-session
// notice, so the session code can find and close it. It never tells its
// parent anything.

#include "afx/cstring.h"
#include "ui/stacked_dialog.h"

class CDC;

class CImSessionDlg : public CStackedDialog {
 public:
  explicit CImSessionDlg(CWnd* parent);
  ~CImSessionDlg() override;

  void SetKind(int kind) { m_kind = kind; }
  void SetTitle(LPCTSTR title) { m_title = title ? title : u""; }
  void SetText(LPCTSTR text) { m_text = text ? text : u""; }

  int GetKind() const { return m_kind; }
  const CString& GetTitle() const { return m_title; }
  const CString& GetText() const { return m_text; }

  BOOL OnInitDialog() override;
  // The box paints every pixel itself.
  afx_msg BOOL OnEraseBkgnd(CDC* dc);

 protected:
  afx_msg void OnPaint();
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnBack();

  DECLARE_MESSAGE_MAP()

 private:
  int m_kind = 0;
  CString m_title;
  CString m_text;
};

// Shows an IM gateway's notice over the parent and blocks until it is
// closed (IDCANCEL).
INT_PTR ShowNoticeBox(CWnd* parent, LPCTSTR title, LPCTSTR text, int kind);
