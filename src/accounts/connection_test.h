#pragma once

// CConnectionTest: the ping test the connection-type wizard and the manual
// server screen run before they save a connection type. The screen owns
// one, starts it, and hands it the transport's messages and its timer:
//
//   TCP:  connect -> WM_GATEWAY_CONNECTED -> PKT_PING -> WM_PING_ANSWERED
//   HTTP: Connection Manager connection, PKT_PING -> WM_PING_ANSWERED
//
// A modeless progress window shows while it runs (the form is busy). A lost
// or refused connection, or no answer within the time-out, closes it and
// shows the connection error. The first answer is the pass; a late
// connection or a second answer after it is not another one.

#include "afx/cstring.h"
#include "core/win_types.h"

class CDialog;
class CFormScreen;

class CConnectionTest {
 public:
  static constexpr UINT kTimeoutMs = 30000;

  // The progress window's title and text are string ids.
  CConnectionTest(CDialog& owner, CFormScreen& form, UINT_PTR timerId, UINT progressTitle, UINT progressText);

  // Starts a test over TCP to host:port, or over HTTP.
  void StartTcp(const CString& host, int port);
  void StartHttp();

  // The screen's handlers pass these on.
  void OnConnected();
  void OnLost();
  // True for the pass: the progress window is closed and (TCP) the test's
  // socket too; the screen then saves and goes on.
  bool TakeAnswer();
  // After the pass the screen stayed (Back from the welcome screen): the
  // next answer counts again.
  void Rearm() { m_passed = false; }
  // Only the wait ends: a connection that still comes up is pinged, and an
  // answer that still comes is taken.
  void OnProgressCancelled();
  // True when it was the test's timer (no answer in time).
  bool OnTimer(UINT_PTR id);
  void Stop();

  bool IsTimerRunning() const { return m_timer; }

 private:
  bool SendPing();
  void RestartTimer();
  void StopTimer();
  // Progress closed, the socket closed when asked (TCP), the error shown.
  void Fail(bool closeSocket);

  CDialog& m_owner;
  CFormScreen& m_form;
  UINT_PTR m_timerId;
  UINT m_progressTitle;
  UINT m_progressText;
  bool m_timer = false;
  bool m_passed = false;
};
