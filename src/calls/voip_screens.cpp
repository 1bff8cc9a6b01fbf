#include "calls/voip_screens.h"

#include "app/main_dlg.h"
#include "calls/accept_dlg.h"
#include "calls/voip_rtc_dlg.h"
#include "core/message.h"

int RunIncomingCallPrompt(CWnd* owner, const CString& text) {
  CMainDlg* main = GetMainDlg();
  if (!main || !main->GetVoipEngine()) return IDCANCEL;
  CAcceptDlg prompt(*main->GetVoipEngine(), owner);
  prompt.SetText(text);
  return prompt.DoModal() == IDOK ? IDOK : IDCANCEL;
}

void RunCallWindow(CWnd* owner) {
  CMainDlg* main = GetMainDlg();
  if (!main || !main->GetVoipEngine()) return;
  VoIPRTCDlg window(*main->GetVoipEngine(), owner);
  window.DoModal();
}

// The phone's ring file does not exist here; the prompt itself is the signal.
void RingIncomingCall(bool) {}
