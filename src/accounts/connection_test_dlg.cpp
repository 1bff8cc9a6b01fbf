/*
 * Runs the ping test inside the dialog itself and decides how the screen ends. A start method
 * records the connection type in the session and directs the transport's messages to this window;
 * the handlers then send the ping, report a failure or take the answer. The recorded type later
 * decides whether a socket has to be closed, and m_passed shuts out messages that come after the
 * pass.
 */
#include "accounts/connection_test_dlg.h"

#include "accounts/login_welcome_dlg.h"
#include "net/packet_types.h"
#include "net/transport.h"
#include "res/resources.h"
#include "session/session.h"
#include "ui/app_messages.h"
#include "ui/message_box.h"

BEGIN_MESSAGE_MAP(CConnectionTestDlg, CFormDialog)
ON_MESSAGE(WM_GATEWAY_CONNECTED, &CConnectionTestDlg::OnGatewayConnected)
ON_MESSAGE(WM_GATEWAY_LOST, &CConnectionTestDlg::OnGatewayLost)
ON_MESSAGE(WM_PING_ANSWERED, &CConnectionTestDlg::OnPingAnswered)
END_MESSAGE_MAP()

CConnectionTestDlg::CConnectionTestDlg(UINT templateId, CWnd* parent, UINT_PTR timerId, UINT progressTitle,
                                       UINT progressText)
    : CFormDialog(templateId, parent, DIALOG_KIND_NORMAL, Stacking::kOffStack),
      m_progressTitle(progressTitle),
      m_progressText(progressText) {
  // The connection and then the ping's answer are waited for.
  UseReplyTimer(timerId, kTestTimeoutMs);
}

void CConnectionTestDlg::StartTcp(const CString& host, int port) {
  CSession* session = GetSession();
  if (!session) return;
  m_form.OpenProgress(res::LoadStringResource(m_progressTitle), res::LoadStringResource(m_progressText));
  session->SetConnectType(TRANSPORT_TCP);
  CTransport& transport = session->Transport();
  // Set before Connect, so that the connection's messages come to this window.
  transport.SetNotifyWindow(m_hWnd);
  transport.SetMode(TRANSPORT_TCP);
  transport.Connect(host, port);
  Timer().Restart();
}

void CConnectionTestDlg::StartHttp() {
  CSession* session = GetSession();
  if (!session) return;
  CTransport& transport = session->Transport();
  transport.CloseSocket();  // any TCP connection goes first
  m_form.OpenProgress(res::LoadStringResource(m_progressTitle), res::LoadStringResource(m_progressText));
  session->SetConnectType(TRANSPORT_HTTP);
  transport.SetNotifyWindow(m_hWnd);
  transport.SetMode(TRANSPORT_HTTP);
  // HTTP pings straight away instead of waiting for WM_GATEWAY_CONNECTED.
  if (!transport.EstablishConnection() || !SendPing()) {
    Fail(false);
    return;
  }
  Timer().Restart();
}

bool CConnectionTestDlg::SendPing() {
  CTransport* transport = GetTransport();
  return transport && transport->SendEmptyPacket(m_hWnd, PKT_PING) == SendResult::kQueued;
}

LRESULT CConnectionTestDlg::OnGatewayConnected(WPARAM, LPARAM) {
  if (m_passed) return 0;
  Timer().Stop();
  if (!SendPing()) {
    Fail(true);
    return 0;
  }
  // The wait starts afresh for the ping, so connecting and answering may each take up to
  // kTestTimeoutMs (30 s).
  Timer().Restart();
  return 0;
}

LRESULT CConnectionTestDlg::OnGatewayLost(WPARAM, LPARAM) {
  if (m_passed) return 0;
  Timer().Stop();
  CSession* session = GetSession();
  Fail(session && session->ConnectType() == TRANSPORT_TCP);
  return 0;
}

LRESULT CConnectionTestDlg::OnPingAnswered(WPARAM, LPARAM) {
  CSession* session = GetSession();
  if (!session || m_passed) return 0;
  // Set first, because messages still reach this window while the welcome screen runs its modal
  // loop; a second answer must not save again or open another welcome screen.
  m_passed = true;
  Timer().Stop();
  m_form.CloseProgress();
  if (session->ConnectType() == TRANSPORT_TCP) session->Transport().CloseSocket();
  SaveTestedConnection();
  if (session->FirstRun()) {
    CLoginWelcomeDlg welcome(this);
    // IDCANCEL here means that Login or Registration was chosen, not that the user went back.
    if (welcome.DoModal() == IDCANCEL) {
      EndAfterWelcome();
    } else {
      m_passed = false;  // Back: the screen stays for another test
    }
    return 0;
  }
  // Called directly rather than through an IDCANCEL command, which the connection-type wizard
  // treats as its Back key and would end with IDOK.
  CDialog::OnCancel();
  return 0;
}

void CConnectionTestDlg::ReplyTimedOut() {
  CFormDialog::ReplyTimedOut();
  ShowConnectionError(this);
}

// Leaves the reply timer alone: the message handlers stop it before they call this.
void CConnectionTestDlg::Fail(bool closeSocket) {
  m_form.CloseProgress();
  if (closeSocket) {
    if (CTransport* transport = GetTransport()) transport->CloseSocket();
  }
  ShowConnectionError(this);
}
