#pragma once

// The VoIP engine's screens as it opens them: the incoming-call prompt with
// its ring, and the call-in-progress window. Each runs modally over `owner`.

#include "afx/cstring.h"

class CWnd;

// IDOK when the call was accepted, IDCANCEL otherwise (Reject, time-out,
// the caller hung up).
int RunIncomingCallPrompt(CWnd* owner, const CString& text);
// Returns when the call window has closed.
void RunCallWindow(CWnd* owner);
// Starts or stops the looping ring of an incoming call.
void RingIncomingCall(bool on);
bool IsRinging();
