// The RTC client over the SIP stack against sipp as registrar and caller,
// on loopback: digest registration, refusal, an INVITE answered with G.711
// flowing both ways, hold and unhold, and the call ended from either side.
// Every wait is bounded; sipp is killed when a test ends.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/message.h"
#include "core/platform_reset.h"
#include "core/utf.h"
#include "rtc/rtc_client.h"
#include "sipp_peer.h"
#include "sipp_scenarios.h"

namespace {

using namespace rtc_test;
using rtc::EventType;
using rtc::RegistrationState;
using rtc::SessionState;

class RecordingSink : public rtc::IRTCEventNotification {
 public:
  void Event(const rtc::RtcEvent& event) override { events.push_back(event); }
  std::vector<rtc::RtcEvent> events;
};

std::u16string ProfileXml(int port, const std::string& password) {
  const std::string server = "127.0.0.1:" + std::to_string(port);
  const std::string xml = "<provision key='1' name='zintu'><user account='" + std::string(kSippUser) + "' password='" +
                          password + "' uri='sip:" + kSippUser + "@" + server + "' name='" + kSippUser +
                          "' allowedauth='digest' /><sipsrv addr='" + server +
                          "' protocol='udp' role='proxy'><session party='First' type='pc2pc' /></sipsrv>"
                          "<sipsrv addr='" +
                          server + "' protocol='udp' role='registrar' /></provision>";
  return utf::Utf8ToUtf16(xml);
}

class SipRtcClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetPlatformForTests();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    m_client = rtc::CreateRtcClient();
    ASSERT_TRUE(m_client);
    ASSERT_EQ(m_client->Initialize(), S_OK);
    ASSERT_EQ(m_client->PutEventFilter(rtc::kEventFilterAll), S_OK);
    ASSERT_EQ(m_client->Advise(&m_sink), S_OK);
  }
  void TearDown() override {
    if (m_client) m_client->Shutdown();
    m_client.reset();
    core::ResetPlatformForTests();
  }

  // Pumps the UI thread's messages until `done` holds; false after the
  // limit. The far end is another process, so this waits on real time.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      core::PumpPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  const rtc::RtcEvent* Find(EventType type, const std::function<bool(const rtc::RtcEvent&)>& match) const {
    for (const auto& event : m_sink.events) {
      if (event.type == type && match(event)) return &event;
    }
    return nullptr;
  }
  bool SawRegistration(RegistrationState state) const {
    return Find(EventType::kRegistrationStateChange,
                [state](const rtc::RtcEvent& e) { return e.registrationState == state; }) != nullptr;
  }
  std::shared_ptr<rtc::IRTCSession> OfferedSession() const {
    const auto* event = Find(EventType::kParticipantStateChange, [](const rtc::RtcEvent& e) {
      return e.participantState == rtc::ParticipantState::kIncoming;
    });
    return event ? event->session : nullptr;
  }
  bool SawSession(SessionState state) const {
    return Find(EventType::kSessionStateChange, [state](const rtc::RtcEvent& e) { return e.sessionState == state; }) !=
           nullptr;
  }

  std::shared_ptr<rtc::IRTCProfile> Enable(int port, const std::string& password) {
    std::shared_ptr<rtc::IRTCProfile> profile;
    EXPECT_EQ(m_client->Provisioning()->CreateProfile(ProfileXml(port, password), &profile), S_OK);
    if (!profile) return nullptr;
    // Listening first: the far end calls as soon as the registration is
    // done, which on a loaded machine can be before this thread runs again.
    EXPECT_EQ(m_client->PutListenForIncomingSessions(rtc::ListenMode::kListenBoth), S_OK);
    EXPECT_EQ(m_client->Provisioning()->EnableProfile(profile, rtc::kRegisterAll), S_OK);
    return profile;
  }

  // Answers the offered call and waits for audio both ways.
  std::shared_ptr<rtc::IRTCSession> AnswerCall() {
    EXPECT_TRUE(PumpUntil([&] { return OfferedSession() != nullptr; }));
    auto session = OfferedSession();
    if (!session) return nullptr;
    EXPECT_TRUE(SawSession(SessionState::kIncoming));
    EXPECT_EQ(session->Answer(), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return SawSession(SessionState::kConnected); }));
    EXPECT_TRUE(PumpUntil([&] {
      const rtc::MediaStats stats = session->GetMediaStats();
      return stats.rtpSent >= 10 && stats.rtpReceived >= 10;
    })) << "sent "
        << session->GetMediaStats().rtpSent << " received " << session->GetMediaStats().rtpReceived;
    return session;
  }

  RecordingSink m_sink;
  std::unique_ptr<rtc::IRTCClient> m_client;
};

TEST_F(SipRtcClientTest, RegistersThroughTheDigestChallengeAndUnregisters) {
  SippPeer peer(Scenario(RegisterPiece(true) + UnregisterPiece()));
  ASSERT_TRUE(peer.Started());
  auto profile = Enable(peer.SipPort(), kSippPassword);
  ASSERT_TRUE(PumpUntil([&] { return SawRegistration(RegistrationState::kRegistered); })) << peer.Output();
  EXPECT_TRUE(SawRegistration(RegistrationState::kRegistering));

  ASSERT_EQ(m_client->Provisioning()->DisableProfile(profile), S_OK);
  EXPECT_TRUE(PumpUntil([&] { return SawRegistration(RegistrationState::kNotRegistered); }));
  EXPECT_TRUE(SawRegistration(RegistrationState::kUnregistering));
  EXPECT_EQ(peer.Wait(std::chrono::seconds(10)), 0) << peer.Output();
}

TEST_F(SipRtcClientTest, AWrongPasswordIsReportedAsARegistrationError) {
  SippPeer peer(Scenario(RegisterPiece(true)));
  ASSERT_TRUE(peer.Started());
  Enable(peer.SipPort(), "wrong");
  ASSERT_TRUE(PumpUntil([&] { return SawRegistration(RegistrationState::kError); })) << peer.Output();
  const auto* error = Find(EventType::kRegistrationStateChange,
                           [](const rtc::RtcEvent& e) { return e.registrationState == RegistrationState::kError; });
  EXPECT_EQ(error->statusCode, 403);
  EXPECT_FALSE(SawRegistration(RegistrationState::kRegistered));
  EXPECT_EQ(peer.Wait(std::chrono::seconds(10)), 0) << peer.Output();
}

TEST_F(SipRtcClientTest, AnAnsweredCallIsHeldResumedAndEndedByTheFarEnd) {
  SippPeer peer(
      Scenario(RegisterPiece(true) + InvitePiece() + HoldUnholdPiece() + FarEndByePiece() + UnregisterPiece()));
  ASSERT_TRUE(peer.Started());
  auto profile = Enable(peer.SipPort(), kSippPassword);
  ASSERT_TRUE(PumpUntil([&] { return SawRegistration(RegistrationState::kRegistered); })) << peer.Output();
  auto session = AnswerCall();
  ASSERT_TRUE(session) << peer.Output();
  rtc::SessionType type = rtc::SessionType::kIm;
  EXPECT_EQ(session->GetType(&type), S_OK);
  EXPECT_EQ(type, rtc::SessionType::kPcToPc);
  EXPECT_EQ(session->RemoteHost(), u"127.0.0.1");

  ASSERT_NE(session->CallControl(), nullptr);
  // On hold nothing is taken from the far end (its echo keeps coming);
  // after unhold the audio flows again.
  EXPECT_EQ(session->CallControl()->Hold(1), S_OK);
  EXPECT_TRUE(PumpUntil([&] {
    const auto before = session->GetMediaStats().rtpReceived;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return session->GetMediaStats().rtpReceived == before;
  }));
  EXPECT_EQ(session->CallControl()->UnHold(1), S_OK);
  const auto resumedFrom = session->GetMediaStats().rtpReceived;
  EXPECT_TRUE(PumpUntil([&] { return session->GetMediaStats().rtpReceived > resumedFrom + 5; }));

  EXPECT_TRUE(PumpUntil([&] { return SawSession(SessionState::kDisconnected); })) << peer.Output();
  ASSERT_EQ(m_client->Provisioning()->DisableProfile(profile), S_OK);
  EXPECT_EQ(peer.Wait(std::chrono::seconds(15)), 0) << peer.Output();
}

TEST_F(SipRtcClientTest, AnAnsweredCallEndedHereSendsBye) {
  SippPeer peer(Scenario(RegisterPiece(true) + InvitePiece() + OurByePiece() + UnregisterPiece()));
  ASSERT_TRUE(peer.Started());
  auto profile = Enable(peer.SipPort(), kSippPassword);
  ASSERT_TRUE(PumpUntil([&] { return SawRegistration(RegistrationState::kRegistered); })) << peer.Output();
  auto session = AnswerCall();
  ASSERT_TRUE(session) << peer.Output();
  EXPECT_EQ(session->Terminate(rtc::TerminateReason::kNormal), S_OK);
  EXPECT_TRUE(PumpUntil([&] { return SawSession(SessionState::kDisconnected); }));
  EXPECT_EQ(session->Terminate(rtc::TerminateReason::kNormal), rtc::kErrInvalidState);
  ASSERT_EQ(m_client->Provisioning()->DisableProfile(profile), S_OK);
  EXPECT_EQ(peer.Wait(std::chrono::seconds(15)), 0) << peer.Output();
}

}  // namespace
