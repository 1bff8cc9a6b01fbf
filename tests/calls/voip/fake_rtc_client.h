#pragma once

// A scripted RTC client: it records what the engine asks of it, answers
// with the results a test sets, and lets the test raise events to the sink.
// Like the real client it raises events of its own, later and in order:
// "registering" when a profile is enabled, "unregistering" and "not
// registered" when one is disabled; they reach the sink before the next
// event the test raises, or on Flush().

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rtc/rtc_client.h"

namespace voip_test {

class FakeSession : public rtc::IRTCSession, public rtc::IRTCSessionCallControl {
 public:
  explicit FakeSession(std::u16string remote = u"10.0.0.5") : m_remote(std::move(remote)) {}
  HRESULT Answer() override {
    ++answers;
    return answerResult;
  }
  HRESULT Terminate(rtc::TerminateReason reason) override {
    terminations.push_back(reason);
    return S_OK;
  }
  HRESULT GetType(rtc::SessionType* type) override {
    *type = rtc::SessionType::kPcToPc;
    return S_OK;
  }
  IRTCSessionCallControl* CallControl() override { return this; }
  std::u16string RemoteHost() const override { return m_remote; }
  rtc::MediaStats GetMediaStats() const override { return {}; }
  HRESULT Hold(long) override {
    holds.push_back(true);
    return holdResult;
  }
  HRESULT UnHold(long) override {
    holds.push_back(false);
    return holdResult;
  }

  HRESULT answerResult = S_OK;
  HRESULT holdResult = S_OK;
  int answers = 0;
  std::vector<rtc::TerminateReason> terminations;
  std::vector<bool> holds;

 private:
  std::u16string m_remote;
};

struct FakeProfile : rtc::IRTCProfile {
  explicit FakeProfile(std::u16string text) : xml(std::move(text)) {}
  std::u16string Key() const override { return u"fake"; }
  std::u16string xml;
};

// What the client saw, kept by the test after the engine took the client.
struct FakeRtcState {
  rtc::IRTCEventNotification* sink = nullptr;
  std::vector<std::u16string> profiles;  // every profile created
  std::vector<const rtc::IRTCProfile*> enabled;
  std::vector<const rtc::IRTCProfile*> disabled;
  std::shared_ptr<rtc::IRTCProfile> lastEnabled;
  // Events the client raised and the sink has not had yet.
  mutable std::deque<rtc::RtcEvent> pending;
  // Names the client resolves (others are addresses already).
  std::map<std::u16string, std::u16string> resolves;
  rtc::ListenMode listen = rtc::ListenMode::kNone;
  HRESULT initializeResult = S_OK;
  HRESULT createProfileResult = S_OK;
  HRESULT enableResult = S_OK;
  bool shutDown = false;

  // Profiles enabled and not disabled since.
  std::size_t EnabledNow() const { return enabled.size() - disabled.size(); }

  void Flush() const {
    while (!pending.empty()) {
      const rtc::RtcEvent e = pending.front();
      pending.pop_front();
      if (sink) sink->Event(e);
    }
  }
  void Raise(const rtc::RtcEvent& event) const {
    Flush();
    if (sink) sink->Event(event);
  }
  static rtc::RtcEvent RegistrationEvent(const std::shared_ptr<rtc::IRTCProfile>& profile, rtc::RegistrationState state,
                                         long status) {
    rtc::RtcEvent e;
    e.type = rtc::EventType::kRegistrationStateChange;
    e.registrationState = state;
    e.statusCode = status;
    e.profile = profile;
    return e;
  }
  // The registrar's address as the client resolves it from the profile.
  std::u16string RegistrarAddress(const std::shared_ptr<rtc::IRTCProfile>& profile) const {
    const auto* fake = dynamic_cast<const FakeProfile*>(profile.get());
    if (!fake) return {};
    const std::u16string marker = u"role='registrar'";
    const std::size_t role = fake->xml.find(marker);
    const std::size_t addr = fake->xml.rfind(u"addr='", role);
    if (role == std::u16string::npos || addr == std::u16string::npos) return {};
    const std::size_t start = addr + 6;
    const std::u16string host = fake->xml.substr(start, fake->xml.find_first_of(u":'", start) - start);
    const auto found = resolves.find(host);
    return found == resolves.end() ? host : found->second;
  }
  // A registration event of the profile enabled last.
  void Registration(rtc::RegistrationState state, long status = 0) const {
    rtc::RtcEvent e = RegistrationEvent(lastEnabled, state, status);
    if (state == rtc::RegistrationState::kRegistered) e.registrarAddress = RegistrarAddress(lastEnabled);
    Raise(e);
  }
  void Session(const std::shared_ptr<FakeSession>& session, rtc::SessionState state) const {
    rtc::RtcEvent e;
    e.type = rtc::EventType::kSessionStateChange;
    e.sessionState = state;
    e.session = session;
    Raise(e);
  }
  void Participant(const std::shared_ptr<FakeSession>& session) const {
    rtc::RtcEvent e;
    e.type = rtc::EventType::kParticipantStateChange;
    e.participantState = rtc::ParticipantState::kIncoming;
    e.session = session;
    e.participantName = u"gateway";
    Raise(e);
  }
  // The gateway's SIP call arrives: the session and its participant.
  void Arrive(const std::shared_ptr<FakeSession>& session) const {
    Session(session, rtc::SessionState::kIncoming);
    Participant(session);
  }
};

class FakeRtcClient : public rtc::IRTCClient, public rtc::IRTCClientProvisioning {
 public:
  explicit FakeRtcClient(std::shared_ptr<FakeRtcState> state) : m_state(std::move(state)) {}
  HRESULT Initialize() override { return m_state->initializeResult; }
  HRESULT Shutdown() override {
    m_state->shutDown = true;
    return S_OK;
  }
  HRESULT PutPreferredAEC(bool) override { return S_OK; }
  HRESULT PutEventFilter(long) override { return S_OK; }
  HRESULT Advise(rtc::IRTCEventNotification* sink) override {
    m_state->sink = sink;
    return S_OK;
  }
  HRESULT PutListenForIncomingSessions(rtc::ListenMode mode) override {
    m_state->listen = mode;
    return S_OK;
  }
  IRTCClientProvisioning* Provisioning() override { return this; }
  HRESULT CreateProfile(const std::u16string& xml, std::shared_ptr<rtc::IRTCProfile>* profile) override {
    m_state->profiles.push_back(xml);
    if (m_state->createProfileResult < 0) return m_state->createProfileResult;
    *profile = std::make_shared<FakeProfile>(xml);
    return S_OK;
  }
  HRESULT EnableProfile(const std::shared_ptr<rtc::IRTCProfile>& profile, long) override {
    m_state->enabled.push_back(profile.get());
    m_state->lastEnabled = profile;
    if (m_state->enableResult >= 0) {
      m_state->pending.push_back(FakeRtcState::RegistrationEvent(profile, rtc::RegistrationState::kRegistering, 0));
    }
    return m_state->enableResult;
  }
  HRESULT DisableProfile(const std::shared_ptr<rtc::IRTCProfile>& profile) override {
    m_state->disabled.push_back(profile.get());
    m_state->pending.push_back(FakeRtcState::RegistrationEvent(profile, rtc::RegistrationState::kUnregistering, 0));
    m_state->pending.push_back(FakeRtcState::RegistrationEvent(profile, rtc::RegistrationState::kNotRegistered, 0));
    return S_OK;
  }

 private:
  std::shared_ptr<FakeRtcState> m_state;
};

}  // namespace voip_test
