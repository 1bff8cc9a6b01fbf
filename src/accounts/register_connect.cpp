/*
 * Connects to the gateway for screens that run without a login, using the saved connection type,
 * and gives them a port parser and an error box. Over TCP the outcome reaches the window later as
 * a message; otherwise it is returned at once.
 */
#include "accounts/register_connect.h"

#include "afx/cwnd.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "store/settings_store.h"
#include "ui/message_box.h"

SelfConnect ConnectForAccountScreen(CWnd* window) {
  CSession* session = GetSession();
  if (!session || !window) return SelfConnect::kFailed;
  const int connectType = ReadConnectType();
  session->SetConnectType(connectType);
  CTransport& transport = session->Transport();
  transport.SetMode(connectType);
  // Set before connecting, so that the outcome is reported to this window.
  transport.SetNotifyWindow(window->m_hWnd);
  if (connectType == TRANSPORT_TCP) {
    // Connect always queues; a failure comes back as WM_GATEWAY_LOST.
    transport.Connect(ReadServer(), ParseSavedPort(ReadPort()));
    return SelfConnect::kConnecting;
  }
  transport.AbortTcp();
  return transport.EstablishConnection() ? SelfConnect::kConnected : SelfConnect::kFailed;
}

int ParseSavedPort(const CString& text) {
  int i = 0;
  const int n = text.GetLength();
  while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  long value = 0;
  // The limit stops a long digit string from overflowing: 1234567890 ends as 1234567. The port
  // range is not checked here.
  for (; i < n && text[i] >= u'0' && text[i] <= u'9' && value < 1000000; ++i) value = value * 10 + (text[i] - u'0');
  return static_cast<int>(negative ? -value : value);
}

void ShowAccountError(CWnd* parent, LPCTSTR text) {
  ShowMessageBox(parent, res::LoadStringResource(IDS_ERROR), text, MESSAGE_BOX_ERROR, IDR_MENU_BACK);
}
