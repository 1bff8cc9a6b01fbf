// Replies whose wait ended, incoming VoIP calls, server menu entries and the
// emoticon list.

#include <set>

#include "dispatcher_fixture.h"
#include "messaging/emoticon_registry.h"
#include "registry/registry.h"

namespace dispatch_test {
namespace {

using gateway::FieldValue;

CPacket Offer(const char* caller, int serverId, const char* server) {
  return Build("PKT_VOIP_INCOMING", {FieldValue(1, caller), FieldValue(2, "detail"), FieldValue(3, serverId),
                                     FieldValue(4, server), FieldValue(5, 2)});
}

void SetActiveCallCount(DWORD count) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, u"Active Call Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof(count));
  RegCloseKey(key);
}

// The VoIP engine as a test sees it: a SIP server list, an identity, and a
// registration that succeeds or not.
struct FakeEngine {
  int registerResult = 1;
  int unregistered = 0;
  int registered = 0;
  void Attach(VoipDispatchState& voip) {
    // These cases drive the dispatcher's own VoIP path: the main dialog's
    // engine is taken off first.
    voip.OnGatewayReply = nullptr;
    voip.OnIncomingOffer = nullptr;
    voip.CallWindowOpen = nullptr;
    voip.HasSipServers = [] { return true; };
    voip.BuildSipIdentity = [] { return 1; };
    voip.VoIP_Register = [this] {
      ++registered;
      return registerResult;
    };
    voip.VoIP_Unregister = [this] { ++unregistered; };
  }
};

class SessionPacketsTest : public DispatcherTest {
 protected:
  // Ids of the main dialog's timers that are due now (taken from the queue).
  std::set<UINT_PTR> DueTimers() {
    std::set<UINT_PTR> ids;
    MSG m;
    while (PeekMessage(&m, Main(), WM_TIMER, WM_TIMER, PM_REMOVE)) ids.insert(m.wParam);
    return ids;
  }
};

TEST_F(SessionPacketsTest, IncomingCallIsLeftToAgeOutWhenItCannotBeAnswered) {
  struct Case {
    const char* name;
    int wifi;
    DWORD activeCalls;
    int callWindowOpen;
  };
  for (const Case& c :
       {Case{"no Wi-Fi", 0, 0, 0}, Case{"phone call active", 1, 1, 0}, Case{"call window open", 1, 0, 1}}) {
    SCOPED_TRACE(c.name);
    FakeEngine engine;
    engine.Attach(Dispatcher().Voip());
    main->Session().SetWifiPresent(c.wifi);
    SetActiveCallCount(c.activeCalls);
    Dispatcher().Voip().CallWindowOpen = [open = c.callWindowOpen] { return open != 0; };
    Handle(Offer("bob", 7, "sip.example:5060"));
    EXPECT_EQ(Waiting(PKT_VOIP_INCOMING), 1u);
    EXPECT_EQ(Dispatcher().Voip().m_incomingCall.caller, u"");
    EXPECT_EQ(engine.registered, 0);
    for (int tick = 0; tick < 3; ++tick) {
      (*clock_)->Advance(CTransport::kAgeingPeriodMs);
      Pump();
    }
    EXPECT_EQ(Waiting(PKT_VOIP_INCOMING), 0u);
  }
}

TEST_F(SessionPacketsTest, IncomingCallIsStoredAndStartsTheRegistration) {
  FakeEngine engine;
  engine.Attach(Dispatcher().Voip());
  main->Session().SetWifiPresent(1);
  Handle(Offer("bob", 7, "sip.example:5060"));

  const VoipDispatchState& voip = Dispatcher().Voip();
  EXPECT_EQ(voip.m_incomingCall.caller, u"bob");
  EXPECT_EQ(voip.m_incomingCall.callerDetail, u"detail");
  EXPECT_EQ(voip.m_incomingCall.sipServerId, 7);
  EXPECT_EQ(voip.m_incomingCall.sipServerAddress, u"sip.example:5060");
  EXPECT_EQ(voip.m_incomingCall.callKind, 2);
  EXPECT_EQ(voip.m_sipServer, u"sip.example:5060");
  EXPECT_EQ(voip.m_sipServerId, 7);
  EXPECT_EQ(voip.m_callMode, 1);
  EXPECT_EQ(voip.m_registering, 1);
  EXPECT_EQ(engine.registered, 1);
  EXPECT_EQ(Waiting(PKT_VOIP_INCOMING), 0u);

  // While that registration runs, another offer is taken and dropped.
  Handle(Offer("eve", 9, "sip.other"));
  EXPECT_EQ(voip.m_incomingCall.caller, u"bob");
  EXPECT_EQ(engine.registered, 1);
  EXPECT_EQ(Waiting(PKT_VOIP_INCOMING), 0u);
}

TEST_F(SessionPacketsTest, FailedRegistrationUnregistersAndIsNotRunning) {
  FakeEngine engine;
  engine.registerResult = 0;
  engine.Attach(Dispatcher().Voip());
  main->Session().SetWifiPresent(1);
  Handle(Offer("bob", 7, "sip.example"));
  EXPECT_EQ(engine.registered, 1);
  EXPECT_EQ(engine.unregistered, 1);
  EXPECT_EQ(Dispatcher().Voip().m_registering, 0);
}

TEST_F(SessionPacketsTest, WithoutSipServersTheOfferIsOnlyKept) {
  // The engine is not attached: no SIP servers in this session.
  Dispatcher().Voip().OnIncomingOffer = nullptr;
  Dispatcher().Voip().OnGatewayReply = nullptr;
  main->Session().SetWifiPresent(1);
  Handle(Offer("bob", 7, "sip.example"));
  EXPECT_EQ(Dispatcher().Voip().m_incomingCall.caller, u"bob");
  EXPECT_EQ(Dispatcher().Voip().m_sipServer, u"");
  EXPECT_EQ(Dispatcher().Voip().m_callMode, 0);
  EXPECT_EQ(Dispatcher().Voip().m_registering, 0);
}

TEST_F(SessionPacketsTest, LateOkStartsTheCallWait_AnyLaterPacketStopsIt) {
  // Without the engine (which takes only the replies to its own requests).
  Dispatcher().Voip().OnGatewayReply = nullptr;
  // Alone, without the delivery marker: its own arrival would stop the wait.
  ASSERT_TRUE(gw.SendUnsolicited(Build("PKT_OK", {})));
  ASSERT_TRUE(PollUntil([&] {
    MSG m;
    return PeekMessage(&m, Main(), WM_PACKET_ARRIVED, WM_PACKET_ARRIVED, PM_NOREMOVE) != FALSE;
  }));
  Pump();
  EXPECT_EQ(Waiting(PKT_OK), 0u);
  (*clock_)->Advance(CPacketDispatcher::kVoipCallWaitMs - 1);
  EXPECT_EQ(DueTimers().count(CPacketDispatcher::kTimerVoipCall), 0u);
  (*clock_)->Advance(1);
  EXPECT_EQ(DueTimers().count(CPacketDispatcher::kTimerVoipCall), 1u);

  // Started again, then any packet reaching the main dialog kills it.
  Handle(Build("PKT_OK", {}));
  Handle(Build("PKT_CONTACT_REQUEST", {FieldValue(1, "bob"), FieldValue(2, "p")}));
  (*clock_)->Advance(CPacketDispatcher::kVoipCallWaitMs);
  EXPECT_EQ(DueTimers().count(CPacketDispatcher::kTimerVoipCall), 0u);
}

TEST_F(SessionPacketsTest, RepliesGoToTheVoipCallDialogOnlyInCallMode2) {
  for (int mode : {2, 1}) {
    SCOPED_TRACE(mode);
    FakeEngine engine;
    engine.Attach(Dispatcher().Voip());
    Listener callDlg;
    Dispatcher().Voip().m_hVoipCallDlg = callDlg.GetSafeHwnd();
    Dispatcher().Voip().m_callMode = mode;
    Handle({Build("PKT_OK", {}), Build("PKT_ERROR", {FieldValue(2, "No answer")})});
    const auto forwarded = callDlg.Of(WM_PACKET_ARRIVED);
    if (mode == 2) {
      ASSERT_EQ(forwarded.size(), 2u);
      EXPECT_EQ(forwarded[0].wParam, static_cast<WPARAM>(PKT_OK));
      EXPECT_EQ(forwarded[1].wParam, static_cast<WPARAM>(PKT_ERROR));
      EXPECT_EQ(forwarded[1].lParam, 0);
    } else {
      EXPECT_TRUE(forwarded.empty());
    }
    // An error ends the VoIP registration either way; the rows are the call dialog's.
    EXPECT_EQ(engine.unregistered, 1);
    EXPECT_EQ(Waiting(PKT_OK), 1u);
    EXPECT_EQ(Waiting(PKT_ERROR), 1u);
    main->Session().Transport().AgeIncomingPackets();
    main->Session().Transport().AgeIncomingPackets();
    main->Session().Transport().AgeIncomingPackets();
  }
}

TEST_F(SessionPacketsTest, LateErrorWithoutCallDialogUnregistersAndIsTaken) {
  FakeEngine engine;
  engine.Attach(Dispatcher().Voip());
  Handle(Build("PKT_ERROR", {FieldValue(2, "Too late")}));
  EXPECT_EQ(engine.unregistered, 1);
  EXPECT_EQ(Waiting(PKT_ERROR), 0u);
}

TEST_F(SessionPacketsTest, ServerMenuEntriesAreKeptInArrivalOrderUntilTheSessionEnds) {
  Handle({Build("PKT_MENU_ENTRY",
                {FieldValue(1, 2), FieldValue(2, 30), FieldValue(3, "Games"), FieldValue(4, "http://m/games")}),
          Build("PKT_MENU_ENTRY",
                {FieldValue(1, 1), FieldValue(2, 10), FieldValue(3, "News"), FieldValue(4, "http://m/news")})});
  const auto& entries = main->Session().ServerMenuEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].category, 2);
  EXPECT_EQ(entries[0].positionKey, 30);
  EXPECT_EQ(entries[0].text, u"Games");
  EXPECT_EQ(entries[0].address, u"http://m/games");
  EXPECT_EQ(entries[1].text, u"News");
  main->ResetSession();
  EXPECT_TRUE(main->Session().ServerMenuEntries().empty());
}

TEST_F(SessionPacketsTest, EmoticonListReloadsTheTablesOnlyWhenTheHotKeyListChanged) {
  Handle(Build("PKT_EMOTICON_LIST", {FieldValue(1, ":) :("), FieldValue(2, ":-)")}));
  EXPECT_EQ(ReadHotKeyList(), u":) :(");
  EXPECT_EQ(ReadAlternateHotKeyList(), u":-)");
  const auto& aliases = main->Session().Emoticons().aliases();
  EXPECT_EQ(aliases.size(), 3u);
  EXPECT_EQ(aliases.count(u":-)"), 1u);

  // The same hot-key list: nothing is stored or reloaded.
  Handle(Build("PKT_EMOTICON_LIST", {FieldValue(1, ":) :("), FieldValue(2, ";)")}));
  EXPECT_EQ(ReadAlternateHotKeyList(), u":-)");
  EXPECT_EQ(aliases.count(u";)"), 0u);
}

TEST_F(SessionPacketsTest, EmoticonCodesAndNamesThatWouldLeaveTheirPlaceAreRefused) {
  // A name already in the alias key that would lead out of the picture cache
  // (written there behind the store's back).
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyEx(HKEY_LOCAL_MACHINE, kEmoticonAliasKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  const std::u16string evil = u"..\\..\\evil";
  RegSetValueEx(key, u":)", 0, REG_SZ, reinterpret_cast<const BYTE*>(evil.c_str()),
                static_cast<DWORD>((evil.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);

  const std::string longCode(kMaxEmoticonCodeLength + 1, 'x');
  Handle(Build("PKT_EMOTICON_LIST", {FieldValue(1,
                                                ":) HotKeyList a\x01"
                                                "b " +
                                                    longCode),
                                     FieldValue(2, "alternatehotkeylist ;)")}));
  const auto& aliases = main->Session().Emoticons().aliases();
  EXPECT_EQ(aliases.count(u":)"), 1u);
  EXPECT_EQ(aliases.count(u";)"), 1u);
  // Codes that would be another value of the key, or no proper value name.
  EXPECT_EQ(aliases.count(u"HotKeyList"), 0u);
  EXPECT_EQ(aliases.count(u"alternatehotkeylist"), 0u);
  EXPECT_EQ(aliases.count(u"a\x01"
                          u"b"),
            0u);
  EXPECT_EQ(aliases.size(), 2u);
  // The lists are the gateway's; the alias values are untouched by them.
  EXPECT_EQ(ReadEmoticonAlias(u";)"), u"");
  // No picture is looked for under the name that leaves the cache.
  EXPECT_EQ(main->Session().Emoticons().bitmaps().count(CString(evil)), 0u);
}

}  // namespace
}  // namespace dispatch_test
