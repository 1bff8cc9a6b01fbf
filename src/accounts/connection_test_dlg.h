#pragma once

// CConnectionTestDlg: what the connection-type wizard and the manual server
// screen share -- a form screen that proves a connection type with a ping
// before it saves it:
//
//   TCP:  connect -> WM_GATEWAY_CONNECTED -> PKT_PING -> WM_PING_ANSWERED
//   HTTP: Connection Manager connection, PKT_PING -> WM_PING_ANSWERED
//
// A modeless progress window shows while the test runs (the form is busy).
// A lost or refused connection, or no answer within the time-out, closes
// it and shows the connection error. The first answer is the pass: the
// screen saves (SaveTestedConnection); on the first run the welcome screen
// follows (Login or Registration ends the screen through EndAfterWelcome,
// Back leaves it up for another test), later the screen ends with IDCANCEL.
// A late connection or a second answer after the pass is not another one.

#include "afx/cdialog.h"
#include "afx/cstring.h"
#include "core/win_types.h"
#include "ui/form_screen.h"
#include "ui/reply_timer.h"

class CProgressDlg;

class CConnectionTestDlg : public CDialog {
 public:
  static constexpr UINT kTestTimeoutMs = 30000;

  // ---- For tests ----
  int GetFocusIndex() const { return m_form.FocusIndex(); }
  bool IsBusy() const { return m_form.IsBusy(); }
  bool IsTimerRunning() const { return m_timer.IsRunning(); }
  CProgressDlg* GetProgress() const { return m_form.Progress(); }
  CWnd* GetItemControl(int index) const { return m_form.RowControl(index); }

 protected:
  // The progress window's title and text are string ids.
  CConnectionTestDlg(UINT templateId, CWnd* parent, UINT_PTR timerId, UINT progressTitle, UINT progressText);

  // Starts a test over TCP to host:port, or over HTTP.
  void StartTcp(const CString& host, int port);
  void StartHttp();

  // The test passed: the screen writes what it tested.
  virtual void SaveTestedConnection() = 0;
  // Login or Registration was chosen on the welcome screen.
  virtual void EndAfterWelcome() { CDialog::OnCancel(); }

  afx_msg LRESULT OnGatewayConnected(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGatewayLost(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPingAnswered(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnProgressCancelled(WPARAM wParam, LPARAM lParam);
  afx_msg void OnTimer(UINT_PTR id);

  DECLARE_MESSAGE_MAP()

 protected:
  CFormScreen m_form{*this};

 private:
  bool SendPing();
  // Progress closed, the socket closed when asked (TCP), the error shown.
  void Fail(bool closeSocket);

  UINT m_progressTitle;
  UINT m_progressText;
  // The connection and then the ping's answer are waited for.
  ReplyTimer m_timer;
  bool m_passed = false;
};
