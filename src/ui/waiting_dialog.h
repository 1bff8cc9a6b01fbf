#pragma once

// CWaitingDialog: a screen that sends a request and waits for its replies,
// one request at a time, with a progress window in front meanwhile. It owns
// the wait every such screen shares (forms, list menus, popup lists), so a
// screen writes only what is its own:
//  - SendRequest opens the progress window and queues the request; one the
//    transport refuses closes the window again and shows the connection
//    error. The reply timer, when the screen has one, starts with it.
//  - WM_PACKET_ARRIVED: only the replies to the request waited for are
//    taken (by the number the transport gave it), so an answer to a request
//    given up or to an older one is dropped. A reply that ends the wait
//    clears the request, stops the reply timer and closes the progress
//    window before ReplyArrived sees it.
//  - WM_PROGRESS_CANCELLED: the reply timer stops; ProgressCancelled.
//  - WM_TIMER: the reply timer ran out: it stops; ReplyTimedOut. Other
//    timers go to TimerElapsed.
//
// Where the request and the progress window live is the derived base's (a
// form keeps them in its CFormScreen, a list menu in its ListMenu, a popup
// list in the dialog itself): it gives them through WaitedRequest,
// OpenProgressWindow and CloseProgressWindow.

#include <functional>
#include <memory>
#include <vector>

#include "afx/cstring.h"
#include "net/send_result.h"
#include "ui/reply_timer.h"
#include "ui/stacked_dialog.h"

class CPacket;
class CPendingRequest;
class CTransport;

// Whether the reply timer (when the screen has one) limits a request's wait.
enum class ReplyLimit { kTimed, kUntimed };

class CWaitingDialog : public CStackedDialog {
 public:
  CWaitingDialog(UINT templateId, CWnd* parent, DialogKind kind = DIALOG_KIND_NORMAL,
                 Stacking stacking = Stacking::kOnStack);
  ~CWaitingDialog() override;

  // ---- For tests ----
  // A request is waited for.
  bool IsWaiting() const;
  bool IsTimerRunning() const { return m_timer && m_timer->IsRunning(); }

 protected:
  using TransportSend = std::function<SendResult(CTransport&)>;
  // Queues a request (a transport builder's call on `send`) with the
  // progress window up showing `title` and `text`, and starts the reply
  // timer's full limit. False, with the window closed and the connection
  // error shown, when it was not queued.
  bool SendRequest(const CString& title, const CString& text, const TransportSend& send,
                   ReplyLimit limit = ReplyLimit::kTimed);
  // The same with the progress window already up.
  bool QueueRequest(const TransportSend& send, ReplyLimit limit = ReplyLimit::kTimed);
  // The wait is over: nothing is waited for, the reply timer stops and the
  // progress window closes.
  void EndWait();

  // A time limit on the replies (see ReplyTimer); SendRequest starts it.
  void UseReplyTimer(UINT_PTR id, UINT timeoutMs);
  ReplyTimer& Timer() { return *m_timer; }
  const ReplyTimer& Timer() const { return *m_timer; }

  // ---- Where the wait lives ----
  virtual CPendingRequest& WaitedRequest() = 0;
  virtual const CPendingRequest& WaitedRequest() const = 0;
  virtual void OpenProgressWindow(const CString& title, const CString& text) = 0;
  virtual void CloseProgressWindow() = 0;

  // ---- The screen's own ----
  // Which packets answer this screen's requests (all, unless told).
  virtual bool IsReplyType(short type) const;
  // Whether a reply of this type ends the wait (all, unless told); one
  // that does not is taken, PartReplyArrived sees it and the wait goes on.
  virtual bool EndsWait(short type) const;
  // Replies taken that do not end the wait (dropped, unless told).
  virtual void PartReplyArrived(short type, std::vector<CPacket>& replies);
  // The replies that ended the wait; the wait is over.
  virtual void ReplyArrived(short type, std::vector<CPacket>& replies);
  // The progress window was cancelled; the reply timer is stopped.
  virtual void ProgressCancelled() = 0;
  // The reply timer ran out: it is stopped; the default closes the
  // progress window (the request stays waited for unless the screen
  // clears it).
  virtual void ReplyTimedOut();
  // Another WM_TIMER: true when it was the screen's own.
  virtual bool TimerElapsed(UINT_PTR id);

  // ---- The shared message handlers ----
  // Takes the replies to the open request; see the hooks above.
  afx_msg virtual LRESULT OnPacketArrived(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnProgressCancelled(WPARAM wParam, LPARAM lParam);
  afx_msg void OnTimer(UINT_PTR id);

  DECLARE_MESSAGE_MAP()

 private:
  std::unique_ptr<ReplyTimer> m_timer;
};
