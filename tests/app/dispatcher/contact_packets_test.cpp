// Contact list traffic, the pending-notification queues and chat traffic.

#include "dispatcher_fixture.h"
#include "store/contact.h"
#include "store/settings_store.h"
#include "support/file_text.h"

namespace dispatch_test {
namespace {

using gateway::FieldValue;

CContact Contact(int id, int group, const char16_t* name, const char16_t* user, const char16_t* msn,
                 const char16_t* yahoo) {
  CContact c;
  c.Construct(id, group, name, u"", user, PRESENCE_ONLINE, msn, yahoo, u"", u"", PRESENCE_ONLINE, PRESENCE_ONLINE, 0, 0,
              u"");
  return c;
}

CContact GroupHeader(int groupId, const char16_t* name) {
  CContact c;
  c.Construct(0, groupId, u"", u"", u"", 0, u"", u"", u"", u"", 0, 0, 0, 0, name);
  return c;
}

CContact Find(CContactStore& store, int id) {
  CContact c;
  EXPECT_EQ(store.FindById(id, &c), 1) << "contact " << id;
  return c;
}

// A PKT_CONTACT row with every identity distinct, so each lands where it must.
CPacket ContactRow(int id, int group, const std::string& tag) {
  return Build("PKT_CONTACT",
               {FieldValue(1, id), FieldValue(2, group), FieldValue(3, "name-" + tag), FieldValue(8, "+44-" + tag),
                FieldValue(12, "own-" + tag), FieldValue(13, PRESENCE_AWAY), FieldValue(14, "msn-" + tag),
                FieldValue(15, PRESENCE_BUSY), FieldValue(16, "aim-" + tag), FieldValue(17, PRESENCE_ONLINE),
                FieldValue(18, "yahoo-" + tag), FieldValue(19, 0), FieldValue(22, "gtalk-" + tag),
                FieldValue(23, PRESENCE_ROAMING)});
}

void ExpectIdentities(const CContact& c, const std::string& tag) {
  const CString t = CString::FromUtf8(tag);
  EXPECT_EQ(c.m_displayName, u"name-" + t);
  EXPECT_EQ(c.m_mobileNumber, u"+44-" + t);
  EXPECT_EQ(c.m_userName, u"own-" + t);
  EXPECT_EQ(c.m_msnId, u"msn-" + t);
  EXPECT_EQ(c.m_aimId, u"aim-" + t);
  EXPECT_EQ(c.m_yahooId, u"yahoo-" + t);
  EXPECT_EQ(c.m_gtalkId, u"gtalk-" + t);
}

TEST_F(DispatcherTest, ContactRowsUpdateEachKnownContactFromItsOwnRow) {
  for (int id : {11, 12, 13}) Store().Insert(Contact(id, 0, u"old", u"old", u"", u""));
  FakeContactsScreen& screen = OpenContactsScreen();
  WriteShowOffline(1);
  Handle({ContactRow(11, 0, "a"), ContactRow(12, 0, "b"), ContactRow(13, 0, "c")});

  ExpectIdentities(Find(Store(), 11), "a");
  ExpectIdentities(Find(Store(), 12), "b");
  ExpectIdentities(Find(Store(), 13), "c");
  EXPECT_EQ(Store().GetCount(), 3);
  EXPECT_EQ(Waiting(PKT_CONTACT), 0u);
  // Each update is announced, so the open list redraws that contact's node
  // (a new display name included).
  const auto announced = screen.Of(WM_CONTACT_UPDATED);
  ASSERT_EQ(announced.size(), 3u);
  EXPECT_EQ(announced[0].wParam, 11u);
  EXPECT_EQ(announced[1].wParam, 12u);
  EXPECT_EQ(announced[2].wParam, 13u);
}

TEST_F(DispatcherTest, NewContactIsInsertedWhole_AndAnnouncedOnlyWithShowOffline) {
  for (int showOffline : {1, 0}) {
    SCOPED_TRACE(showOffline);
    Store().Clear();
    FakeContactsScreen& screen = OpenContactsScreen();
    WriteShowOffline(showOffline);
    Handle(ContactRow(42, 7, "n"));

    const CContact c = Find(Store(), 42);
    ExpectIdentities(c, "n");
    EXPECT_EQ(c.m_groupId, 7);
    EXPECT_EQ(c.m_presence, PRESENCE_AWAY);
    EXPECT_EQ(c.m_msnPresence, PRESENCE_BUSY);
    EXPECT_EQ(c.m_aimPresence, PRESENCE_ONLINE);
    EXPECT_EQ(c.m_yahooPresence, PRESENCE_OFFLINE);  // 0 from the gateway means offline
    EXPECT_EQ(c.m_gtalkPresence, PRESENCE_ROAMING);
    EXPECT_FALSE(c.IsGroupHeader());

    const auto announced = screen.Of(WM_CONTACT_UPDATED);
    if (showOffline) {
      ASSERT_EQ(announced.size(), 1u);
      EXPECT_EQ(announced[0].wParam, 42u);
      EXPECT_EQ(announced[0].lParam, 0);  // the lParam of the packet's notice: id 0
    } else {
      EXPECT_TRUE(announced.empty());
    }
  }
}

TEST_F(DispatcherTest, GroupRowsRenameKnownGroupsAndInsertAndAnnounceNewOnes) {
  Store().Insert(GroupHeader(5, u"Friends"));
  // Group 9 has a contact but its header never came.
  Store().Insert(Contact(90, 9, u"Zed", u"zed", u"", u""));
  FakeContactsScreen& screen = OpenContactsScreen();
  Handle({Build("PKT_GROUP", {FieldValue(1, 5), FieldValue(2, "Best friends")}),
          Build("PKT_GROUP", {FieldValue(1, 6), FieldValue(2, "Work")}),
          Build("PKT_GROUP", {FieldValue(1, 9), FieldValue(2, "Club")})});

  CContact header;
  ASSERT_EQ(Store().FindByGroupId(5, &header), 1);
  EXPECT_EQ(header.m_groupName, u"Best friends");
  ASSERT_EQ(Store().FindByGroupId(6, &header), 1);
  EXPECT_EQ(header.m_groupName, u"Work");
  EXPECT_EQ(header.m_id, 0);
  // A record of the group that is not its header is no header: one is made.
  ASSERT_EQ(Store().FindByGroupId(9, &header), 1);
  EXPECT_EQ(header.m_groupName, u"Club");
  EXPECT_EQ(Find(Store(), 90).m_displayName, u"Zed");
  EXPECT_EQ(Store().GetCount(), 4);

  std::vector<WPARAM> added;
  for (const Heard& h : screen.Of(WM_GROUP_ADDED)) added.push_back(h.wParam);
  EXPECT_EQ(added, (std::vector<WPARAM>{6, 9}));
}

TEST_F(DispatcherTest, PresenceGoesToTheOpenContactListScreen_OtherwiseToTheStore) {
  Store().Insert(Contact(3, 0, u"Ann", u"ann", u"ann@msn", u"ann@yahoo"));
  const CPacket presence = Build("PKT_PRESENCE", {FieldValue(1, 3), FieldValue(2, PRESENCE_BUSY),
                                                  FieldValue(3, PRESENCE_AWAY), FieldValue(5, PRESENCE_OFFLINE)});
  // Open screen: forwarded with the same parameters; the main dialog leaves the store alone.
  FakeContactsScreen& screen = OpenContactsScreen();
  Handle(presence);
  ASSERT_EQ(screen.Of(WM_PACKET_ARRIVED).size(), 1u);
  EXPECT_EQ(screen.Of(WM_PACKET_ARRIVED)[0].wParam, static_cast<WPARAM>(PKT_PRESENCE));
  EXPECT_EQ(screen.rows.size(), 1u);
  EXPECT_EQ(Find(Store(), 3).m_presence, PRESENCE_ONLINE);

  // No screen: applied, own / MSN / Yahoo! from fields 2, 3 and 5.
  contacts.reset();
  main->Session().SetContactsWindow(nullptr);
  Handle(presence);
  const CContact ann = Find(Store(), 3);
  EXPECT_EQ(ann.m_presence, PRESENCE_BUSY);
  EXPECT_EQ(ann.m_msnPresence, PRESENCE_AWAY);
  EXPECT_EQ(ann.m_yahooPresence, PRESENCE_OFFLINE);
  EXPECT_EQ(Waiting(PKT_PRESENCE), 0u);
}

TEST_F(DispatcherTest, ContactListScreenWindowThatIsGoneCountsAsClosed) {
  Store().Insert(Contact(3, 0, u"Ann", u"ann", u"", u""));
  OpenContactsScreen();
  contacts.reset();  // destroyed without clearing the handle
  Handle(Build("PKT_PRESENCE", {FieldValue(1, 3), FieldValue(2, PRESENCE_AWAY)}));
  EXPECT_EQ(Find(Store(), 3).m_presence, PRESENCE_AWAY);
}

TEST_F(DispatcherTest, ImGatewaySessionEndRemovesThatNetworkOnly) {
  Store().Insert(Contact(1, 0, u"YahooOnly", u"", u"", u"y1"));
  Store().Insert(Contact(2, 0, u"OwnAndYahoo", u"own2", u"", u"y2"));
  Store().Insert(Contact(3, 0, u"MsnOnly", u"", u"m3", u""));

  // Status 1 changes nothing and shows nothing.
  Handle(Build("PKT_IM_STATUS", {FieldValue(1, NET_YAHOO), FieldValue(2, 1), FieldValue(3, "up")}));
  EXPECT_EQ(Store().GetCount(), 3);
  EXPECT_FALSE(main->Session().ContactListChanged());
  EXPECT_EQ(Waiting(PKT_IM_STATUS), 0u);

  // Status 2 for the service's own network is no gateway session: the store stays.
  Handle(Build("PKT_IM_STATUS", {FieldValue(1, NET_OWN), FieldValue(2, 2), FieldValue(3, "odd")}));
  EXPECT_EQ(Store().GetCount(), 3);
  EXPECT_FALSE(main->Session().ContactListChanged());

  // Status 2 for Yahoo! (no screen to show the notice over).
  Handle(Build("PKT_IM_STATUS", {FieldValue(1, NET_YAHOO), FieldValue(2, 2), FieldValue(3, "bye")}));
  CContact c;
  EXPECT_EQ(Store().FindById(1, &c), 0);
  EXPECT_EQ(Find(Store(), 2).m_yahooPresence, PRESENCE_OFFLINE);
  EXPECT_EQ(Find(Store(), 3).m_msnId, u"m3");
  EXPECT_TRUE(main->Session().ContactListChanged());
}

TEST_F(DispatcherTest, ContactRequestsAndReceivedFilesAreQueuedInOrder) {
  Handle({Build("PKT_CONTACT_REQUEST", {FieldValue(1, "bob"), FieldValue(2, "http://p/bob")}),
          Build("PKT_CONTACT_REQUEST", {FieldValue(1, "eve"), FieldValue(2, "http://p/eve")}),
          Build("PKT_FILE_RECEIVED", {FieldValue(4, "Bob sends a.jpg. Open?"), FieldValue(5, "http://f/1")})});
  using Pairs = std::vector<std::pair<CString, CString>>;
  EXPECT_EQ(main->Session().ContactRequests().Snapshot(),
            (Pairs{{u"bob", u"http://p/bob"}, {u"eve", u"http://p/eve"}}));
  EXPECT_EQ(main->Session().ReceivedFiles().Snapshot(), (Pairs{{u"Bob sends a.jpg. Open?", u"http://f/1"}}));
  EXPECT_EQ(Waiting(PKT_CONTACT_REQUEST) + Waiting(PKT_FILE_RECEIVED), 0u);
}

// Chat traffic before the contact list screen exists is taken off the
// incoming queue at once and kept, in order, for the screen to show when it
// opens (it would otherwise age out unseen); once the screen is there it
// gets the traffic itself.
TEST_F(DispatcherTest, ChatTrafficIsForwardedToTheContactListScreen_OrKeptForIt) {
  const CPacket message = Build("PKT_MESSAGE", {FieldValue(1, 1), FieldValue(2, "bob"), FieldValue(8, "hi")});
  const CPacket groupChat = Build("PKT_GROUP_CHAT_OPENED", {FieldValue(1, "gc-1"), FieldValue(2, "x")});
  Handle({message, groupChat});
  EXPECT_EQ(Waiting(PKT_MESSAGE), 0u);
  EXPECT_EQ(Waiting(PKT_GROUP_CHAT_OPENED), 0u);
  // Ageing does not touch what is kept.
  for (int tick = 0; tick < 3; ++tick) {
    (*clock_)->Advance(CTransport::kAgeingPeriodMs);
    Pump();
  }
  ASSERT_EQ(main->Session().HeldChat().Size(), 2u);

  FakeContactsScreen& screen = OpenContactsScreen();
  Handle({message, groupChat});
  ASSERT_EQ(screen.Of(WM_PACKET_ARRIVED).size(), 2u);
  EXPECT_EQ(screen.rows.size(), 2u);
  EXPECT_EQ(screen.rows[0].GetField(8).GetString(), u"hi");
  EXPECT_EQ(main->Session().HeldChat().Size(), 2u) << "forwarded traffic is not kept as well";

  const std::vector<CPacket> kept = main->Session().HeldChat().Release();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].GetType(), PKT_MESSAGE);
  EXPECT_EQ(kept[0].GetField(8).GetString(), u"hi");
  EXPECT_EQ(kept[1].GetType(), PKT_GROUP_CHAT_OPENED);
}

// A flood of chat traffic with no screen to show it is still taken off the
// incoming queue at once (so it cannot fill the queue in front of other
// replies); what is kept is bounded by rows and by bytes, and what is not
// is logged by sender, boundedly; a session that ends first logs what it
// kept and never showed.
TEST_F(DispatcherTest, AFloodOfChatWithoutTheScreenIsTakenAtOnceKeptBoundedlyAndLogged) {
  struct Case {
    const char* what;
    std::size_t count;
    std::size_t textBytes;
    std::size_t kept;
  };
  constexpr std::size_t kBig = 120 * 1024;
  const Case cases[] = {
      {"many small", ChatHold::kMaxRows + 100, 8, ChatHold::kMaxRows},
      {"a few large", 40, kBig, ChatHold::kMaxBytes / (kBig + 64)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CPacket> flood;
    for (std::size_t i = 0; i < c.count; ++i) {
      const std::string sender = "s" + std::to_string(i % 40);
      flood.push_back(Build("PKT_MESSAGE", {FieldValue(1, 1), FieldValue(2, sender), FieldValue(3, 1),
                                            FieldValue(8, std::string(c.textBytes, 'x'))}));
    }
    Handle(flood);
    EXPECT_EQ(Waiting(PKT_MESSAGE), 0u);
    EXPECT_EQ(main->Session().HeldChat().Size(), c.kept);
    EXPECT_LE(main->Session().HeldChat().Bytes(), ChatHold::kMaxBytes);
    EXPECT_EQ(main->Session().HeldChat().Dropped(), c.count - c.kept);
    const std::vector<CPacket> kept = main->Session().HeldChat().Release();
    ASSERT_EQ(kept.size(), c.kept);
    EXPECT_EQ(kept.front().GetField(2).GetString(), u"s0") << "the oldest are kept";
  }
  const std::string log = test_support::ReadFileText(device_.path() / "bugfile.txt");
  const std::string what = "chat message dropped: too many waiting for the contact list: ";
  EXPECT_NE(log.find(what + "100 in all ("), std::string::npos) << log;
  EXPECT_NE(log.find(what + std::to_string(40 - cases[1].kept) + " in all ("), std::string::npos) << log;

  // Kept, then the session ends before a screen took them.
  Handle(Build("PKT_MESSAGE", {FieldValue(1, 1), FieldValue(2, "late\nsender"), FieldValue(8, "hi")}));
  main->ResetSession();
  EXPECT_EQ(main->Session().HeldChat().Size(), 0u);
  const std::string after = test_support::ReadFileText(device_.path() / "bugfile.txt");
  EXPECT_NE(after.find("the session ended before the contact list showed it: 1 in all (\"late?sender\" 1)"),
            std::string::npos)
      << after;
}

// A type the main window never takes is dropped on arrival instead of
// waiting to age out: a gateway sending it without end fills nothing.
TEST_F(DispatcherTest, TypesNobodyHandlesAreDroppedOnArrival) {
  Handle({Build("PKT_ROOM_PAGES", {FieldValue(1, 3)}), Build("PKT_ALERT", {FieldValue(1, 9), FieldValue(2, "x")})});
  EXPECT_EQ(Waiting(PKT_ROOM_PAGES), 0u);
  EXPECT_EQ(main->Session().Transport().IncomingCount(), 0u);
  // Every type the dispatcher handles is kept.
  for (short type : {PKT_ERROR, PKT_OK, PKT_ALERT, PKT_IM_STATUS, PKT_SESSION_ENDED, PKT_GROUP, PKT_CONTACT,
                     PKT_PRESENCE, PKT_CONTACT_REQUEST, PKT_MESSAGE, PKT_GROUP_CHAT_OPENED, PKT_FILE_RECEIVED,
                     PKT_VOIP_INCOMING, PKT_MENU_ENTRY, PKT_EMOTICON_LIST}) {
    EXPECT_TRUE(CPacketDispatcher::TakesType(type)) << type;
  }
  for (short type : {PKT_ROOM_PAGES, PKT_BLOCK_LIST, PKT_HELP_TEXT, PKT_LOGIN_OK, PKT_EMOTICON}) {
    EXPECT_FALSE(CPacketDispatcher::TakesType(type)) << type;
  }
}

}  // namespace
}  // namespace dispatch_test

namespace dispatch_test {
namespace {

// What the session keeps for later is bounded whatever the gateway sends:
// rows beyond the cap are dropped, the ones kept stay in arrival order.
TEST_F(DispatcherTest, KeptRowsAreCapped) {
  struct Case {
    const char* type;
    std::vector<gateway::FieldValue> (*fields)(int);
    std::size_t cap;
    std::function<std::size_t()> kept;
  } cases[] = {
      {"PKT_CONTACT_REQUEST",
       [](int i) {
         return std::vector<gateway::FieldValue>{FieldValue(1, "u" + std::to_string(i)), FieldValue(2, "p")};
       },
       CSession::kMaxPendingContactRequests, [&] { return main->Session().ContactRequests().Size(); }},
      {"PKT_FILE_RECEIVED",
       [](int i) {
         return std::vector<gateway::FieldValue>{FieldValue(4, "f" + std::to_string(i)), FieldValue(5, "a")};
       },
       CSession::kMaxReceivedFiles, [&] { return main->Session().ReceivedFiles().Size(); }},
      {"PKT_MENU_ENTRY",
       [](int i) {
         return std::vector<gateway::FieldValue>{FieldValue(1, 1), FieldValue(2, i), FieldValue(3, "m"),
                                                 FieldValue(4, "http://m/" + std::to_string(i))};
       },
       CSession::kMaxServerMenuEntries, [&] { return main->Session().ServerMenuEntries().size(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const CPacket first = Build(c.type, c.fields(0));
    // Rows straight into the main window's queue: one arrival, many rows.
    for (std::size_t i = 0; i < c.cap + 10; ++i) {
      CPacket row = Build(c.type, c.fields(static_cast<int>(i)));
      row.SetWindow(Main());
      main->Session().Transport().PushIncoming(row);
    }
    Dispatcher().OnPacketArrived(static_cast<WPARAM>(first.GetType()), 0);
    EXPECT_EQ(c.kept(), c.cap);
    EXPECT_EQ(Waiting(first.GetType()), 0u);
  }
  EXPECT_EQ(main->Session().ContactRequests().Snapshot().front().first, u"u0");
  EXPECT_EQ(main->Session().ContactRequests().Snapshot().back().first,
            CString::FromUtf8("u" + std::to_string(CSession::kMaxPendingContactRequests - 1)));
}

}  // namespace
}  // namespace dispatch_test
