// Replies whose wait ended, incoming VoIP calls, server menu entries and the
// emoticon list.

#include <vector>

#include "dispatcher_fixture.h"
#include "emoticons/emoticon_registry.h"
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

// The VoIP engine as the dispatcher sees it: it keeps the offers it is
// handed and takes the replies it is told are its own.
struct FakeEngine {
  bool takesReplies = false;
  std::vector<IncomingVoipCall> offers;
  std::vector<WPARAM> replies;
  void Attach(VoipDispatchState& voip) {
    voip.OnGatewayReply = [this](WPARAM type, LPARAM) {
      replies.push_back(type);
      return takesReplies;
    };
    voip.OnIncomingOffer = [this](const IncomingVoipCall& offer) { offers.push_back(offer); };
    voip.CallWindowOpen = nullptr;
  }
};

class SessionPacketsTest : public DispatcherTest {
 protected:
  void TearDown() override {
    // The engine's hooks point into the test's FakeEngine.
    Dispatcher().Voip().OnGatewayReply = nullptr;
    Dispatcher().Voip().OnIncomingOffer = nullptr;
    Dispatcher().Voip().CallWindowOpen = nullptr;
    DispatcherTest::TearDown();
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
    EXPECT_TRUE(engine.offers.empty());
    for (int tick = 0; tick < 3; ++tick) {
      (*clock_)->Advance(CTransport::kAgeingPeriodMs);
      Pump();
    }
    EXPECT_EQ(Waiting(PKT_VOIP_INCOMING), 0u);
  }
}

TEST_F(SessionPacketsTest, IncomingCallIsDecodedAndHandedToTheEngine) {
  FakeEngine engine;
  engine.Attach(Dispatcher().Voip());
  main->Session().SetWifiPresent(1);
  SetActiveCallCount(0);
  Handle(Offer("bob", 7, "sip.example:5060"));
  ASSERT_EQ(engine.offers.size(), 1u);
  EXPECT_EQ(engine.offers[0], (IncomingVoipCall{u"bob", u"detail", 7, u"sip.example:5060", 2}));
  EXPECT_EQ(Waiting(PKT_VOIP_INCOMING), 0u);

  // An offer without a caller is taken and refused: nothing reaches the engine.
  Handle(Build("PKT_VOIP_INCOMING", {FieldValue(3, 7), FieldValue(4, "sip.example")}));
  EXPECT_EQ(engine.offers.size(), 1u);
  EXPECT_EQ(Waiting(PKT_VOIP_INCOMING), 0u);
}

TEST_F(SessionPacketsTest, WithoutTheEngineAnOfferIsLeftToAgeOut) {
  Dispatcher().Voip().OnIncomingOffer = nullptr;
  Dispatcher().Voip().OnGatewayReply = nullptr;
  main->Session().SetWifiPresent(1);
  SetActiveCallCount(0);
  Handle(Offer("bob", 7, "sip.example"));
  EXPECT_EQ(Waiting(PKT_VOIP_INCOMING), 1u);
}

TEST_F(SessionPacketsTest, LateRepliesGoToTheEngine_TheOnesItDoesNotTakeAreDropped) {
  for (bool takes : {false, true}) {
    SCOPED_TRACE(takes);
    FakeEngine engine;
    engine.takesReplies = takes;
    engine.Attach(Dispatcher().Voip());
    Handle({Build("PKT_OK", {}), Build("PKT_ERROR", {FieldValue(2, "No answer")})});
    EXPECT_EQ(engine.replies, (std::vector<WPARAM>{PKT_OK, PKT_ERROR}));
    // Taken by the engine, the rows are its own to take; else dropped here.
    EXPECT_EQ(Waiting(PKT_OK), takes ? 1u : 0u);
    EXPECT_EQ(Waiting(PKT_ERROR), takes ? 1u : 0u);
    for (int tick = 0; tick < 3; ++tick) main->Session().Transport().AgeIncomingPackets();
  }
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
