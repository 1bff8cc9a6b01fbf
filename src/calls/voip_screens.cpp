#include "calls/voip_screens.h"

#include "core/message.h"

int RunIncomingCallPrompt(CWnd*, const CString&) { return IDCANCEL; }
void RunCallWindow(CWnd*) {}
void RingIncomingCall(bool) {}
