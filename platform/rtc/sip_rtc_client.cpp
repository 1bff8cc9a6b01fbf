#include "rtc/sip_rtc_client.h"

#include <map>
#include <set>
#include <thread>

#include "core/utf.h"
#include "rtc/re_include.h"
#include "rtc/re_loop.h"
#include "rtc/rtc_event_pump.h"
#include "rtc/sip_agent.h"
#include "rtc/sip_resolver.h"

namespace rtc {

class SipRtcClient::Profile : public IRTCProfile {
 public:
  // The profile wipes its password when it goes.
  explicit Profile(SipProfile profile) : m_profile(std::move(profile)) {}
  std::u16string Key() const override { return utf::Utf8ToUtf16(m_profile.key); }
  const SipProfile& Data() const { return m_profile; }

 private:
  SipProfile m_profile;
};

// Everything here is touched on the stack's thread only.
struct SipRtcClient::Agents {
  std::shared_ptr<RtcEventPump> pump;
  std::shared_ptr<std::atomic<int>> listenMode;
  // Profiles whose registrar is being resolved.
  std::set<const IRTCProfile*> starting;
  // Agents by profile.
  std::map<const IRTCProfile*, std::unique_ptr<SipAgent>> running;
  // Agents closing (waiting for their un-REGISTER).
  std::map<SipAgent*, std::unique_ptr<SipAgent>> closing;
  bool shutDown = false;

  void Raise(const std::shared_ptr<IRTCProfile>& profile, RegistrationState state, long status) {
    RtcEvent event;
    event.type = EventType::kRegistrationStateChange;
    event.registrationState = state;
    event.statusCode = status;
    event.profile = profile;
    pump->Raise(std::move(event));
  }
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
  m_agents = std::make_shared<Agents>();
  m_agents->pump = m_pump;
  m_agents->listenMode = m_listenMode;
  return S_OK;
}

HRESULT SipRtcClient::Shutdown() {
  if (!m_loop) return kErrNotInitialized;
  m_listenMode->store(0);
  // Registrations and calls end at once: nobody waits for the far end now.
  // A name still being resolved starts nothing afterwards.
  std::shared_ptr<Agents> agents = m_agents;
  m_loop->Call([agents] {
    agents->shutDown = true;
    agents->starting.clear();
    for (auto& [key, agent] : agents->running) agent->Stop(true, nullptr);
    agents->running.clear();
    for (auto& [key, agent] : agents->closing) agent->Stop(true, nullptr);
    agents->closing.clear();
  });
  m_enabled.clear();
  m_pump->Close();
  m_pump.reset();
  m_agents.reset();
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
  // The text carries the password: its one UTF-8 copy is wiped at once,
  // and moving the parsed profile on wipes what each move leaves behind.
  std::string text = utf::Utf16ToUtf8(xml);
  std::optional<SipProfile> parsed = ParseSipProfile(text);
  WipeText(text);
  if (!parsed) return kErrInvalidProfile;
  *profile = std::make_shared<Profile>(std::move(*parsed));
  return S_OK;
}

HRESULT SipRtcClient::EnableProfile(const std::shared_ptr<IRTCProfile>& profile, long) {
  auto* mine = dynamic_cast<Profile*>(profile.get());
  if (!mine) return E_INVALIDARG;
  if (!m_loop) return kErrNotInitialized;
  if (m_enabled.count(mine)) return kErrInvalidState;
  std::shared_ptr<Agents> agents = m_agents;
  const IRTCProfile* key = mine;
  if (!m_loop->Post([agents, key] { agents->starting.insert(key); })) return kErrStack;
  m_enabled[mine] = profile;

  // The name is looked up on a thread of its own, so that neither this
  // (UI) thread nor the stack's waits for a slow name server. The stack's
  // loop is held weakly: a client gone meanwhile starts nothing.
  std::weak_ptr<ReLoop> weakLoop = m_loop;
  std::shared_ptr<IRTCProfile> owner = profile;
  std::string host = mine->Data().registrarHost;
  std::thread([weakLoop, agents, owner, host] {
    std::string ip;
    const bool resolved = ResolveSipHost(host, &ip);
    std::shared_ptr<ReLoop> loop = weakLoop.lock();
    if (!loop) return;
    // The work holds the loop weakly: its last user must never be the loop's
    // own thread, which cannot join itself.
    loop->Post([weakLoop, agents, owner, resolved, ip] {
      if (agents->shutDown || agents->starting.erase(owner.get()) == 0) return;  // disabled meanwhile
      std::shared_ptr<ReLoop> running = weakLoop.lock();  // the client, not shut down, still holds it
      if (!running) return;
      if (!resolved) {
        agents->Raise(owner, RegistrationState::kError, 0);
        return;
      }
      const auto* data = static_cast<const Profile*>(owner.get());
      auto agent = std::make_unique<SipAgent>(owner, data->Data(), ip, running, agents->pump, agents->listenMode);
      if (agent->Start() != 0) {
        agents->Raise(owner, RegistrationState::kError, 0);
        agent->Stop(true, nullptr);
        return;
      }
      agents->running[owner.get()] = std::move(agent);
    });
  }).detach();
  return S_OK;
}

HRESULT SipRtcClient::DisableProfile(const std::shared_ptr<IRTCProfile>& profile) {
  if (!m_loop) return kErrNotInitialized;
  if (m_enabled.erase(profile.get()) == 0) return kErrInvalidState;
  std::shared_ptr<Agents> agents = m_agents;
  std::shared_ptr<ReLoop> loop = m_loop;
  std::shared_ptr<IRTCProfile> owner = profile;
  m_loop->Post([agents, loop, owner] {
    if (agents->shutDown) return;
    if (agents->starting.erase(owner.get()) != 0) {
      // Never started: it ends as an agent would.
      agents->Raise(owner, RegistrationState::kUnregistering, 0);
      agents->Raise(owner, RegistrationState::kNotRegistered, 0);
      return;
    }
    auto it = agents->running.find(owner.get());
    if (it == agents->running.end()) return;
    SipAgent* agent = it->second.get();
    agents->closing[agent] = std::move(it->second);
    agents->running.erase(it);
    // The agent is freed once its un-REGISTER is done, from the queue so
    // that it is not freed inside its own stack's callback.
    std::weak_ptr<Agents> weakAgents = agents;
    agent->Stop(false, [loop, weakAgents, agent] {
      loop->Post([weakAgents, agent] {
        if (auto alive = weakAgents.lock()) alive->closing.erase(agent);
      });
    });
  });
  return S_OK;
}

}  // namespace rtc
