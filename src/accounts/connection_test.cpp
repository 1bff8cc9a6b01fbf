/*
 * Proves a connection with a ping and follows it to an answer, a loss or a time-out. Starting a
 * test shows the progress window, stores the connection type in the main dialog and points the
 * transport at the owner's window; the owner then passes the events back in. Once m_passed is set,
 * further connections, losses and answers are ignored until Rearm.
 */
#include "accounts/connection_test.h"

#include "afx/cdialog.h"
#include "app/main_dlg.h"
#include "net/packet_types.h"
#include "net/transport.h"
#include "res/resources.h"
#include "ui/form_screen.h"
#include "ui/message_box.h"

CConnectionTest::CConnectionTest(CDialog& owner, CFormScreen& form, UINT_PTR timerId, UINT progressTitle,
                                 UINT progressText)
    : m_owner(owner), m_form(form), m_timerId(timerId), m_progressTitle(progressTitle), m_progressText(progressText) {}

void CConnectionTest::StartTcp(const CString& host, int port) {
  CMainDlg* main = GetMainDlg();
  if (!main) return;
  m_form.OpenProgress(res::LoadStringResource(m_progressTitle), res::LoadStringResource(m_progressText));
  main->m_connectType = TRANSPORT_TCP;
  CTransport& transport = main->m_transport;
  transport.SetNotifyWindow(m_owner.m_hWnd);
  transport.SetMode(TRANSPORT_TCP);
  if (!transport.Connect(host, port)) {
    Fail(true);
    return;
  }
  RestartTimer();
}

void CConnectionTest::StartHttp() {
  CMainDlg* main = GetMainDlg();
  if (!main) return;
  CTransport& transport = main->m_transport;
  transport.CloseSocket();  // any TCP connection goes first
  m_form.OpenProgress(res::LoadStringResource(m_progressTitle), res::LoadStringResource(m_progressText));
  main->m_connectType = TRANSPORT_HTTP;
  transport.SetNotifyWindow(m_owner.m_hWnd);
  transport.SetMode(TRANSPORT_HTTP);
  // The ping is sent only if the connection was made, since || stops at the first failure. The
  // socket was already closed above, so Fail need not close it.
  if (!transport.EstablishConnection() || !SendPing()) {
    Fail(false);
    return;
  }
  RestartTimer();
}

bool CConnectionTest::SendPing() {
  CTransport* transport = GetTransport();
  return transport && transport->SendEmptyPacket(m_owner.m_hWnd, PKT_PING) != 0;
}

void CConnectionTest::OnConnected() {
  if (m_passed) return;
  // The ping gets a full wait of its own: connected after 20 s, the answer has until 50 s after
  // the start.
  StopTimer();
  if (!SendPing()) {
    Fail(true);
    return;
  }
  RestartTimer();
}

void CConnectionTest::OnLost() {
  if (m_passed) return;
  StopTimer();
  CMainDlg* main = GetMainDlg();
  Fail(main && main->m_connectType == TRANSPORT_TCP);
}

bool CConnectionTest::TakeAnswer() {
  CMainDlg* main = GetMainDlg();
  if (!main || m_passed) return false;
  // Set before the socket closes, so that a loss reported for that close is ignored by OnLost.
  m_passed = true;
  StopTimer();
  m_form.CloseProgress();
  if (main->m_connectType == TRANSPORT_TCP) main->m_transport.CloseSocket();
  return true;
}

void CConnectionTest::OnProgressCancelled() {
  m_form.SetBusy(false);
  StopTimer();
}

bool CConnectionTest::OnTimer(UINT_PTR id) {
  // Another timer's id is left to the owner.
  if (id != m_timerId) return false;
  // No answer in time. The socket is left as it is: an answer that still
  // comes is taken.
  StopTimer();
  m_form.CloseProgress();
  ShowConnectionError(&m_owner);
  return true;
}

void CConnectionTest::Stop() { StopTimer(); }

void CConnectionTest::RestartTimer() {
  StopTimer();
  m_owner.SetTimer(m_timerId, kTimeoutMs);
  m_timer = true;
}

void CConnectionTest::StopTimer() {
  // m_timer makes a repeated stop harmless, so callers need not check first.
  if (m_timer) m_owner.KillTimer(m_timerId);
  m_timer = false;
}

void CConnectionTest::Fail(bool closeSocket) {
  m_form.CloseProgress();
  if (closeSocket) {
    if (CTransport* transport = GetTransport()) transport->CloseSocket();
  }
  ShowConnectionError(&m_owner);
}
