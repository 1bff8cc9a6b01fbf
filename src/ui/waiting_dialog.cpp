/*
 * Carries a request from sending to its last reply, driven by window messages. The derived class
 * holds the pending request and progress window; this class holds only the optional reply timer,
 * null until UseReplyTimer runs. A final reply resets all three through EndWait, while a cancel or
 * time-out stops the timer and leaves the rest to the virtual hooks.
 */
#include "ui/waiting_dialog.h"

#include "net/packet.h"
#include "net/pending_request.h"
#include "net/transport.h"
#include "session/session.h"
#include "ui/app_messages.h"
#include "ui/message_box.h"

BEGIN_MESSAGE_MAP(CWaitingDialog, CStackedDialog)
ON_MESSAGE(WM_PROGRESS_CANCELLED, &CWaitingDialog::OnProgressCancelled)
ON_MESSAGE(WM_PACKET_ARRIVED, &CWaitingDialog::OnPacketArrived)
ON_WM_TIMER()
END_MESSAGE_MAP()

CWaitingDialog::CWaitingDialog(UINT templateId, CWnd* parent, DialogKind kind, Stacking stacking)
    : CStackedDialog(templateId, parent, kind, stacking) {}

CWaitingDialog::~CWaitingDialog() = default;

bool CWaitingDialog::IsWaiting() const { return WaitedRequest().IsOpen(); }

void CWaitingDialog::UseReplyTimer(UINT_PTR id, UINT timeoutMs) {
  m_timer = std::make_unique<ReplyTimer>(*this, id, timeoutMs);
}

// ---- Sending ------------------------------------------------------------------------------------

bool CWaitingDialog::SendRequest(const CString& title, const CString& text, const TransportSend& send,
                                 ReplyLimit limit) {
  OpenProgressWindow(title, text);
  return QueueRequest(send, limit);
}

bool CWaitingDialog::QueueRequest(const TransportSend& send, ReplyLimit limit) {
  CTransport* transport = GetTransport();
  // Without a transport the builder never runs, and kNotConnected takes the same failure path as a
  // refused send.
  const SendResult queued = transport ? WaitedRequest().Send(*transport, m_hWnd, [&] { return send(*transport); })
                                      : SendResult::kNotConnected;
  if (!queued) {
    WaitedRequest().Clear();
    CloseProgressWindow();
    ShowConnectionError(this);
    return false;
  }
  // Started only once the request is queued, so a refused one leaves no new time-out behind.
  if (m_timer && limit == ReplyLimit::kTimed) m_timer->Restart();
  return true;
}

void CWaitingDialog::EndWait() {
  WaitedRequest().Clear();
  if (m_timer) m_timer->Stop();
  CloseProgressWindow();
}

// ---- Hooks a screen overrides ---------------------------------------------------------------------

bool CWaitingDialog::IsReplyType(short) const { return true; }

bool CWaitingDialog::EndsWait(short) const { return true; }

void CWaitingDialog::PartReplyArrived(short, std::vector<CPacket>&) {}

void CWaitingDialog::ReplyArrived(short, std::vector<CPacket>&) {}

void CWaitingDialog::ReplyTimedOut() { CloseProgressWindow(); }

bool CWaitingDialog::TimerElapsed(UINT_PTR) { return false; }

// ---- The wait -----------------------------------------------------------------------------------

LRESULT CWaitingDialog::OnPacketArrived(WPARAM wParam, LPARAM lParam) {
  const short type = static_cast<short>(wParam);
  if (!IsReplyType(type)) return 0;
  CTransport* transport = GetTransport();
  std::vector<CPacket> replies;
  // Nothing taken: another message already handled this reply, or it
  // answers a request given up.
  if (!transport || !WaitedRequest().TakeReplies(*transport, m_hWnd, wParam, lParam, replies)) return 0;
  // A part reply leaves the request open and does not restart the timer: one arriving 30 s into a
  // 40 s limit leaves 10 s, unless the hook restarts it.
  if (!EndsWait(type)) {
    PartReplyArrived(type, replies);
    return 0;
  }
  // Must precede the hook: ReplyArrived may send the next request, which a later EndWait would
  // clear.
  EndWait();
  ReplyArrived(type, replies);
  return 0;
}

LRESULT CWaitingDialog::OnProgressCancelled(WPARAM, LPARAM) {
  // The request stays open here, so a late reply is still taken unless ProgressCancelled clears
  // it.
  if (m_timer) m_timer->Stop();
  ProgressCancelled();
  return 0;
}

void CWaitingDialog::OnTimer(UINT_PTR id) {
  if (m_timer && m_timer->IsThis(id)) {
    // Stopped before the hook, so a timer restarted by a retry there keeps running.
    m_timer->Stop();
    ReplyTimedOut();
    return;
  }
  if (!TimerElapsed(id)) CStackedDialog::OnTimer(id);
}
