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

#include "afx/cstring.h"
#include "core/win_types.h"
#include "ui/form_dialog.h"

class CConnectionTestDlg : public CFormDialog {
 public:
  static constexpr UINT kTestTimeoutMs = 30000;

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
  // No answer in time: the error. The socket is left as it is: an answer
  // that still comes is taken. (Cancelling the progress window ends only
  // the wait, as on every form: a connection that still comes up is
  // pinged, and an answer that still comes is taken.)
  void ReplyTimedOut() override;

  DECLARE_MESSAGE_MAP()

 private:
  bool SendPing();
  // Progress closed, the socket closed when asked (TCP), the error shown.
  void Fail(bool closeSocket);

  UINT m_progressTitle;
  UINT m_progressText;
  bool m_passed = false;
};
