#pragma once

// MenuRequest: the one request a list menu waits for, with the menu's
// progress window. Sending opens the progress window with its title and
// text; a request the transport refuses closes it again and shows the
// connection error. A reply counts only when it answers that very request
// (its transaction id); taking it, giving up the wait or the menu's end
// closes the progress window, which then leaves the open-dialog stack.

#include <vector>

#include "afx/cstring.h"
#include "net/packet.h"
#include "net/pending_request.h"
#include "net/transport.h"
#include "session/session.h"
#include "ui/list_menu.h"
#include "ui/message_box.h"
#include "ui/progress_dlg.h"

class MenuRequest {
 public:
  MenuRequest(ListMenu& menu, CWnd& owner) : m_menu(menu), m_owner(owner) {}

  // `send(transport)` queues the request (a transport builder's call).
  // True when it was queued.
  template <class SendFn>
  bool Send(const CString& title, const CString& text, SendFn send) {
    CSession* session = GetSession();
    CTransport* transport = session ? &session->Transport() : nullptr;
    m_menu.OpenProgress();
    if (CProgressDlg* progress = m_menu.GetProgress()) {
      progress->SetTitle(title);
      progress->SetText(text);
    }
    if (!transport || !m_request.Send(*transport, m_owner.m_hWnd, [&] { return send(*transport); })) {
      Close();
      ShowConnectionError(&m_owner);
      return false;
    }
    return true;
  }

  // The first reply to the open request among the packets a
  // WM_PACKET_ARRIVED names; the wait and the progress window end with it.
  // False (and nothing changes) when none answers it.
  bool TakeReply(WPARAM wParam, LPARAM lParam, CPacket* reply);

  // Gives up the wait (a late reply is then dropped) and closes the
  // progress window when it is open.
  void Close();

  bool IsOpen() const { return m_request.IsOpen(); }

 private:
  ListMenu& m_menu;
  CWnd& m_owner;
  CPendingRequest m_request;
};
