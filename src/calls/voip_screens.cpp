#include "calls/voip_screens.h"

#include <memory>
#include "calls/accept_dlg.h"
#include "calls/voip_rtc_dlg.h"

#include "core/message.h"
#include "rtc/audio_port.h"
#include "session/session.h"

namespace {
// The ring playing now; null when silent.
std::unique_ptr<rtc::AudioPort>& Ring() {
  static std::unique_ptr<rtc::AudioPort> ring;
  return ring;
}
}  // namespace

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

// A generated ring through the sound device; without one the prompt
// itself is the signal.
void RingIncomingCall(bool on) {
  if (!on) {
    Ring().reset();
    return;
  }
  if (!Ring()) Ring() = std::make_unique<rtc::AudioPort>(rtc::AudioPort::Use::kRing);
}

bool IsRinging() { return Ring() != nullptr; }
