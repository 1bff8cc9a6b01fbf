#pragma once

// SipRtcClient: the RTC client over the SIP stack. Profiles are parsed on
// creation. Enabling one returns at once: the registrar's name is resolved
// on a thread of its own, then a SipAgent starts on the stack's thread (a
// name that does not resolve, or a stack that cannot start, is reported as
// a registration error). Disabling it un-registers and closes that agent,
// or cancels the start still waiting for the name. Neither waits for the
// stack. The stack's thread is joined when the client shuts down (or is
// destroyed) as its last user.

#include <atomic>
#include <map>
#include <memory>

#include "rtc/rtc_client.h"
#include "rtc/sip_profile.h"

namespace rtc {

class ReLoop;
class RtcEventPump;

class SipRtcClient : public IRTCClient, private IRTCClientProvisioning {
 public:
  SipRtcClient();
  ~SipRtcClient() override;

  HRESULT Initialize() override;
  HRESULT Shutdown() override;
  HRESULT PutPreferredAEC(bool enable) override;
  HRESULT PutEventFilter(long filter) override;
  HRESULT Advise(IRTCEventNotification* sink) override;
  HRESULT PutListenForIncomingSessions(ListenMode mode) override;
  IRTCClientProvisioning* Provisioning() override { return this; }

  HRESULT CreateProfile(const std::u16string& xml, std::shared_ptr<IRTCProfile>* profile) override;
  HRESULT EnableProfile(const std::shared_ptr<IRTCProfile>& profile, long registerFlags) override;
  HRESULT DisableProfile(const std::shared_ptr<IRTCProfile>& profile) override;

 private:
  class Profile;
  struct Agents;

  std::shared_ptr<ReLoop> m_loop;
  std::shared_ptr<RtcEventPump> m_pump;
  std::shared_ptr<std::atomic<int>> m_listenMode = std::make_shared<std::atomic<int>>(0);
  // The agents, shared with the work handed to the stack's thread.
  std::shared_ptr<Agents> m_agents;
  // Profiles enabled and not disabled since (UI thread), held so that no
  // other profile can take the address of one still enabled.
  std::map<const IRTCProfile*, std::shared_ptr<IRTCProfile>> m_enabled;
};

}  // namespace rtc
