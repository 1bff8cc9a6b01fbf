// The VoIP engine with a scripted RTC client, in virtual time, its requests
// read and answered by the test gateway over loopback TCP: the server list,
// the profile, registration over the list, both call sequences, and the
// faults of the call state it must not fall into.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/dispatcher/dispatcher_fixture.h"
#include "fake_rtc_client.h"
#include "support/screen_steps.h"
#include "voip/voip_engine.h"

namespace voip_test {
namespace {

using dispatch_test::Build;
using gateway::FieldValue;
using rtc::RegistrationState;
using rtc::SessionState;
using rtc::TerminateReason;

// Stands in for the main dialog's part: its timers and the gateway's replies
// to the engine's requests reach the engine.
class EngineHost : public dispatch_test::Listener {
 public:
  // Not owned. SetUp points it at the engine once that is built, and TearDown clears it before the
  // engine goes; while it is null, WindowProc hands everything to Listener.
  CVoipEngine* engine = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // A timer the engine claims ends here, so Listener records only the timers the engine did not
    // know.
    if (engine && message == WM_TIMER && engine->OnTimer(wParam)) return 0;
    if (engine && message == WM_PACKET_ARRIVED && (wParam == PKT_OK || wParam == PKT_ERROR)) {
      // False means the engine did not recognise the reply as an answer to one of its requests.
      // The packet is then taken from the transport, by its type in wParam and its id in the low
      // word of lParam, and discarded.
      if (!engine->OnGatewayReply(wParam, lParam)) {
        std::vector<CPacket> dropped;
        GetTransport()->TakePackets(m_hWnd, static_cast<short>(wParam), static_cast<short>(LOWORD(lParam)), dropped);
      }
    }
    // Packet messages go on to Listener even when the engine has handled them. The tests wait on
    // that record, and because it is made last, a recorded packet is one the engine has already
    // acted on.
    return Listener::WindowProc(message, wParam, lParam);
  }
};

class VoipEngineTest : public dispatch_test::DispatcherTest {
 protected:
  void SetUp() override {
    DispatcherTest::SetUp();
    // Both request types get an empty script; the tests answer them through Reply, at the moment
    // each sequence needs.
    gw.Script(PKT_VOIP_CALL, {});
    gw.Script(PKT_VOIP_READY, {});
    host = std::make_unique<EngineHost>();
    // Packets nobody asked for reach the engine's host, as they reach the
    // main dialog in the application.
    main->Session().Transport().SetMainWindow(host->GetSafeHwnd());
    // The window passed to StartOutgoingCall. The engine's WM_VOIP_EVENT messages about an
    // outgoing attempt are collected here.
    form = std::make_unique<dispatch_test::Listener>();
    screen = &OpenScreen();
    VoipHost h;
    h.mainWindow = [this] { return host->GetSafeHwnd(); };
    h.transport = [this] { return &main->Session().Transport(); };
    h.userName = [this] { return userName; };
    h.userPassword = [this] { return password; };
    h.topDialog = [this]() -> CWnd* { return noScreen ? nullptr : screen; };
    h.createClient = [this] { return std::make_unique<FakeRtcClient>(rtc); };
    h.runPrompt = [this](CWnd*, const CString& text) {
      prompts.push_back(text);
      // promptAnswer runs while the engine is still inside its prompt, so a test can raise further
      // events during ringing. With none set, the prompt counts as dismissed.
      return promptAnswer ? promptAnswer() : IDCANCEL;
    };
    h.runCallWindow = [this](CWnd*) { ++callWindows; };
    h.ring = [this](bool on) { rings.push_back(on); };
    // savedAddress plays the stored setting in both directions: it decides the order of a server
    // list when one is loaded, and a successful registration overwrites it.
    h.readSipAddress = [this] { return savedAddress; };
    h.writeSipAddress = [this](const CString& address) { savedAddress = address; };
    engine = std::make_unique<CVoipEngine>(std::move(h));
    host->engine = engine.get();
    ASSERT_TRUE(engine->Init());
    engine->LoadSipServerList(u"1:10.0.0.5;2:10.0.0.6;");
  }
  void TearDown() override {
    // The order matters. The host stops forwarding first, so no late message reaches a dying
    // engine; the engine then goes while the host window and the transport its callbacks ask for
    // still exist.
    host->engine = nullptr;
    engine.reset();
    host.reset();
    form.reset();
    DispatcherTest::TearDown();
  }

  // Lists the event codes in order of arrival. It pumps no messages, so it counts only what the
  // form has received by now.
  std::vector<int> FormEvents() const {
    std::vector<int> codes;
    for (const auto& heard : form->Of(WM_VOIP_EVENT)) codes.push_back(static_cast<int>(heard.wParam));
    return codes;
  }
  // The n-th request of this type the gateway read (the last one read when
  // n is 0).
  CPacket LastRequest(short type, std::size_t n = 0) {
    // With n at 0 this waits for just one request, which an earlier step may already have
    // supplied. A test expecting a second request of the same type must pass 2, or it may be
    // handed the first.
    EXPECT_TRUE(PollUntil([&] { return test_support::Requests(gw, type).size() >= std::max<std::size_t>(n, 1); }));
    const auto requests = test_support::Requests(gw, type);
    // A failed EXPECT does not leave the function, and ASSERT cannot be used where a value is
    // returned, so the empty case needs its own exit before the vector is indexed. The clamp on n
    // serves the same end: with n at 2 and one request read, index 0 is used.
    if (requests.empty()) return CPacket();
    return n == 0 ? requests.back() : requests[std::min(n, requests.size()) - 1];
  }
  // Answers the newest request of the type under that request's own id, which is what lets the
  // engine tell its reply from other traffic. The final wait ends when the host's last packet
  // carries this id, so the engine has processed the reply when Reply returns. A failed ASSERT
  // leaves only this helper, not the calling test.
  void Reply(short requestType, const char* replyName, std::vector<FieldValue> fields = {}) {
    const CPacket request = LastRequest(requestType);
    std::string error;
    auto reply = gateway::BuildPacket(replyName, fields, request.GetId(), &error);
    ASSERT_TRUE(reply) << error;
    ASSERT_TRUE(gw.SendUnsolicited(*reply));
    ASSERT_TRUE(PollUntil([&] {
      Pump();
      return !host->Of(WM_PACKET_ARRIVED).empty() && host->Of(WM_PACKET_ARRIVED).back().lParam == request.GetId();
    }));
  }
  // Moves the clock and handles the timers now due.
  void Advance(std::uint64_t ms) {
    (*clock_)->Advance(ms);
    Pump();
  }
  // An incoming offer registered and announced ready to the gateway.
  void IncomingRegistered(const char16_t* server = u"10.0.0.5") {
    // The server id is fixed at 1, so a caller passing another address must have a list in which
    // that address has id 1.
    engine->OnIncomingOffer(IncomingVoipCall{u"bob", u"", 1, server, 2});
    // Checked first because Registration speaks for the profile enabled last; without an enabled
    // profile the event would belong to nothing, or to an earlier call.
    ASSERT_EQ(rtc->EnabledNow(), 1u);
    rtc->Registration(RegistrationState::kRegistered, 200);
    LastRequest(PKT_VOIP_READY);
  }
  // An outgoing call registered on the first server.
  void OutgoingRegistered() {
    ASSERT_EQ(engine->StartOutgoingCall(u"8613900001111", form->GetSafeHwnd()), VoipStartResult::kStarted);
    // Raising this event first delivers the client's own queued "registering", so the engine sees
    // the two states in their real order.
    rtc->Registration(RegistrationState::kRegistered, 200);
    LastRequest(PKT_VOIP_CALL);
  }

  std::shared_ptr<FakeRtcState> rtc = std::make_shared<FakeRtcState>();
  std::unique_ptr<EngineHost> host;
  std::unique_ptr<dispatch_test::Listener> form;
  dispatch_test::QuestionScreen* screen = nullptr;
  std::unique_ptr<CVoipEngine> engine;
  CString userName = u"alice";
  CString password = u"pw";
  CString savedAddress;
  bool noScreen = false;
  std::vector<CString> prompts;
  std::function<int()> promptAnswer;
  int callWindows = 0;
  // One entry for each switch of the ringing: true when it starts, false when it stops.
  std::vector<bool> rings;
};

// ---- Server list and profile -------------------------------------------------------

TEST_F(VoipEngineTest, ServerListIsReadInPairsWithTheLastRegisteredFirst) {
  struct Case {
    const char16_t* text;
    const char16_t* saved;
    std::vector<std::pair<int, const char16_t*>> expected;
  };
  // The third case shows that empty pieces are skipped, that "5:" without an address yields no
  // entry, and that the saved address is compared with case, so "B.EXAMPLE" does not move
  // b.example forward. The fourth shows an id that is not a number read as 0.
  const Case cases[] = {
      {u"3:a.example;4:b.example;", u"", {{3, u"a.example"}, {4, u"b.example"}}},
      {u"3:a.example;4:b.example;", u"b.example", {{4, u"b.example"}, {3, u"a.example"}}},
      {u"3:a.example;;4:b.example;;;5:", u"B.EXAMPLE", {{3, u"a.example"}, {4, u"b.example"}}},
      {u"x:a.example;", u"", {{0, u"a.example"}}},
      {u"", u"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.text).ToUtf8());
    // Must be set before the load, since the saved address takes effect as the list is read.
    savedAddress = c.saved;
    engine->LoadSipServerList(c.text);
    ASSERT_EQ(engine->Servers().size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(engine->Servers()[i].id, c.expected[i].first);
      EXPECT_EQ(engine->Servers()[i].address, CString(c.expected[i].second));
    }
  }
}

TEST_F(VoipEngineTest, ProfileCarriesTheIdentityWithEveryValueEscaped) {
  password = u"a'b&c<d>\"";
  // The profile text draws on the user, password and server of the current attempt, so a call has
  // to be started before it is built.
  ASSERT_EQ(engine->StartOutgoingCall(u"8613900001111", form->GetSafeHwnd()), VoipStartResult::kStarted);
  ASSERT_EQ(rtc->profiles.size(), 1u);
  // The key is written as eight hexadecimal digits with leading zeros, 0x1a2b becoming 00001a2b.
  // The port 5099 is added by the engine, as the list gives only the host.
  EXPECT_EQ(CString(engine->BuildProvisioningXml(0x1a2b)).ToUtf8(),
            "<provision key='00001a2b' name='Quillforge' ><user account='alice' "
            "password='a&apos;b&amp;c&lt;d&gt;&quot;' uri='sip:alice@10.0.0.5:5099' name='alice' "
            "allowedauth='digest' /><sipsrv addr='10.0.0.5:5099' protocol='udp' role='proxy'><session "
            "party='First' type='pc2pc' /> <session party='First' type='pc2ph' /> <session party='First' "
            "type='im'/></sipsrv><sipsrv addr='10.0.0.5:5099' protocol='udp' role='registrar' /></provision>");
  // Listening matters for outgoing calls too: the gateway calls back, so the call reaches the
  // client as an incoming session.
  EXPECT_EQ(rtc->listen, rtc::ListenMode::kListenBoth);
}

TEST_F(VoipEngineTest, OutgoingCallIsRefusedBeforeAnyStateIsTouched) {
  struct Case {
    const char* name;
    const char16_t* callee;
    const char16_t* user;
    const char16_t* password;
    const char16_t* servers;
    VoipStartResult expected;
  };
  // The cases hold only pointers, so this string has to outlive the table that uses its c_str().
  const std::u16string longPassword(50, u'p');
  // Each row departs from a working set of values in one respect, so the result names the check
  // that stopped it.
  const Case cases[] = {
      {"same as the user", u"alice", u"alice", u"pw", u"1:10.0.0.5;", VoipStartResult::kSameAsOrigin},
      {"empty destination", u"", u"alice", u"pw", u"1:10.0.0.5;", VoipStartResult::kEmptyDestination},
      {"no server", u"123", u"alice", u"pw", u"", VoipStartResult::kNoServer},
      {"no password", u"123", u"alice", u"", u"1:10.0.0.5;", VoipStartResult::kBadParameters},
      {"password too long", u"123", u"alice", longPassword.c_str(), u"1:10.0.0.5;", VoipStartResult::kPasswordTooLong},
      // The profile would carry other credentials: a tab comes back as a
      // space, a control character cannot be written at all.
      {"tab in the password", u"123", u"alice", u"p\tw", u"1:10.0.0.5;", VoipStartResult::kBadParameters},
      {"control character in the name", u"123", u"al\x01ice", u"pw", u"1:10.0.0.5;", VoipStartResult::kBadParameters},
      {"server not a host name", u"123", u"alice", u"pw", u"1:10.0.0.5 x;", VoipStartResult::kBadParameters},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    userName = c.user;
    password = c.password;
    engine->LoadSipServerList(c.servers);
    EXPECT_EQ(engine->StartOutgoingCall(c.callee, form->GetSafeHwnd()), c.expected);
    // The record of profiles is never cleared between rows, so a profile created by one row would
    // fail the later ones as well.
    EXPECT_TRUE(rtc->profiles.empty());
    EXPECT_FALSE(engine->IsBusy());
  }
  // Busy: an incoming registration runs; the outgoing call leaves its server alone.
  userName = u"alice";
  password = u"pw";
  engine->LoadSipServerList(u"1:10.0.0.5;2:10.0.0.6;");
  engine->OnIncomingOffer(IncomingVoipCall{u"bob", u"", 2, u"10.0.0.6", 2});
  EXPECT_EQ(engine->StartOutgoingCall(u"123", form->GetSafeHwnd()), VoipStartResult::kBusy);
  EXPECT_EQ(engine->SipServer(), u"10.0.0.6");
  EXPECT_EQ(engine->Mode(), VoipMode::kIncoming);
}

// ---- Registration over the list -------------------------------------------------------

TEST_F(VoipEngineTest, FailedServerMovesToTheNextWhichIsSavedAndPutFirst) {
  ASSERT_EQ(engine->StartOutgoingCall(u"8613900001111", form->GetSafeHwnd()), VoipStartResult::kStarted);
  rtc->Registration(RegistrationState::kError, 503);
  EXPECT_EQ(FormEvents(), std::vector<int>{static_cast<int>(VoipEvent::kTryingServer)});
  EXPECT_EQ(form->Of(WM_VOIP_EVENT).back().lParam, 2);
  ASSERT_EQ(rtc->profiles.size(), 2u);
  EXPECT_NE(rtc->profiles[1].find(u"10.0.0.6:5099"), std::u16string::npos);
  // Two profiles enabled less one disabled: the failed server's profile was given up when the next
  // was tried.
  EXPECT_EQ(rtc->EnabledNow(), 1u);

  rtc->Registration(RegistrationState::kRegistered, 200);
  EXPECT_EQ(engine->Servers().front().address, u"10.0.0.6");
  EXPECT_EQ(savedAddress, u"10.0.0.6");
  const CPacket call = LastRequest(PKT_VOIP_CALL);
  // The request names the callee in field 2, the id and address of the server that accepted in
  // fields 3 and 4, and the stage of the call in field 5.
  EXPECT_EQ(call.GetField(2).GetString(), u"8613900001111");
  EXPECT_EQ(call.GetField(3).GetInt(), 2);
  EXPECT_EQ(call.GetField(4).GetString(), u"10.0.0.6");
  EXPECT_EQ(call.GetField(5).GetByte(), VOIP_CALL_FIRST_REQUEST);
  // Unregistering after the success tries no further server.
  rtc->Registration(RegistrationState::kUnregistering);
  EXPECT_EQ(rtc->profiles.size(), 2u);
}

TEST_F(VoipEngineTest, NoServerLeftUnregistersAndClearsTheBusyState) {
  ASSERT_EQ(engine->StartOutgoingCall(u"8613900001111", form->GetSafeHwnd()), VoipStartResult::kStarted);
  rtc->Registration(RegistrationState::kError, 503);
  // The second attempt times out: the profile is disabled, its unregistering ends the list.
  Advance(CVoipEngine::kTimerRegister == 752 ? CVoipEngine::kRegisterMs : 0);
  // The timeout disables the profile at once, but the failure is reported only after the client's
  // unregistering event, which is why the form is examined further down.
  EXPECT_EQ(rtc->EnabledNow(), 0u);
  rtc->Registration(RegistrationState::kUnregistering);
  EXPECT_EQ(FormEvents().back(), static_cast<int>(VoipEvent::kRegisterFailed));
  EXPECT_FALSE(engine->IsBusy());
  // The index counts from zero, so 2 with two servers means the list is used up.
  EXPECT_EQ(engine->ServerIndex(), 2);
  // A later error of the same kind changes nothing, and a new call can start.
  rtc->Registration(RegistrationState::kError);
  EXPECT_EQ(engine->StartOutgoingCall(u"8613900001111", form->GetSafeHwnd()), VoipStartResult::kStarted);
}

// The client's own events of a disabled profile (its unregistering, after
// its refusal) arrive late, while the next server is tried: they are not
// that server's failure, and the end of the list is told once.
TEST_F(VoipEngineTest, RefusedServersAreToldOnceAndAnAcceptingOneStaysRegistered) {
  const int failed = static_cast<int>(VoipEvent::kRegisterFailed);
  const int trying = static_cast<int>(VoipEvent::kTryingServer);
  struct Case {
    const char* name;
    const char16_t* servers;
    std::vector<long> refusals;  // the status each server in turn answers with
    bool lastAccepts;
    std::vector<int> formEvents;
  };
  const Case cases[] = {
      {"refused then accepted", u"1:10.0.0.5;2:10.0.0.6;", {403}, true, {trying}},
      {"the only server refuses", u"1:10.0.0.5;", {403}, false, {failed}},
      {"both refuse", u"1:10.0.0.5;2:10.0.0.6;", {403, 403}, false, {trying, failed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The accepting case leaves a registered profile and a busy engine behind, so the reset comes
    // before the new list and before the old form window is replaced.
    engine->ResetSession();
    engine->LoadSipServerList(c.servers);
    form = std::make_unique<dispatch_test::Listener>();
    // The gateway's record spans all the cases, so a refused one is judged by this count staying
    // the same, not by its being zero.
    const std::size_t callsBefore = test_support::Requests(gw, PKT_VOIP_CALL).size();
    ASSERT_EQ(engine->StartOutgoingCall(u"8613900001111", form->GetSafeHwnd()), VoipStartResult::kStarted);
    for (long status : c.refusals) {
      rtc->Registration(RegistrationState::kError, status);
      // By now the next server is being tried, so the old profile's two late events arrive in the
      // middle of that attempt. Taken for the new server's failure, they would skip it.
      rtc->Flush();  // the refused profile's own unregistering
    }
    if (c.lastAccepts) {
      rtc->Registration(RegistrationState::kRegistered, 200);
      EXPECT_EQ(LastRequest(PKT_VOIP_CALL).GetField(4).GetString(), u"10.0.0.6");
      EXPECT_EQ(rtc->EnabledNow(), 1u);
      EXPECT_TRUE(engine->IsBusy());
    } else {
      EXPECT_EQ(rtc->EnabledNow(), 0u);
      EXPECT_FALSE(engine->IsBusy());
      EXPECT_EQ(test_support::Requests(gw, PKT_VOIP_CALL).size(), callsBefore);
    }
    // Delivers whatever is still queued before the events are compared, so that a second "failed"
    // caused by a late event would be seen.
    rtc->Flush();
    EXPECT_EQ(FormEvents(), c.formEvents);
  }
}

// A server named by host name: the gateway's call comes from the address
// the name resolved to.
TEST_F(VoipEngineTest, ServerGivenByNameTakesTheCallFromItsResolvedAddress) {
  rtc->resolves[u"sip.example"] = u"10.0.0.5";
  engine->LoadSipServerList(u"1:sip.example;");
  OutgoingRegistered();
  auto stranger = std::make_shared<FakeSession>(u"10.0.0.9");
  rtc->Arrive(stranger);
  ASSERT_FALSE(stranger->terminations.empty());
  EXPECT_EQ(stranger->terminations.front(), TerminateReason::kReject);
  // Arriving after the refused stranger, this session also shows that a rejection does not use up
  // the attempt.
  auto call = std::make_shared<FakeSession>(u"10.0.0.5");
  rtc->Arrive(call);
  EXPECT_TRUE(call->terminations.empty());
  EXPECT_EQ(call->answers, 1);
  EXPECT_EQ(callWindows, 1);
}

TEST_F(VoipEngineTest, CancelledAttemptTriesNoFurtherServer) {
  ASSERT_EQ(engine->StartOutgoingCall(u"8613900001111", form->GetSafeHwnd()), VoipStartResult::kStarted);
  // The second server is still untried here, so the unregistering that follows could be mistaken
  // for a failure and start it; the profile count below stays at 1 because the attempt is already
  // over.
  engine->CancelAttempt();
  EXPECT_EQ(rtc->EnabledNow(), 0u);
  rtc->Registration(RegistrationState::kUnregistering);
  EXPECT_EQ(rtc->profiles.size(), 1u);
  EXPECT_TRUE(FormEvents().empty());
  EXPECT_FALSE(engine->IsBusy());
}

// ---- Outgoing call ------------------------------------------------------------------------------

TEST_F(VoipEngineTest, OutgoingCallIsConfirmedAnsweredAndHungUp) {
  OutgoingRegistered();
  Reply(PKT_VOIP_CALL, "PKT_OK", {FieldValue(1, "Call costs 1 credit")});
  ASSERT_EQ(FormEvents().back(), static_cast<int>(VoipEvent::kGatewayReply));
  EXPECT_EQ(engine->CallKind(), 1);
  engine->ConfirmOutgoingCall();
  // The confirmation is the second request of this type, so it is asked for by number. Waiting for
  // it here also makes the next Reply answer the confirmation and not the first request.
  EXPECT_EQ(LastRequest(PKT_VOIP_CALL, 2).GetField(5).GetByte(), VOIP_CALL_CONFIRMED);
  Reply(PKT_VOIP_CALL, "PKT_OK");

  auto session = std::make_shared<FakeSession>();
  rtc->Arrive(session);
  EXPECT_EQ(FormEvents().back(), static_cast<int>(VoipEvent::kCallArrived));
  EXPECT_EQ(session->answers, 1);
  EXPECT_EQ(callWindows, 1);
  // The fake call window returns immediately and the call still stands: it ends with the session
  // or a hang-up, not with the window's return.
  EXPECT_TRUE(engine->InCall());

  EXPECT_TRUE(engine->SetHold(true));
  // The session records the request and then refuses it, so SetHold reports false although both
  // calls appear in holds.
  session->holdResult = E_FAIL;
  EXPECT_FALSE(engine->SetHold(false));
  EXPECT_EQ(session->holds, (std::vector<bool>{true, false}));

  // Terminating the session and disabling the profile both happen inside HangUp, without waiting
  // for the client to report the disconnection.
  EXPECT_EQ(engine->HangUp(), 1);
  EXPECT_EQ(session->terminations, std::vector<TerminateReason>{TerminateReason::kNormal});
  EXPECT_EQ(rtc->EnabledNow(), 0u);
  rtc->Session(session, SessionState::kDisconnected);
  EXPECT_FALSE(engine->InCall());
  EXPECT_FALSE(engine->HasSession());
  EXPECT_EQ(engine->HangUp(), 1);  // without a session it only returns
}

TEST_F(VoipEngineTest, GatewayErrorEndsTheAttemptAndAStrayErrorDoesNot) {
  OutgoingRegistered();
  // An error answering some other request leaves the registration alone.
  ASSERT_TRUE(gw.SendUnsolicited(Build("PKT_ERROR", {FieldValue(2, "not yours")})));
  ASSERT_TRUE(PollUntil([&] {
    Pump();
    return !host->Of(WM_PACKET_ARRIVED).empty();
  }));
  EXPECT_EQ(rtc->EnabledNow(), 1u);
  // The empty test comes first because back() on an empty vector is undefined.
  EXPECT_TRUE(FormEvents().empty() || FormEvents().back() != static_cast<int>(VoipEvent::kGatewayReply));

  // Nearly the same packet as the stray one, but under the request's id, and this time the attempt
  // ends and its profile is disabled.
  Reply(PKT_VOIP_CALL, "PKT_ERROR", {FieldValue(2, "No credit")});
  EXPECT_EQ(FormEvents().back(), static_cast<int>(VoipEvent::kGatewayReply));
  EXPECT_EQ(rtc->EnabledNow(), 0u);
  EXPECT_FALSE(engine->IsBusy());
}

TEST_F(VoipEngineTest, AnswerThatFailsRejectsTheSession) {
  OutgoingRegistered();
  auto session = std::make_shared<FakeSession>();
  // Set before Arrive, because the engine answers an expected outgoing call while the arrival
  // event is still being delivered.
  session->answerResult = E_FAIL;
  rtc->Arrive(session);
  EXPECT_EQ(session->terminations, std::vector<TerminateReason>{TerminateReason::kReject});
  EXPECT_EQ(callWindows, 0);
}

// ---- Incoming call -------------------------------------------------------------------------------

TEST_F(VoipEngineTest, IncomingOfferRegistersWithItsServerAndSaysReady) {
  engine->OnIncomingOffer(IncomingVoipCall{u"bob", u"x", 2, u"10.0.0.6", 2});
  ASSERT_EQ(rtc->profiles.size(), 1u);
  EXPECT_NE(rtc->profiles[0].find(u"registrar"), std::u16string::npos);
  EXPECT_NE(rtc->profiles[0].find(u"addr='10.0.0.6:5099'"), std::u16string::npos);
  rtc->Registration(RegistrationState::kRegistered, 200);
  const CPacket ready = LastRequest(PKT_VOIP_READY);
  // Fields 1 to 3 hand back the caller, server id and address of the offer.
  EXPECT_EQ(ready.GetField(1).GetString(), u"bob");
  EXPECT_EQ(ready.GetField(2).GetInt(), 2);
  EXPECT_EQ(ready.GetField(3).GetString(), u"10.0.0.6");
  EXPECT_EQ(ready.GetField(4).GetByte(), 2);
  EXPECT_EQ(ready.GetField(5).GetByte(), 2);
}

TEST_F(VoipEngineTest, OffersThatMustNotStartARegistration) {
  // A server the login did not name gets no credentials.
  engine->OnIncomingOffer(IncomingVoipCall{u"eve", u"", 9, u"203.0.113.9", 2});
  // The fake client records the profile text before anything can fail, so an empty record proves
  // the engine never asked for a profile.
  EXPECT_TRUE(rtc->profiles.empty());
  // Without a server list the offer is only kept.
  engine->LoadSipServerList(u"");
  engine->OnIncomingOffer(IncomingVoipCall{u"bob", u"", 1, u"10.0.0.5", 2});
  EXPECT_TRUE(rtc->profiles.empty());
  EXPECT_EQ(engine->LastOffer().caller, u"bob");
}

TEST_F(VoipEngineTest, CallWaitEndsOnlyWithItsOwnReplyAndExpiresInSixtySeconds) {
  IncomingRegistered();
  Reply(PKT_VOIP_READY, "PKT_OK");
  // Unrelated traffic does not stop the wait.
  ASSERT_TRUE(gw.SendUnsolicited(Build("PKT_OK", {})));
  ASSERT_TRUE(PollUntil([&] {
    Pump();
    return host->Of(WM_PACKET_ARRIVED).size() >= 2;
  }));
  // The two advances straddle the limit: one millisecond short the profile is still enabled, and
  // at exactly kCallWaitMs it is disabled and the engine is free.
  Advance(CVoipEngine::kCallWaitMs - 1);
  EXPECT_EQ(rtc->EnabledNow(), 1u);
  Advance(1);
  EXPECT_EQ(rtc->EnabledNow(), 0u);
  EXPECT_FALSE(engine->IsBusy());
}

TEST_F(VoipEngineTest, PromptAnswersDecideTheCall) {
  struct Case {
    const char* name;
    int answer;
    bool rejectFirst;
    std::vector<TerminateReason> terminations;
    int answers;
    int windows;
  };
  // Rejecting and timing out both return IDCANCEL. Only SetCallRejected, called while the prompt
  // is up, makes the reason kReject; without it the session ends with kTimeout.
  const Case cases[] = {
      {"accepted", IDOK, false, {}, 1, 1},
      {"rejected", IDCANCEL, true, {TerminateReason::kReject}, 0, 0},
      {"timed out", IDCANCEL, false, {TerminateReason::kTimeout}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    callWindows = 0;
    prompts.clear();
    rings.clear();
    IncomingRegistered();
    Reply(PKT_VOIP_READY, "PKT_OK");
    auto session = std::make_shared<FakeSession>();
    promptAnswer = [&] {
      if (c.rejectFirst) engine->SetCallRejected();
      return c.answer;
    };
    rtc->Arrive(session);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], u"bob call you ,Accept ?");
    // Ringing stops whatever the answer was, so the pair is the same in all three cases.
    EXPECT_EQ(rings, (std::vector<bool>{true, false}));
    EXPECT_EQ(session->terminations, c.terminations);
    EXPECT_EQ(session->answers, c.answers);
    EXPECT_EQ(callWindows, c.windows);
    // Ends the case cleanly: the next pass expects exactly one enabled profile, which holds only
    // if this one's has been disabled.
    rtc->Session(session, SessionState::kDisconnected);
    EXPECT_FALSE(engine->IsBusy());
  }
}

TEST_F(VoipEngineTest, CallerHangingUpClosesThePromptAndAnOfferMeanwhileIsDropped) {
  IncomingRegistered();
  auto session = std::make_shared<FakeSession>();
  dispatch_test::Listener prompt;
  // The listener takes the place of the prompt window, so the message that closes it can be
  // counted.
  engine->SetPrompt(prompt.GetSafeHwnd());
  promptAnswer = [&] {
    // While ringing, another offer must not register a second profile.
    engine->OnIncomingOffer(IncomingVoipCall{u"carol", u"", 1, u"10.0.0.5", 2});
    EXPECT_EQ(rtc->profiles.size(), 1u);
    // The disconnection arrives while the engine is still inside runPrompt, nested in the event
    // that brought the call. When the prompt returns, the session is already gone and must not be
    // answered.
    rtc->Session(session, SessionState::kDisconnected);
    EXPECT_EQ(prompt.Of(WM_VOIP_EVENT).size(), 1u);
    return IDCANCEL;
  };
  rtc->Arrive(session);
  EXPECT_EQ(session->answers, 0);
  EXPECT_EQ(rings, (std::vector<bool>{true, false}));
  // The offer made during ringing is not even stored, unlike one that comes without a server list,
  // which is kept.
  EXPECT_EQ(engine->LastOffer().caller, u"bob");
  EXPECT_FALSE(engine->IsBusy());
}

TEST_F(VoipEngineTest, WithoutAScreenTheOfferTimesOut) {
  IncomingRegistered();
  // With no dialog to put the prompt on, the engine treats the call as unanswered and gives the
  // same reason as a prompt that ran out.
  noScreen = true;
  auto session = std::make_shared<FakeSession>();
  rtc->Arrive(session);
  EXPECT_TRUE(prompts.empty());
  EXPECT_EQ(session->terminations, std::vector<TerminateReason>{TerminateReason::kTimeout});
}

// ---- Sessions that are not the call -------------------------------------------------------------

TEST_F(VoipEngineTest, OtherSessionsAreRefusedAndTheirEndLeavesTheCall) {
  OutgoingRegistered();
  auto call = std::make_shared<FakeSession>();
  rtc->Arrive(call);
  ASSERT_TRUE(engine->InCall());
  dispatch_test::Listener window;
  engine->SetCallWindow(window.GetSafeHwnd());

  auto second = std::make_shared<FakeSession>();
  rtc->Arrive(second);
  // The host is the right one here, so the reason is kBusy; kReject is for a session from a host
  // other than the registrar.
  EXPECT_EQ(second->terminations.front(), TerminateReason::kBusy);
  EXPECT_EQ(second->answers, 0);
  rtc->Session(second, SessionState::kDisconnected);
  EXPECT_TRUE(engine->InCall());
  // The call window must hear only of its own session; an event for the second one would close it
  // during a live call.
  EXPECT_TRUE(window.Of(WM_VOIP_EVENT).empty());

  rtc->Session(call, SessionState::kDisconnected);
  EXPECT_EQ(window.Of(WM_VOIP_EVENT).size(), 1u);
}

TEST_F(VoipEngineTest, SessionFromAnotherHostIsRejected) {
  OutgoingRegistered();
  // The default remote host of FakeSession is the first server's address, so a stranger has to
  // name another.
  auto stranger = std::make_shared<FakeSession>(u"198.51.100.7");
  rtc->Arrive(stranger);
  EXPECT_EQ(stranger->terminations.front(), TerminateReason::kReject);
  EXPECT_EQ(stranger->answers, 0);
  EXPECT_FALSE(engine->InCall());
}

TEST_F(VoipEngineTest, SessionResetHangsUpAndLeavesVoipUsable) {
  OutgoingRegistered();
  auto call = std::make_shared<FakeSession>();
  rtc->Arrive(call);
  engine->ResetSession();
  EXPECT_EQ(call->terminations, std::vector<TerminateReason>{TerminateReason::kNormal});
  EXPECT_EQ(rtc->EnabledNow(), 0u);
  EXPECT_FALSE(engine->IsBusy());
  // Unlike Shutdown, a reset keeps the client, so the next call needs a new server list but no
  // second Init.
  EXPECT_TRUE(engine->IsInitialized());
  engine->LoadSipServerList(u"1:10.0.0.5;");
  EXPECT_EQ(engine->StartOutgoingCall(u"123", form->GetSafeHwnd()), VoipStartResult::kStarted);
}

TEST_F(VoipEngineTest, SessionResetWipesTheSipPasswordAndTheProfileBuiltFromIt) {
  password = u"s3cret-pw";
  OutgoingRegistered();
  // Proves the password was in the profile beforehand; without this the checks after the reset
  // would pass even if it had never been there.
  ASSERT_NE(engine->BuildProvisioningXml(0).str().find(u"s3cret-pw"), std::u16string::npos);
  engine->ResetSession();
  const std::u16string after = engine->BuildProvisioningXml(0).str();
  EXPECT_EQ(after.find(u"s3cret-pw"), std::u16string::npos);
  // The whole attribute has to be gone, not just its value, and the user name goes with it.
  EXPECT_EQ(after.find(u"password="), std::u16string::npos);
  EXPECT_EQ(after.find(u"alice"), std::u16string::npos);
}

TEST_F(VoipEngineTest, ShutdownEndsTheCallAndTheClient) {
  OutgoingRegistered();
  auto call = std::make_shared<FakeSession>();
  rtc->Arrive(call);
  // Ends a live call with its own reason, kShutdown. TearDown destroys the engine afterwards, so
  // the destructor also has to cope with one already shut down.
  engine->Shutdown();
  EXPECT_EQ(call->terminations, std::vector<TerminateReason>{TerminateReason::kShutdown});
  EXPECT_TRUE(rtc->shutDown);
  EXPECT_EQ(rtc->EnabledNow(), 0u);
  EXPECT_FALSE(engine->IsInitialized());
}

}  // namespace
}  // namespace voip_test
