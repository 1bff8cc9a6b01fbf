#pragma once

// CallBackSequence: the paid call-back as a form runs it on its own fields.
// "Call Now" asks the gateway for the terms of a call between the form's
// origin and destination (PKT_CALL_BACK, field 4 = 1) and shows them in a
// "Confirm" box; once the user confirms there, it requests the call itself
// for the same numbers (field 4 = 0), and the gateway's "Success" ends the
// form. "Help?" fetches a help text and shows it in the help viewer. Each
// request waits under the form's modeless progress window; the call-back
// and its help (topic 4) have a reply limit of 80 s (timer 751), after
// which "time out" is shown.
//
// The call-back form runs it all the time; the VoIP call form runs it while
// "Use VOIP Over Wifi" is cleared, and fetches its VoIP help through it too.
// The form keeps it as a member after its CFormScreen and hands it its
// WM_PACKET_ARRIVED, WM_POPUP_CONFIRMED, WM_PROGRESS_CANCELLED and WM_TIMER.
// Only the reply to the request waited for (by its transaction id) is
// taken; a late reply to a cancelled, timed-out or older request is dropped.

#include <functional>

#include "afx/cstring.h"
#include "core/win_types.h"
#include "ui/popup_answer.h"
#include "ui/reply_timer.h"

class CFormScreen;
class CWnd;

class CallBackSequence {
 public:
  enum Stage { STAGE_ASK_TERMS = 1, STAGE_REQUEST_CALL = 2 };

  static constexpr UINT_PTR kReplyTimer = 751;
  static constexpr UINT kReplyTimeoutMs = 80000;
  static constexpr int kHelpTopic = 4;

  // `owner` is the form's dialog and `form` its form screen (progress
  // window, busy state, the request waited for). `succeeded` ends the form
  // once the gateway has taken the call (its OnOK).
  CallBackSequence(CWnd& owner, CFormScreen& form, std::function<void()> succeeded);
  CallBackSequence(const CallBackSequence&) = delete;
  CallBackSequence& operator=(const CallBackSequence&) = delete;

  // "Call Now": stage 1 for these numbers. An empty number is refused with
  // its "Error" box and nothing is sent.
  void Start(const CString& destination, const CString& origin);
  // "Help?" of the call-back: topic 4 under "Make Call", with the limit.
  void RequestHelp();
  // Another help topic under another title. Without the limit a request
  // the transport refuses ends the wait at once with the connection error.
  void RequestHelp(int topic, const CString& title, bool limited);

  void OnPacketArrived(WPARAM wParam, LPARAM lParam);
  void OnPopupConfirmed(WPARAM wParam);
  // The user gave the wait up: its reply, should it come, is no answer.
  void OnProgressCancelled();
  // True when `id` is the reply limit's timer (then acted on).
  bool OnTimer(UINT_PTR id);
  void StopTimer() { m_timer.Stop(); }

  int GetStage() const { return m_stage; }
  bool IsTimerRunning() const { return m_timer.IsRunning(); }

 private:
  void RequestCallBack();
  void ShowTerms(const CString& terms);

  CWnd& m_owner;
  CFormScreen& m_form;
  std::function<void()> m_succeeded;
  ReplyTimer m_timer;
  int m_stage = STAGE_ASK_TERMS;
  // The numbers the terms were quoted for: the confirmed call is placed
  // for exactly these.
  CString m_quotedOrigin;
  CString m_quotedDestination;
  // The "Confirm" box of the terms; other boxes' answers are not ours.
  PopupQuestion m_termsQuestion;
  bool m_termsConfirmed = false;
  // The help viewer's title for the help request out.
  CString m_helpTitle;
};
