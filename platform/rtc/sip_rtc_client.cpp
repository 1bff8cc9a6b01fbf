#include "rtc/sip_rtc_client.h"

#include "core/utf.h"
#include "rtc/re_include.h"
#include "rtc/re_loop.h"
#include "rtc/rtc_event_pump.h"
#include "rtc/sip_agent.h"

namespace rtc {

class SipRtcClient::Profile : public IRTCProfile {
 public:
  explicit Profile(SipProfile profile) : m_profile(std::move(profile)) {}
  std::u16string Key() const override { return utf::Utf8ToUtf16(m_profile.key); }
  const SipProfile& Data() const { return m_profile; }

 private:
  SipProfile m_profile;
};

std::unique_ptr<IRTCClient> CreateRtcClient() { return std::make_unique<SipRtcClient>(); }

SipRtcClient::SipRtcClient() = default;

SipRtcClient::~SipRtcClient() { Shutdown(); }

HRESULT SipRtcClient::Initialize() {
  if (m_loop) return kErrInvalidState;
  auto pump = std::make_shared<RtcEventPump>();
  if (!pump->Valid()) return E_FAIL;
  m_loop = ReLoop::Acquire();
  if (!m_loop) return kErrStack;
  m_pump = std::move(pump);
  return S_OK;
}

HRESULT SipRtcClient::Shutdown() {
  if (!m_loop) return kErrNotInitialized;
  m_listenMode->store(0);
  // Registrations and calls end at once: nobody waits for the far end now.
  m_loop->Call([this] {
    for (auto& [key, agent] : m_agents) agent->Stop(true, nullptr);
    m_agents.clear();
    for (auto& [key, agent] : m_closing) agent->Stop(true, nullptr);
    m_closing.clear();
  });
  m_pump->Close();
  m_pump.reset();
  m_loop.reset();  // the last user joins the stack's thread
  return S_OK;
}

HRESULT SipRtcClient::PutPreferredAEC(bool) { return m_loop ? S_OK : kErrNotInitialized; }

HRESULT SipRtcClient::PutEventFilter(long filter) {
  if (!m_pump) return kErrNotInitialized;
  m_pump->SetFilter(filter);
  return S_OK;
}

HRESULT SipRtcClient::Advise(IRTCEventNotification* sink) {
  if (!m_pump) return kErrNotInitialized;
  m_pump->SetSink(sink);
  return S_OK;
}

HRESULT SipRtcClient::PutListenForIncomingSessions(ListenMode mode) {
  if (!m_loop) return kErrNotInitialized;
  m_listenMode->store(static_cast<int>(mode));
  return S_OK;
}

HRESULT SipRtcClient::CreateProfile(const std::u16string& xml, std::shared_ptr<IRTCProfile>* profile) {
  if (!profile) return E_POINTER;
  if (!m_loop) return kErrNotInitialized;
  std::optional<SipProfile> parsed = ParseSipProfile(utf::Utf16ToUtf8(xml));
  if (!parsed) return kErrInvalidProfile;
  *profile = std::make_shared<Profile>(std::move(*parsed));
  return S_OK;
}

HRESULT SipRtcClient::EnableProfile(const std::shared_ptr<IRTCProfile>& profile, long) {
  auto* mine = dynamic_cast<Profile*>(profile.get());
  if (!mine) return E_INVALIDARG;
  if (!m_loop) return kErrNotInitialized;
  HRESULT result = kErrStack;
  m_loop->Call([&] {
    if (m_agents.count(mine)) {
      result = kErrInvalidState;
      return;
    }
    auto agent = std::make_unique<SipAgent>(mine->Data(), m_loop, m_pump, m_listenMode);
    if (agent->Start() != 0) {
      agent->Stop(true, nullptr);
      return;
    }
    m_agents[mine] = std::move(agent);
    result = S_OK;
  });
  return result;
}

HRESULT SipRtcClient::DisableProfile(const std::shared_ptr<IRTCProfile>& profile) {
  if (!m_loop) return kErrNotInitialized;
  HRESULT result = kErrInvalidState;
  m_loop->Call([&] {
    auto it = m_agents.find(profile.get());
    if (it == m_agents.end()) return;
    SipAgent* agent = it->second.get();
    m_closing[agent] = std::move(it->second);
    m_agents.erase(it);
    // The agent is freed once its un-REGISTER is done, from a timer so that
    // it is not freed inside its own stack's callback.
    agent->Stop(false, [this, agent] { m_loop->Post([this, agent] { m_closing.erase(agent); }); });
    result = S_OK;
  });
  return result;
}

}  // namespace rtc
