#pragma once

// SipRtcClient: the RTC client over the SIP stack. Profiles are parsed on
// creation; enabling one starts a SipAgent on the stack's thread, disabling
// it un-registers and closes that agent. The stack's thread is joined when
// the client shuts down (or is destroyed) as its last user.

#include <atomic>
#include <map>
#include <memory>

#include "rtc/rtc_client.h"
#include "rtc/sip_profile.h"

namespace rtc {

class ReLoop;
class RtcEventPump;
class SipAgent;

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

  std::shared_ptr<ReLoop> m_loop;
  std::shared_ptr<RtcEventPump> m_pump;
  std::shared_ptr<std::atomic<int>> m_listenMode = std::make_shared<std::atomic<int>>(0);
  // Agents by profile, touched on the stack's thread only.
  std::map<const IRTCProfile*, std::unique_ptr<SipAgent>> m_agents;
  // Agents closing (waiting for their un-REGISTER), stack thread only.
  std::map<SipAgent*, std::unique_ptr<SipAgent>> m_closing;
};

}  // namespace rtc
