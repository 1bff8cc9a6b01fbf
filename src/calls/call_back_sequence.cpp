#include "calls/call_back_sequence.h"

#include <utility>
#include <vector>

#include "net/packet.h"
#include "net/packet_types.h"
#include "net/session_decoders.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "ui/form_screen.h"
#include "ui/help_dlg.h"
#include "ui/message_box.h"

namespace {

constexpr LPCTSTR kDestinationRequired = u"Destination Number is required.";
constexpr LPCTSTR kOriginRequired = u"Origin Number is required.";
constexpr LPCTSTR kTimeOut = u"time out";

void ShowError(CWnd* parent, const CString& text) {
  ShowMessageBox(parent, res::LoadStringResource(IDS_ERROR), text, MESSAGE_BOX_ERROR, IDR_MENU_BACK);
}

}  // namespace

CallBackSequence::CallBackSequence(CWnd& owner, CFormScreen& form, std::function<void()> succeeded)
    : m_owner(owner), m_form(form), m_succeeded(std::move(succeeded)), m_timer(owner, kReplyTimer, kReplyTimeoutMs) {}

// ---- Requests --------------------------------------------------------------------------------

void CallBackSequence::Start(const CString& destination, const CString& origin) {
  m_stage = STAGE_ASK_TERMS;
  if (destination.IsEmpty()) {
    ShowError(&m_owner, kDestinationRequired);
    return;
  }
  if (origin.IsEmpty()) {
    ShowError(&m_owner, kOriginRequired);
    return;
  }
  m_quotedDestination = destination;
  m_quotedOrigin = origin;
  RequestCallBack();
}

void CallBackSequence::RequestCallBack() {
  m_form.OpenProgress(
      res::LoadStringResource(IDS_MAKE_CALL),
      res::LoadStringResource(m_stage == STAGE_ASK_TERMS ? IDS_RETRIEVING_INFO : IDS_REQUEST_CALL_BACK));
  // A refused send is not looked at: the reply limit ends the wait.
  if (CTransport* transport = GetTransport()) {
    const HWND window = m_owner.m_hWnd;
    const int stage = m_stage == STAGE_ASK_TERMS ? CALL_BACK_ASK_TERMS : CALL_BACK_PLACE;
    m_form.Request().Send(*transport, window,
                          [&] { return transport->SendCallBack(window, m_quotedOrigin, m_quotedDestination, stage); });
  }
  m_timer.Start();
}

void CallBackSequence::RequestHelp() { RequestHelp(kHelpTopic, res::LoadStringResource(IDS_MAKE_CALL), true); }

void CallBackSequence::RequestHelp(int topic, const CString& title, bool limited) {
  m_helpTitle = title;
  m_form.OpenProgress(title, res::LoadStringResource(IDS_RETRIEVING_HELP));
  CTransport* transport = GetTransport();
  const HWND window = m_owner.m_hWnd;
  const bool sent =
      transport && m_form.Request().Send(*transport, window, [&] { return transport->SendHelpRequest(window, topic); });
  if (limited) {
    m_timer.Start();
  } else if (!sent) {
    m_form.CloseProgress();
    ShowConnectionError(&m_owner);
  }
}

// ---- Answers ----------------------------------------------------------------------------------

void CallBackSequence::OnPacketArrived(WPARAM wParam, LPARAM lParam) {
  const short type = static_cast<short>(wParam);
  if (type != PKT_ERROR && type != PKT_OK && type != PKT_HELP_TEXT) return;
  CTransport* transport = GetTransport();
  if (!transport) return;
  // Nothing taken: not the reply waited for, or another message already
  // handled it.
  std::vector<CPacket> rows;
  if (!m_form.Request().TakeReplies(*transport, m_owner.m_hWnd, wParam, lParam, rows)) return;
  m_form.Request().Clear();
  m_timer.Stop();
  m_form.CloseProgress();
  const CPacket& reply = rows.front();
  switch (type) {
    case PKT_ERROR:
      ShowError(&m_owner, ErrorText(reply));
      break;
    case PKT_OK:
      if (m_stage == STAGE_ASK_TERMS) {
        ShowTerms(ReplyText(reply));
      } else {
        ShowMessageBox(&m_owner, res::LoadStringResource(IDS_SUCCESS), ReplyText(reply), MESSAGE_BOX_INFO,
                       IDR_MENU_CONTINUE);
        m_succeeded();
      }
      break;
    case PKT_HELP_TEXT: {
      CHelpDlg help(&m_owner);
      help.SetTitle(m_helpTitle);
      help.SetText(ReplyText(reply));
      help.DoModal();
      break;
    }
    default:
      break;
  }
}

// The confirmation is noted while the box is open and acted on once it has
// closed, so the stage-2 progress window never opens under the box.
void CallBackSequence::ShowTerms(const CString& terms) {
  m_termsConfirmed = false;
  ShowMessageBox(&m_owner, res::LoadStringResource(IDS_CONFIRM), terms, MESSAGE_BOX_INFO, IDR_MENU_BACK_CONTINUE,
                 m_termsQuestion.Ask());
  m_termsQuestion.Clear();
  // The form may have been closed under the box (a lost session).
  if (!m_termsConfirmed || !m_owner.m_hWnd || !::IsWindow(m_owner.m_hWnd)) return;
  m_termsConfirmed = false;
  m_stage = STAGE_REQUEST_CALL;
  RequestCallBack();
}

// Sent by a box while it is still open. Only the "Confirm" box of the terms
// moves the sequence on: an alert the gateway shows over the form, or any
// other box, must never place a paid call.
void CallBackSequence::OnPopupConfirmed(WPARAM wParam) {
  if (!m_termsQuestion.IsAnswer(wParam)) return;
  m_termsQuestion.Clear();
  m_termsConfirmed = true;
}

void CallBackSequence::OnProgressCancelled() {
  m_form.Request().Clear();
  m_timer.Stop();
  m_form.SetBusy(false);
}

bool CallBackSequence::OnTimer(UINT_PTR id) {
  if (!m_timer.IsThis(id)) return false;
  m_form.Request().Clear();
  m_form.CloseProgress();
  m_timer.Stop();
  ShowError(&m_owner, kTimeOut);
  return true;
}
