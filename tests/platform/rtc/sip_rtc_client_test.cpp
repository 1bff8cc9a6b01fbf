// The RTC client over the SIP stack against sipp as registrar and caller,
// on loopback: digest registration, refusal, an INVITE answered with G.711
// flowing both ways, hold and unhold, and the call ended from either side.
// Every wait is bounded; sipp is killed when a test ends.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/guarded.h"
#include "core/message.h"
#include "core/platform_reset.h"
#include "core/utf.h"
#include "rtc/rtc_client.h"
#include "rtc/rtc_log.h"
#include "rtc/sip_profile.h"
#include "rtc/sip_resolver.h"
#include "sipp_peer.h"
#include "sipp_scenarios.h"
#include "support/memory_scan.h"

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

std::u16string ProfileXml(int port, const std::string& password, const std::string& host = "127.0.0.1") {
  const std::string server = host + ":" + std::to_string(port);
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
    rtc::SetSipResolver(nullptr);
    if (m_client) m_client->Shutdown();
    m_client.reset();
    core::ResetPlatformForTests();
  }

  // Pumps the UI thread's messages until `done` holds; false after the
  // limit. The far end is another process, so this waits on real time.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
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

  std::shared_ptr<rtc::IRTCProfile> Enable(int port, const std::string& password,
                                           const std::string& host = "127.0.0.1") {
    std::shared_ptr<rtc::IRTCProfile> profile;
    EXPECT_EQ(m_client->Provisioning()->CreateProfile(ProfileXml(port, password, host), &profile), S_OK);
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

  // The media goes on to where the far end's last valid description put
  // it: the client sends and sipp's echo comes back, and the port reported
  // is that one. (Loopback delivers within the send: a packet sent
  // anywhere else before this returns is already in its socket.)
  void ExpectMediaAt(const std::shared_ptr<rtc::IRTCSession>& session, int port) {
    const rtc::MediaStats before = session->GetMediaStats();
    EXPECT_TRUE(PumpUntil([&] {
      const rtc::MediaStats now = session->GetMediaStats();
      return now.rtpSent >= before.rtpSent + 10 && now.rtpReceived >= before.rtpReceived + 10;
    })) << "sent "
        << session->GetMediaStats().rtpSent - before.rtpSent << " received "
        << session->GetMediaStats().rtpReceived - before.rtpReceived;
    EXPECT_EQ(session->GetMediaStats().remoteRtpPort, port);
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
  EXPECT_EQ(peer.Wait(std::chrono::seconds(60)), 0) << peer.Output();
}

TEST_F(SipRtcClientTest, AWrongPasswordIsReportedAsARegistrationError) {
  SippPeer peer(Scenario(RegisterPiece(true)));
  ASSERT_TRUE(peer.Started());
  auto profile = Enable(peer.SipPort(), "wrong");
  ASSERT_TRUE(PumpUntil([&] { return SawRegistration(RegistrationState::kError); })) << peer.Output();
  const auto* error = Find(EventType::kRegistrationStateChange,
                           [](const rtc::RtcEvent& e) { return e.registrationState == RegistrationState::kError; });
  EXPECT_EQ(error->statusCode, 403);
  EXPECT_EQ(error->profile, profile);
  EXPECT_FALSE(SawRegistration(RegistrationState::kRegistered));
  // The refused profile, disabled, still ends with events of its own: they
  // name it, so the engine does not take them for the next server's.
  ASSERT_EQ(m_client->Provisioning()->DisableProfile(profile), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return SawRegistration(RegistrationState::kNotRegistered); }));
  for (const auto& event : m_sink.events) EXPECT_EQ(event.profile, profile);
  EXPECT_EQ(peer.Wait(std::chrono::seconds(60)), 0) << peer.Output();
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
  EXPECT_EQ(peer.Wait(std::chrono::seconds(60)), 0) << peer.Output();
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
  EXPECT_EQ(peer.Wait(std::chrono::seconds(60)), 0) << peer.Output();
}

// A slow name server keeps neither the caller nor the stack waiting: the
// profile is enabled at once, and registers when the name has resolved.
// The registered event names the address the registrar's name became.
TEST_F(SipRtcClientTest, EnablingAProfileDoesNotWaitForItsRegistrarsName) {
  SippPeer peer(Scenario(RegisterPiece(true) + UnregisterPiece()));
  ASSERT_TRUE(peer.Started());
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> resolved{false};
  rtc::SetSipResolver([&, released](const std::string& host, std::string* ip) {
    released.wait_for(std::chrono::seconds(60));
    resolved = true;
    if (host != "sip.slow.test") return false;
    *ip = "127.0.0.1";
    return true;
  });
  auto profile = Enable(peer.SipPort(), kSippPassword, "sip.slow.test");
  EXPECT_FALSE(resolved) << "EnableProfile waited for the name server";
  release.set_value();
  ASSERT_TRUE(PumpUntil([&] { return SawRegistration(RegistrationState::kRegistered); })) << peer.Output();
  const auto* registered = Find(EventType::kRegistrationStateChange, [](const rtc::RtcEvent& e) {
    return e.registrationState == RegistrationState::kRegistered;
  });
  EXPECT_EQ(registered->registrarAddress, u"127.0.0.1");
  EXPECT_EQ(registered->profile, profile);
  ASSERT_EQ(m_client->Provisioning()->DisableProfile(profile), S_OK);
  EXPECT_TRUE(PumpUntil([&] { return SawRegistration(RegistrationState::kNotRegistered); }));
  EXPECT_EQ(peer.Wait(std::chrono::seconds(60)), 0) << peer.Output();
}

// A name that does not resolve is a registration error; a profile disabled
// while its name is looked up ends as any other, and never registers.
TEST_F(SipRtcClientTest, UnresolvedOrCancelledNamesEndAsRegistrationsDo) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  rtc::SetSipResolver([released](const std::string& host, std::string* ip) {
    if (host == "sip.never.test") return false;
    released.wait_for(std::chrono::seconds(60));
    *ip = "127.0.0.1";
    return true;
  });
  auto unknown = Enable(5060, kSippPassword, "sip.never.test");
  ASSERT_TRUE(PumpUntil([&] { return SawRegistration(RegistrationState::kError); }));
  const auto* error = Find(EventType::kRegistrationStateChange,
                           [](const rtc::RtcEvent& e) { return e.registrationState == RegistrationState::kError; });
  EXPECT_EQ(error->profile, unknown);
  ASSERT_EQ(m_client->Provisioning()->DisableProfile(unknown), S_OK);

  m_sink.events.clear();
  auto slow = Enable(5060, kSippPassword, "sip.slow.test");
  ASSERT_EQ(m_client->Provisioning()->DisableProfile(slow), S_OK);
  release.set_value();
  ASSERT_TRUE(PumpUntil([&] { return SawRegistration(RegistrationState::kNotRegistered); }));
  EXPECT_TRUE(SawRegistration(RegistrationState::kUnregistering));
  EXPECT_FALSE(SawRegistration(RegistrationState::kRegistering));
  EXPECT_EQ(m_client->Provisioning()->DisableProfile(slow), rtc::kErrInvalidState);
}

// Requests that break RFC 3261 get its error answers, not a call; the
// well-formed INVITE that follows them is the one call offered.
TEST_F(SipRtcClientTest, MalformedInvitesAreAnsweredWithTheirErrors) {
  SippPeer peer(
      Scenario(RegisterPiece(true) + MalformedInvitesPiece() + InvitePiece() + OurByePiece() + UnregisterPiece()));
  ASSERT_TRUE(peer.Started());
  auto profile = Enable(peer.SipPort(), kSippPassword);
  ASSERT_TRUE(PumpUntil([&] { return SawRegistration(RegistrationState::kRegistered); })) << peer.Output();
  auto session = AnswerCall();
  ASSERT_TRUE(session) << peer.Output();
  int offered = 0;
  for (const auto& event : m_sink.events) offered += event.type == EventType::kParticipantStateChange ? 1 : 0;
  EXPECT_EQ(offered, 1);
  EXPECT_EQ(session->Terminate(rtc::TerminateReason::kNormal), S_OK);
  ASSERT_EQ(m_client->Provisioning()->DisableProfile(profile), S_OK);
  EXPECT_EQ(peer.Wait(std::chrono::seconds(60)), 0) << peer.Output();
}

// The client's log lines, kept while the test runs.
class LogCapture {
 public:
  LogCapture() {
    rtc::SetLogSink([this](const std::string& line) { m_lines.Lock()->push_back(line); });
  }
  ~LogCapture() { rtc::SetLogSink(nullptr); }
  int Count(std::string_view text) {
    auto lines = m_lines.Lock();
    return static_cast<int>(std::count_if(
        lines->begin(), lines->end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
  }
  std::string All() {
    std::string all;
    for (const auto& line : *m_lines.Lock()) all += line + "\n";
    return all;
  }

 private:
  Guarded<std::vector<std::string>> m_lines;
};

// What RFC 3261 wants for requests that are not calls to take: an INVITE
// without Via dropped (logged, no answer); offers naming a port beyond
// 65535, a multicast or a broadcast address (also on a line behind a lone
// CR, or as an IPv4-mapped IPv6 address), or no address, refused with 488;
// a missing Call-ID, From or To or a NUL byte in a header answered 400;
// another SIP version 505; OPTIONS answered with what an INVITE would get
// (200 with the capabilities when idle; in the call's dialog, where it
// would be a re-INVITE, 200; in a dialog that does not exist, 481). In the
// call, re-INVITEs with such offers get 488 and the media goes on to where
// the first offer named: sipp's echo keeps coming back. Only the
// well-formed INVITE is offered.
TEST_F(SipRtcClientTest, RequestsAreAnsweredAsRfc3261Says) {
  LogCapture log;
  SippPeer peer(Scenario(RegisterPiece(true) + RequestsHeldToTheRulesPiece() + InvitePiece() + InCallRequestsPiece() +
                         OurByePiece() + UnregisterPiece()));
  ASSERT_TRUE(peer.Started());
  auto profile = Enable(peer.SipPort(), kSippPassword);
  ASSERT_TRUE(PumpUntil([&] { return SawRegistration(RegistrationState::kRegistered); })) << peer.Output();
  auto session = AnswerCall();
  ASSERT_TRUE(session) << peer.Output() << log.All();
  // The refused re-INVITEs are logged as they come.
  ASSERT_TRUE(PumpUntil([&] { return log.Count("SIP offer from 127.0.0.1 refused") >= 13; }))
      << log.All() << peer.Output();
  const std::uint64_t received = session->GetMediaStats().rtpReceived;
  EXPECT_TRUE(PumpUntil([&] { return session->GetMediaStats().rtpReceived >= received + 10; }))
      << "the media no longer reaches the far end";
  EXPECT_EQ(session->GetMediaStats().remoteRtpPort, peer.MediaPort());
  EXPECT_EQ(session->Terminate(rtc::TerminateReason::kNormal), S_OK);
  ASSERT_EQ(m_client->Provisioning()->DisableProfile(profile), S_OK);
  EXPECT_EQ(peer.Wait(std::chrono::seconds(60)), 0) << peer.Output() << log.All();

  int offered = 0;
  for (const auto& event : m_sink.events) offered += event.type == EventType::kParticipantStateChange ? 1 : 0;
  EXPECT_EQ(offered, 1);
  EXPECT_EQ(log.Count("SIP INVITE from 127.0.0.1:" + std::to_string(peer.SipPort()) +
                      " dropped: it has no Via to answer along"),
            1)
      << log.All();
  EXPECT_EQ(log.Count("a media port beyond 65535"), 3) << log.All();
  EXPECT_EQ(log.Count("multicast connection address"), 5) << log.All();
  EXPECT_EQ(log.Count("the broadcast address"), 2) << log.All();
  EXPECT_EQ(log.Count("a network's broadcast address"), 2) << log.All();
  EXPECT_EQ(log.Count("a media stream without a connection address"), 1) << log.All();
}

// A flood of datagrams the stack cannot read, from anyone, writes one log
// line however long it lasts (here: no time passes on the platform clock),
// and how many more there were is told when the agent goes: the debug log
// is not rotated away by it, and nothing goes uncounted.
TEST_F(SipRtcClientTest, AFloodOfUnreadableDatagramsWritesBoundedLogLines) {
  core::ScopedVirtualClock clock;
  LogCapture log;
  constexpr int kFlood = 100;  // within the socket's receive buffer
  SippPeer peer(Scenario(RegisterPiece(true) + UnreadableFloodPiece(kFlood) + UnregisterPiece()));
  ASSERT_TRUE(peer.Started());
  auto profile = Enable(peer.SipPort(), kSippPassword);
  ASSERT_TRUE(PumpUntil([&] { return SawRegistration(RegistrationState::kRegistered); })) << peer.Output();
  // The INVITE behind the flood came in on the same socket after it.
  ASSERT_TRUE(PumpUntil([&] { return log.Count("dropped: it has no Via to answer along") >= 1; }))
      << log.All() << peer.Output();
  EXPECT_EQ(log.Count("dropped: not a message that can be read or answered"), 1) << log.All();

  ASSERT_EQ(m_client->Provisioning()->DisableProfile(profile), S_OK);
  EXPECT_EQ(peer.Wait(std::chrono::seconds(60)), 0) << peer.Output() << log.All();
  EXPECT_TRUE(PumpUntil([&] {
    return log.Count(std::to_string(kFlood - 1) + " more unreadable SIP datagrams not logged one by one") == 1;
  })) << log.All();
}

// A UDP socket on a free loopback port that counts what reaches it: the
// port a refused description named, where no media may go.
class TrapSocket {
 public:
  TrapSocket() {
    for (int attempt = 0; attempt < 20 && m_port == 0; ++attempt) {
      const int port = FreeUdpPort(false);
      const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      addr.sin_port = htons(static_cast<std::uint16_t>(port));
      if (port != 0 && fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
        m_fd = fd;
        m_port = port;
      } else if (fd >= 0) {
        close(fd);
      }
    }
  }
  ~TrapSocket() {
    if (m_fd >= 0) close(m_fd);
  }
  TrapSocket(const TrapSocket&) = delete;
  TrapSocket& operator=(const TrapSocket&) = delete;

  int Port() const { return m_port; }
  // Every datagram that has reached the port so far.
  int Received() {
    char buffer[2048];
    while (recv(m_fd, buffer, sizeof buffer, 0) >= 0) ++m_received;
    return m_received;
  }

 private:
  int m_fd = -1;
  int m_port = 0;
  int m_received = 0;
};

// Descriptions refused in a call change nothing, whether the client's own
// check refuses them (a port on a line behind a lone CR) or the stack
// fails on a line after reading the address and port (a re-INVITE's offer;
// the answer to the client's hold): not one packet goes to the port they
// named, and the media stays with the far end's first offer.
TEST_F(SipRtcClientTest, ARefusedDescriptionLeavesTheMediaWhereItWas) {
  LogCapture log;
  TrapSocket trap;
  ASSERT_NE(trap.Port(), 0);
  SippPeer peer(Scenario(RegisterPiece(true) + InvitePiece() + RefusedInCallDescriptionsPiece(trap.Port()) +
                         OurByePiece() + UnregisterPiece()));
  ASSERT_TRUE(peer.Started());
  auto profile = Enable(peer.SipPort(), kSippPassword);
  ASSERT_TRUE(PumpUntil([&] { return SawRegistration(RegistrationState::kRegistered); })) << peer.Output();
  auto session = AnswerCall();
  ASSERT_TRUE(session) << peer.Output() << log.All();

  ASSERT_TRUE(PumpUntil([&] { return log.Count("SIP offer from 127.0.0.1 refused") >= 2; }))
      << log.All() << peer.Output();
  ExpectMediaAt(session, peer.MediaPort());
  EXPECT_EQ(log.Count("a media port beyond 65535"), 1) << log.All();
  EXPECT_EQ(log.Count("the SIP stack cannot read it"), 1) << log.All();

  EXPECT_EQ(session->CallControl()->Hold(1), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return log.Count("SIP answer from 127.0.0.1 refused") >= 1; }))
      << log.All() << peer.Output();
  // The hold's answer was refused: the call goes on as before it.
  ExpectMediaAt(session, peer.MediaPort());
  EXPECT_EQ(trap.Received(), 0);
  // sipp has the client's ACK: the BYE finds it waiting for it.
  ASSERT_TRUE(PumpUntil([&] { return log.Count("dropped: it has no Via to answer along") >= 1; }))
      << log.All() << peer.Output();

  EXPECT_EQ(session->Terminate(rtc::TerminateReason::kNormal), S_OK);
  ASSERT_EQ(m_client->Provisioning()->DisableProfile(profile), S_OK);
  EXPECT_EQ(peer.Wait(std::chrono::seconds(60)), 0) << peer.Output() << log.All();
  EXPECT_EQ(trap.Received(), 0);
}

// A call offered without a description whose answer, in the ACK, is
// refused has no media anywhere: it ends (BYE), and nothing went to the
// port the refused answer named.
TEST_F(SipRtcClientTest, ARefusedAnswerInTheAckEndsTheCall) {
  LogCapture log;
  TrapSocket trap;
  ASSERT_NE(trap.Port(), 0);
  SippPeer peer(Scenario(RegisterPiece(true) + AnswerInTheAckPiece(trap.Port()) + OurByePiece() + UnregisterPiece()));
  ASSERT_TRUE(peer.Started());
  auto profile = Enable(peer.SipPort(), kSippPassword);
  ASSERT_TRUE(PumpUntil([&] { return SawRegistration(RegistrationState::kRegistered); })) << peer.Output();
  ASSERT_TRUE(PumpUntil([&] { return OfferedSession() != nullptr; })) << peer.Output();
  auto session = OfferedSession();
  EXPECT_EQ(session->Answer(), S_OK);
  EXPECT_TRUE(PumpUntil([&] { return SawSession(SessionState::kDisconnected); })) << peer.Output() << log.All();
  EXPECT_EQ(log.Count("SIP answer from 127.0.0.1 refused: a media port beyond 65535"), 1) << log.All();
  EXPECT_EQ(session->GetMediaStats().rtpSent, 0u);
  ASSERT_EQ(m_client->Provisioning()->DisableProfile(profile), S_OK);
  EXPECT_EQ(peer.Wait(std::chrono::seconds(60)), 0) << peer.Output() << log.All();
  EXPECT_EQ(trap.Received(), 0);
}

// Once the far end has removed the audio stream (port 0) nobody's media is
// taken: a stranger's packets are dropped as at any other time, not taken
// for the far end's.
TEST_F(SipRtcClientTest, AfterTheStreamIsRemovedNoMediaIsTaken) {
  LogCapture log;
  SippPeer peer(
      Scenario(RegisterPiece(true) + InvitePiece() + RemoveStreamPiece() + OurByePiece() + UnregisterPiece()));
  ASSERT_TRUE(peer.Started());
  auto profile = Enable(peer.SipPort(), kSippPassword);
  ASSERT_TRUE(PumpUntil([&] { return SawRegistration(RegistrationState::kRegistered); })) << peer.Output();
  // The far end removes the stream as soon as the call is up.
  ASSERT_TRUE(PumpUntil([&] { return OfferedSession() != nullptr; })) << peer.Output();
  auto session = OfferedSession();
  EXPECT_EQ(session->Answer(), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return SawSession(SessionState::kConnected); })) << peer.Output();
  ASSERT_TRUE(PumpUntil([&] { return session->GetMediaStats().remoteRtpPort == 0; })) << peer.Output();

  const rtc::MediaStats before = session->GetMediaStats();
  const int stranger = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(stranger, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(before.localRtpPort);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  constexpr int kStrangerPackets = 50;
  for (int i = 0; i < kStrangerPackets; ++i) {
    unsigned char packet[12 + 160] = {0x80, 0x00};  // RTP version 2, PCMU
    packet[3] = static_cast<unsigned char>(i);
    packet[11] = 0x42;
    sendto(stranger, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  close(stranger);
  EXPECT_TRUE(PumpUntil([&] { return session->GetMediaStats().rtpDropped >= before.rtpDropped + kStrangerPackets; }))
      << "dropped " << session->GetMediaStats().rtpDropped - before.rtpDropped << " received "
      << session->GetMediaStats().rtpReceived - before.rtpReceived;
  EXPECT_EQ(session->GetMediaStats().rtpReceived, before.rtpReceived);
  // The far end's ACK is in (the BYE would wait for it): its marker came
  // after it.
  ASSERT_TRUE(PumpUntil([&] { return log.Count("dropped: it has no Via to answer along") >= 1; })) << log.All();

  EXPECT_EQ(session->Terminate(rtc::TerminateReason::kNormal), S_OK);
  ASSERT_EQ(m_client->Provisioning()->DisableProfile(profile), S_OK);
  EXPECT_EQ(peer.Wait(std::chrono::seconds(60)), 0) << peer.Output();
}

// Audio from a stranger who found the call's port is dropped; the far
// end's own goes on being played.
TEST_F(SipRtcClientTest, MediaFromAnyoneButTheFarEndIsDropped) {
  SippPeer peer(Scenario(RegisterPiece(true) + InvitePiece() + OurByePiece() + UnregisterPiece()));
  ASSERT_TRUE(peer.Started());
  auto profile = Enable(peer.SipPort(), kSippPassword);
  ASSERT_TRUE(PumpUntil([&] { return SawRegistration(RegistrationState::kRegistered); })) << peer.Output();
  auto session = AnswerCall();
  ASSERT_TRUE(session) << peer.Output();

  const int stranger = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(stranger, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(session->GetMediaStats().localRtpPort);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  constexpr int kStrangerPackets = 200;
  const rtc::MediaStats before = session->GetMediaStats();
  for (int i = 0; i < kStrangerPackets; ++i) {
    unsigned char packet[12 + 160] = {0x80, 0x00};  // RTP version 2, PCMU
    packet[3] = static_cast<unsigned char>(i);
    packet[11] = 0x42;  // its own SSRC
    sendto(stranger, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  close(stranger);
  EXPECT_TRUE(PumpUntil([&] { return session->GetMediaStats().rtpDropped >= before.rtpDropped + kStrangerPackets; }))
      << "dropped " << session->GetMediaStats().rtpDropped;
  // The far end's echo keeps coming (50 packets a second); the stranger's
  // burst is not among it.
  EXPECT_TRUE(PumpUntil([&] { return session->GetMediaStats().rtpReceived >= before.rtpReceived + 5; }));
  const rtc::MediaStats after = session->GetMediaStats();
  EXPECT_LT(after.rtpReceived - before.rtpReceived, static_cast<std::uint64_t>(kStrangerPackets));

  EXPECT_EQ(session->Terminate(rtc::TerminateReason::kNormal), S_OK);
  ASSERT_EQ(m_client->Provisioning()->DisableProfile(profile), S_OK);
  EXPECT_EQ(peer.Wait(std::chrono::seconds(60)), 0) << peer.Output();
}

// ---- Secrets ---------------------------------------------------------------------------------
// Every text below that carries the password is made in one buffer that
// never grows (a grown buffer is freed with a copy of its beginning) and
// wiped when the test is done with it: the scan must find the client's
// copies, not the test's.

std::string RandomSecret(std::size_t length) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(kLetters) - 2);
  std::string secret;
  secret.reserve(length);
  for (std::size_t i = 0; i < length; ++i) secret.push_back(kLetters[pick(seed)]);
  return secret;
}

void Wipe(std::u16string& text) {
  explicit_bzero(text.data(), (text.capacity() + 1) * sizeof(char16_t));
  text.clear();
}

// The scenario with `secret` as the registrar's password.
std::string WithPassword(const std::string& scenario, std::string_view secret) {
  const std::string mark = std::string("password=\"") + kSippPassword + "\"";
  std::string out;
  out.reserve(scenario.size() + 8 * (secret.size() + 16));
  std::size_t at = 0;
  for (std::size_t hit; (hit = scenario.find(mark, at)) != std::string::npos; at = hit + mark.size()) {
    out.append(scenario, at, hit - at).append("password=\"").append(secret).append("\"");
  }
  out.append(scenario, at);
  return out;
}

// As ProfileXml, with `secret` as the password.
std::u16string SecretProfileXml(int port, std::string_view secret) {
  const std::string server = "127.0.0.1:" + std::to_string(port);
  std::u16string xml;
  xml.reserve(1024 + secret.size());
  auto put = [&xml](std::string_view text) {
    for (char c : text) xml.push_back(static_cast<char16_t>(c));
  };
  put("<provision key='1' name='zintu'><user account='");
  put(kSippUser);
  put("' password='");
  put(secret);
  put("' uri='sip:");
  put(kSippUser);
  put("@");
  put(server);
  put("' name='");
  put(kSippUser);
  put("' allowedauth='digest' /><sipsrv addr='");
  put(server);
  put("' protocol='udp' role='proxy'><session party='First' type='pc2pc' /></sipsrv><sipsrv addr='");
  put(server);
  put("' protocol='udp' role='registrar' /></provision>");
  return xml;
}

// After a registration and its un-registration, with the profile let go,
// no copy of the password or of the profile's text is left anywhere in
// the process (heap, anonymous mappings, stacks): none in the reader's
// buffers, none left behind by a move, none in the stack's digest state.
// A short password lives inside the strings that hold it, a long one on
// the heap.
class SipSecretScanTest : public SipRtcClientTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(SipSecretScanTest, NoCopyOfThePasswordOrTheProfileOutlivesTheUnregistration) {
  test_support::MemoryScan scan;
  std::string secret = RandomSecret(GetParam());
  scan.AddText("password", secret);
  scan.AddText("profile's beginning", "<provision key='1' name='zintu'><user account='alice' password='");

  std::string scenario = WithPassword(Scenario(RegisterPiece(true) + UnregisterPiece()), secret);
  SippPeer peer(scenario);
  rtc::WipeText(scenario);
  ASSERT_TRUE(peer.Started());
  std::string registrarLine =
      "<sipsrv addr='127.0.0.1:" + std::to_string(peer.SipPort()) + "' protocol='udp' role='registrar' />";
  scan.AddText("registrar line", registrarLine);
  rtc::WipeText(registrarLine);

  std::u16string xml = SecretProfileXml(peer.SipPort(), secret);
  rtc::WipeText(secret);
  std::shared_ptr<rtc::IRTCProfile> profile;
  ASSERT_EQ(m_client->Provisioning()->CreateProfile(xml, &profile), S_OK);
  Wipe(xml);
  ASSERT_EQ(m_client->PutListenForIncomingSessions(rtc::ListenMode::kListenBoth), S_OK);
  ASSERT_EQ(m_client->Provisioning()->EnableProfile(profile, rtc::kRegisterAll), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return SawRegistration(RegistrationState::kRegistered); })) << peer.Output();
  ASSERT_EQ(m_client->Provisioning()->DisableProfile(profile), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return SawRegistration(RegistrationState::kNotRegistered); }));
  ASSERT_EQ(peer.Wait(std::chrono::seconds(10)), 0) << peer.Output();  // the un-REGISTER was answered
  m_sink.events.clear();                                               // the events hold the profile
  profile.reset();

  // The agent goes on the stack's thread once its un-REGISTER is done.
  std::vector<test_support::MemoryScan::Hit> hits;
  EXPECT_TRUE(PumpUntil(
      [&] {
        hits = scan.Run();
        return hits.empty();
      },
      std::chrono::seconds(10)))
      << test_support::MemoryScan::Describe(hits);
}

// gcc says so with a macro, clang with a feature.
#if defined(__SANITIZE_THREAD__)
#define UNDER_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define UNDER_THREAD_SANITIZER 1
#endif
#endif

#if defined(__x86_64__)
// A thread starts with its parent's registers. Were the program's symbols
// bound lazily, the new thread's first call of a function not yet bound
// would save the vector registers on its stack, and what a secret left in
// them outlives the thread (the client's password did, on the optimised
// build): the programs bind every symbol, the shared libraries' too, at
// start-up instead. The stack of the finished thread is scanned with the
// rest.
TEST(MemoryScanTest, NoSecretLeftInVectorRegistersReachesANewThreadsStack) {
#if defined(UNDER_THREAD_SANITIZER)
  // ThreadSanitizer's runtime starts every thread through an assembly
  // thunk of its own (__tsan_trace_switch_thunk, from ThreadStart) that
  // saves all vector registers on the new thread's stack, as a lazy binding
  // would: the copy it leaves is the sanitizer's, made before the program
  // runs a line of the thread. The scan holds in the builds without it.
  GTEST_SKIP() << "ThreadSanitizer's thread start saves the vector registers on the thread's stack";
#endif
  test_support::MemoryScan scan;
  std::string secret = RandomSecret(32);
  scan.AddText("secret", std::string_view(secret).substr(0, 16));
  alignas(16) unsigned char copy[32];
  std::memcpy(copy, secret.data(), sizeof copy);
  rtc::WipeText(secret);
  // xmm8 and xmm9: caller-saved, and left alone by the thread's start.
  asm volatile("movdqa %0, %%xmm8\n\tmovdqa %1, %%xmm9" : : "m"(copy[0]), "m"(copy[16]) : "xmm8", "xmm9");
  explicit_bzero(copy, sizeof copy);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, nullptr,
                [](void*) -> void* {
                  double load[1];
                  (void)getloadavg(load, 1);  // called nowhere else in this program
                  return nullptr;
                },
                nullptr),
            0);
  pthread_join(thread, nullptr);
  asm volatile("pxor %%xmm8, %%xmm8\n\tpxor %%xmm9, %%xmm9" : : : "xmm8", "xmm9");
  const std::vector<test_support::MemoryScan::Hit> hits = scan.Run();
  EXPECT_TRUE(hits.empty()) << test_support::MemoryScan::Describe(hits);
}
#endif

INSTANTIATE_TEST_SUITE_P(Passwords, SipSecretScanTest, ::testing::Values(6, 40),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return info.param < 16 ? std::string("Short") : std::string("Long");
                         });

}  // namespace
