#include "calls/voip_screens.h"

#include "calls/accept_dlg.h"
#include "calls/voip_rtc_dlg.h"
#include "core/message.h"
#include "session/session.h"

int RunIncomingCallPrompt(CWnd* owner, const CString& text) {
  CSession* session = GetSession();
  if (!session || !session->Voip()) return IDCANCEL;
  CAcceptDlg prompt(*session->Voip(), owner);
  prompt.SetText(text);
  return prompt.DoModal() == IDOK ? IDOK : IDCANCEL;
}

void RunCallWindow(CWnd* owner) {
  CSession* session = GetSession();
  if (!session || !session->Voip()) return;
  VoIPRTCDlg window(*session->Voip(), owner);
  window.DoModal();
}

// The phone's ring file does not exist here; the prompt itself is the signal.
void RingIncomingCall(bool) {}
