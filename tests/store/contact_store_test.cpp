/*
 * Tests a contact list kept as one sequence: group headers by name, each followed by its contacts,
 * with those online first and names compared without regard to case. Small tests fix the rules for
 * ordering, lookups, updates, group records and removing a network. Larger ones run long random
 * series of changes on the store and on a simpler model, then compare the two. Header and Person
 * build the records, while Shape, Dump and Fields turn a store into text by walking it from index
 * 0 until GetAt returns 0. The random tests use fixed seeds, so a failure can be repeated.
 */
#include "store/contact_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A header is built with id 0 and an empty display name, and the group's name goes into the last
// argument. All headers therefore share the same id and are told apart by their group id.
CContact Header(int groupId, const CString& name) {
  CContact c;
  c.Construct(0, groupId, u"", u"", u"", 0, u"", u"", u"", u"", 0, 0, 0, 0, name);
  return c;
}

// A contact known on the own network with the given presence (0 = offline).
CContact Person(int id, int groupId, const CString& name, int presence) {
  // The user name is the display name with "user" in front, so contact x is found as "userx" by
  // the user name lookups below.
  CContact c;
  c.Construct(id, groupId, name, u"", CString(u"user") + name, presence, u"", u"", u"", u"", 0, 0, 0, 0, u"");
  return c;
}

// What a list looks like: headers as "[name]", contacts as their display
// name with "*" when offline.
std::vector<std::u16string> Shape(CContactStore& store) {
  std::vector<std::u16string> out;
  CContact c;
  // The loop has no count to rely on; it ends at the first index for which GetAt returns 0.
  for (int i = 0; store.GetAt(i, &c); ++i) {
    if (c.IsGroupHeader()) {
      out.push_back(u"[" + c.m_groupName.str() + u"]");
    } else {
      out.push_back(c.m_displayName.str() + (c.IsOnline() ? u"" : u"*"));
    }
  }
  return out;
}

using Names = std::vector<std::u16string>;

TEST(ContactStoreOrder, HeadersByNameContactsOnlineFirstEachByNameIgnoringCase) {
  CContactStore store;
  store.Insert(Header(3, u"work"));
  store.Insert(Header(1, u"Family"));
  store.Insert(Header(2, u"friends"));
  EXPECT_EQ((Names{u"[Family]", u"[friends]", u"[work]"}), Shape(store));

  store.Insert(Person(10, 2, u"bob", 1));
  store.Insert(Person(11, 2, u"Alice", 0));
  store.Insert(Person(12, 2, u"carl", 4));
  store.Insert(Person(13, 2, u"\u00c9mile", 0));  // Latin-1 folds too: after "alice"
  store.Insert(Person(14, 2, u"zoe", 0));
  store.Insert(Person(15, 9, u"nobody", 1));  // group 9 has no header
  store.Insert(Person(16, 1, u"Dad", 2));
  // In the friends group, bob and carl are online and come before the three offline contacts. The
  // presence number itself plays no part in the order. The accented capital folds to U+00E9, which
  // is above z, so that name follows zoe. The contact in group 9 has no header to stand under and
  // goes behind the last group.
  EXPECT_EQ((Names{u"[Family]", u"Dad", u"[friends]", u"bob", u"carl", u"Alice*", u"zoe*", u"\u00c9mile*", u"[work]",
                   u"nobody"}),
            Shape(store));
  EXPECT_EQ(10, store.GetCount());
}

TEST(ContactStoreOrder, EqualNamesPutTheNewOneFirstAndTheSameIdReplaces) {
  CContactStore store;
  store.Insert(Header(1, u"g"));
  store.Insert(Person(1, 1, u"Sam", 1));
  CContact twin = Person(2, 1, u"sam", 1);
  store.Insert(twin);
  CContact c;
  // Index 0 is the header, so index 1 is the first contact. A new record goes in front of the
  // first name that is not smaller, which puts "sam" ahead of the equal "Sam".
  ASSERT_TRUE(store.GetAt(1, &c));
  EXPECT_EQ(2, c.m_id);
  // The same id landing right before its old record replaces it.
  CContact again = Person(2, 1, u"SAM", 3);
  store.Insert(again);
  // The count stays at one header and two contacts, although three contacts were inserted.
  EXPECT_EQ(3, store.GetCount());
  ASSERT_TRUE(store.GetAt(1, &c));
  EXPECT_EQ(3, c.m_shownPresence);
}

TEST(ContactStoreLookups, GetAtFindAndRemove) {
  CContactStore store;
  store.Insert(Header(5, u"b"));
  store.Insert(Header(6, u"a"));
  store.Insert(Person(7, 5, u"x", 1));
  CContact c;
  EXPECT_EQ(0, store.GetAt(-1, &c));
  // Three records take the indexes 0 to 2, so 3 is the first one past the end. Both bad indexes
  // and a null output pointer give 0.
  EXPECT_EQ(0, store.GetAt(3, &c));
  EXPECT_EQ(0, store.GetAt(0, nullptr));
  // A header and its contacts share the group id. The header comes first in the list, so it is the
  // one found.
  EXPECT_EQ(1, store.FindByGroupId(5, &c));
  EXPECT_TRUE(c.IsGroupHeader());
  EXPECT_EQ(0, store.FindById(99, &c));
  EXPECT_EQ(1, store.ContainsUserName(u"userx"));
  // User names are matched with case, unlike the display names used for sorting.
  EXPECT_EQ(0, store.ContainsUserName(u"USERX"));

  // Id 0 is the first header.
  EXPECT_EQ(1, store.RemoveById(0));
  // Both headers have id 0. Group 6 is named "a" and sorts first, so that is the one removed, and
  // "[b]" stays.
  EXPECT_EQ((Names{u"[b]", u"x"}), Shape(store));
  // A removed header's contacts stay in the list, at the end.
  EXPECT_EQ(1, store.RemoveGroup(5));
  EXPECT_EQ((Names{u"x"}), Shape(store));
  // With its header gone, the same group id now leads to the contact that was left behind.
  EXPECT_EQ(1, store.FindByGroupId(5, &c));
  EXPECT_EQ(7, c.m_id);
  EXPECT_EQ(1, store.RemoveById(7));
  // The first call removed the record, so a repeat finds nothing and returns 0.
  EXPECT_EQ(0, store.RemoveById(7));
  EXPECT_EQ(0, store.ContainsUserName(u"userx"));
}

TEST(ContactConstruct, PrimaryNetworkAndShownPresence) {
  struct Case {
    const char* what;
    const char16_t* user;
    int own;
    const char16_t* msn;
    const char16_t* yahoo;
    const char16_t* aim;
    const char16_t* gtalk;
    int msnP, yahooP, aimP, gtalkP;
    // Expected results: the network the contact is reached through, and the presence on that
    // network. A contact offline everywhere shows 99.
    int primary, shown;
  };
  // The first network that has both an identity and an online presence is chosen. The cases show
  // the own network ahead of MSN, Yahoo! ahead of Google Talk and Google Talk ahead of AIM,
  // although the columns list AIM before Google Talk. When nobody is online, the first identity in
  // that order is taken, and a contact with no identity falls back to the own network.
  const Case cases[] = {
      {"own offline, MSN online", u"u", 0, u"m", u"", u"", u"", 1, 0, 0, 0, NET_MSN, 1},
      {"own online wins", u"u", 3, u"m", u"", u"", u"", 1, 0, 0, 0, NET_OWN, 3},
      {"Google Talk before AIM", u"", 0, u"", u"", u"a", u"g", 0, 0, 1, 4, NET_GTALK, 4},
      {"Yahoo! before Google Talk", u"", 0, u"", u"y", u"", u"g", 0, 2, 0, 1, NET_YAHOO, 2},
      {"all offline: first identity", u"", 0, u"", u"y", u"a", u"", 0, 0, 0, 0, NET_YAHOO, 99},
      {"an explicit 99 is offline too", u"", 0, u"m", u"y", u"", u"", 99, 1, 0, 0, NET_YAHOO, 1},
      {"a presence without identity is ignored", u"", 0, u"", u"", u"", u"", 1, 1, 1, 1, NET_OWN, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CContact contact;
    contact.Construct(1, 1, u"n", u"", c.user, c.own, c.msn, c.yahoo, c.aim, c.gtalk, c.msnP, c.yahooP, c.aimP,
                      c.gtalkP, u"");
    EXPECT_EQ(c.primary, contact.m_primaryNetwork);
    EXPECT_EQ(c.shown, contact.m_shownPresence);
    // The stored field and the static function must give the same answer, since callers may use
    // either one.
    EXPECT_EQ(c.primary, CContactStore::GetPrimaryNetwork(contact));
  }
  CContact contact;
  contact.Construct(1, 1, u"n", u"", u"u", 0, u"m", u"", u"", u"", 1, 0, 0, 0, u"");
  EXPECT_EQ(PRESENCE_OFFLINE, contact.m_presence) << "0 is stored as 99";
  // No Yahoo! identity was given, and the presence passed in as 0 is stored as 99 like the others.
  EXPECT_EQ(PRESENCE_OFFLINE, contact.m_yahooPresence);
}

TEST(ContactStoreUpdates, PresenceUpdatesMoveAndReport) {
  CContactStore store;
  store.Insert(Header(1, u"g"));
  store.Insert(Person(1, 1, u"ann", 1));
  store.Insert(Person(2, 1, u"ben", 1));
  // UpdatePresence returns 1 when something changed and 0 when nothing did. Because 0 as an
  // argument leaves a presence alone, going offline has to be sent as 99.
  EXPECT_EQ(0, store.UpdatePresence(1, 0, 0, 0, 0, 0)) << "0 means unchanged";
  EXPECT_EQ((Names{u"[g]", u"ann", u"ben"}), Shape(store));
  EXPECT_EQ(1, store.UpdatePresence(1, 99, 0, 0, 0, 0));
  EXPECT_EQ((Names{u"[g]", u"ben", u"ann*"}), Shape(store));
  // The same value a second time is no change, so the result is 0 even though the previous call
  // with it returned 1.
  EXPECT_EQ(0, store.UpdatePresence(1, 99, 0, 0, 0, 0));
  EXPECT_EQ(1, store.UpdatePresence(1, 4, 0, 0, 0, 0));
  EXPECT_EQ((Names{u"[g]", u"ann", u"ben"}), Shape(store));
  EXPECT_EQ(0, store.UpdatePresence(-1, 1, 0, 0, 0, 0));
  EXPECT_EQ(0, store.UpdatePresence(42, 1, 0, 0, 0, 0));
  // Id 0 names a header, which has no presence to change.
  EXPECT_EQ(0, store.UpdatePresence(0, 1, 1, 1, 1, 1));
  EXPECT_EQ((Names{u"[g]", u"ann", u"ben"}), Shape(store));

  // The gateway presences come in the order MSN, Yahoo!, AIM, Google Talk.
  CContact multi;
  multi.Construct(3, 1, u"cat", u"", u"", 0, u"m", u"y", u"a", u"g", 0, 0, 0, 0, u"");
  store.Insert(multi);
  // The arguments after the id are the own network and then the four gateways, so the 3 here is
  // the AIM presence. It is the contact's first online network and becomes the primary one.
  EXPECT_EQ(1, store.UpdatePresence(3, 0, 0, 0, 3, 0));
  CContact c;
  ASSERT_TRUE(store.FindById(3, &c));
  EXPECT_EQ(NET_AIM, c.m_primaryNetwork);
  EXPECT_EQ(3, c.m_aimPresence);
  // AIM is still online with 3 at this point. Google Talk takes over because it ranks higher, not
  // because AIM went away.
  EXPECT_EQ(1, store.UpdatePresence(3, 0, 0, 0, 0, 2));
  ASSERT_TRUE(store.FindById(3, &c));
  EXPECT_EQ(NET_GTALK, c.m_primaryNetwork);
}

TEST(ContactStoreUpdates, IdentitiesMoveToGroupAndRenameGroup) {
  CContactStore store;
  store.Insert(Header(1, u"alpha"));
  store.Insert(Header(2, u"beta"));
  CContact c;
  c.Construct(5, 1, u"eve", u"", u"", 0, u"m", u"", u"", u"g", 1, 0, 0, 3, u"");
  store.Insert(c);
  store.Insert(Person(6, 1, u"fay", 0));
  ASSERT_TRUE(store.FindById(5, &c));
  EXPECT_EQ(NET_MSN, c.m_primaryNetwork);

  // Order: display name, user, mobile, MSN, Yahoo!, Google Talk, AIM.
  store.UpdateIdentities(5, u"Eve", u"", u"555", u"", u"", u"g", u"");
  // The MSN identity was replaced by an empty text, so its presence of 1 must not count any
  // longer. Google Talk, online with 3, becomes the primary network. In this call Google Talk
  // comes before AIM, the opposite of the order in Construct and UpdatePresence.
  ASSERT_TRUE(store.FindById(5, &c));
  EXPECT_EQ(CString(u"g"), c.m_gtalkId);
  EXPECT_EQ(PRESENCE_OFFLINE, c.m_msnPresence) << "an emptied identity goes offline";
  EXPECT_EQ(NET_GTALK, c.m_primaryNetwork);
  EXPECT_EQ(3, c.m_shownPresence);
  // A negative id is ignored, and so is a negative group in the moves that follow.
  store.UpdateIdentities(-1, u"x", u"", u"", u"", u"", u"", u"");

  store.MoveToGroup(6, 2);
  store.MoveToGroup(5, -1);
  store.MoveToGroup(-1, 2);
  // Only the first of the three moves has an effect: fay is now under beta, while Eve stays where
  // she was.
  EXPECT_EQ((Names{u"[alpha]", u"Eve", u"[beta]", u"fay*"}), Shape(store));

  store.RenameGroup(1, u"zeta");
  // A renamed header moves to its new place and takes its contacts along, so Eve now stands behind
  // the beta group.
  EXPECT_EQ((Names{u"[beta]", u"fay*", u"[zeta]", u"Eve"}), Shape(store));
  store.RenameGroup(7, u"nothing");
  store.RenameGroup(2, u"");
  // Group 7 does not exist and gets no header from a rename. An empty name is refused, so beta
  // keeps the one it had.
  EXPECT_EQ((Names{u"[beta]", u"fay*", u"[zeta]", u"Eve"}), Shape(store));
}

// A group record from the gateway, one at a time (a reply or a notice) and
// as a download: a known header is renamed; a group whose only record is one
// of its contacts (it came before its header) still gets its header.
TEST(ContactStoreGroups, AGroupRecordRenamesItsHeaderOrMakesOne) {
  // Runs the same records through ApplyGroup one by one and through ApplyGroups together; both
  // must end with the same list.
  for (const bool download : {false, true}) {
    SCOPED_TRACE(download ? "download" : "one at a time");
    CContactStore store;
    store.Insert(Header(1, u"Family"));
    store.Insert(Person(20, 2, u"bob", 1));  // group 2's contact, before its header
    const std::vector<CContact> records = {Header(1, u"Kin"), Header(2, u"friends"), Header(3, u"work"),
                                           Header(3, u"Jobs")};
    if (download) {
      store.ApplyGroups(records);
    } else {
      std::vector<bool> inserted;
      for (const CContact& record : records) inserted.push_back(store.ApplyGroup(record));
      // ApplyGroup returns true when it made a header and false when it renamed one. Group 3 shows
      // both: "work" creates the header and "Jobs" then renames it.
      EXPECT_EQ((std::vector<bool>{false, true, true, false}), inserted);
    }
    // bob stays among the contacts that came without a header; the tree
    // places him by his group id.
    EXPECT_EQ((Names{u"[friends]", u"[Jobs]", u"[Kin]", u"bob"}), Shape(store));
    CContact header;
    // Group 2 now has a header and the contact bob, who stands at the end of the list. The lookup
    // by group must give the header.
    ASSERT_EQ(store.FindByGroupId(2, &header), 1);
    EXPECT_TRUE(header.IsGroupHeader());
  }
}

TEST(ContactStoreNetworks, RemovingANetworkKeepsEveryOtherIdentity) {
  CContactStore store;
  store.Insert(Header(1, u"g"));
  // Only the own network, MSN and Yahoo! are filled in here. AIM and Google Talk stay empty, so
  // what is left after MSN goes depends on the other arguments alone.
  auto add = [&](int id, const char16_t* name, const char16_t* user, int own, const char16_t* msn, int msnP,
                 const char16_t* yahoo, int yahooP, const char16_t* mobile = u"") {
    CContact c;
    c.Construct(id, 1, name, mobile, user, own, msn, yahoo, u"", u"", msnP, yahooP, 0, 0, u"");
    store.Insert(c);
  };
  add(1, u"msn only", u"", 0, u"m1", 1, u"", 0);
  add(2, u"msn primary, yahoo online", u"", 0, u"m2", 1, u"y2", 4);
  add(3, u"own primary, msn online", u"u3", 1, u"m3", 1, u"", 0);
  add(4, u"msn and yahoo offline", u"", 0, u"m4", 0, u"y4", 0);
  add(5, u"yahoo only", u"", 0, u"", 0, u"y5", 1);
  add(6, u"msn online with a mobile", u"", 0, u"m6", 1, u"", 0, u"0123");

  store.RemoveNetwork(NET_MSN);
  CContact c;
  EXPECT_EQ(0, store.FindById(1, &c)) << "known only on MSN";
  // This contact was shown by its MSN presence of 1. Without MSN the Yahoo! identity takes over,
  // and its presence of 4 becomes the shown one.
  ASSERT_TRUE(store.FindById(2, &c));
  EXPECT_EQ(NET_YAHOO, c.m_primaryNetwork);
  EXPECT_EQ(4, c.m_shownPresence);
  EXPECT_EQ(PRESENCE_OFFLINE, c.m_msnPresence);
  ASSERT_TRUE(store.FindById(3, &c));
  EXPECT_EQ(NET_OWN, c.m_primaryNetwork);
  EXPECT_EQ(PRESENCE_OFFLINE, c.m_msnPresence) << "no stale MSN presence on another primary";
  // Being offline is no reason to drop a contact; what counts is whether another identity remains.
  ASSERT_TRUE(store.FindById(4, &c)) << "still known on Yahoo!";
  ASSERT_TRUE(store.FindById(5, &c));
  EXPECT_EQ(1, c.m_shownPresence);
  // Has no other network, but the mobile number is enough to keep the record. It simply goes
  // offline.
  ASSERT_TRUE(store.FindById(6, &c));
  EXPECT_FALSE(c.IsOnline());
  // Re-sorted: the contact that went offline moved behind the online ones.
  EXPECT_EQ((Names{u"[g]", u"msn primary, yahoo online", u"own primary, msn online", u"yahoo only",
                   u"msn and yahoo offline*", u"msn online with a mobile*"}),
            Shape(store));

  // Own-network codes and unknown codes remove nothing.
  store.RemoveNetwork(NET_OWN);
  store.RemoveNetwork(5);
  // One header and five contacts are left, since only the contact known on MSN alone was removed.
  EXPECT_EQ(6, store.GetCount());
}

TEST(ContactStoreSession, ClearEmptiesEverything) {
  CContactStore store;
  store.Insert(Header(1, u"g"));
  store.Insert(Person(1, 1, u"a", 1));
  CContact c;
  ASSERT_TRUE(store.GetAt(1, &c));
  store.Clear();
  EXPECT_EQ(0, store.GetCount());
  // Asks by index, by id, by group and by user name, so an index kept beside the list can't go on
  // answering for records that are gone.
  EXPECT_EQ(0, store.GetAt(0, &c));
  EXPECT_EQ(0, store.FindById(1, &c));
  EXPECT_EQ(0, store.FindByGroupId(1, &c));
  EXPECT_EQ(0, store.ContainsUserName(u"usera"));
  // Uses the old group id on purpose: if the header had survived in some lookup, the contact would
  // be placed under it.
  store.Insert(Person(2, 1, u"b", 1));
  EXPECT_EQ((Names{u"b"}), Shape(store)) << "the old header is gone too";
}

// The straightforward list the store's order is defined by: a vector walked
// from the start for every insert.
class ReferenceList {
 public:
  // Header and contact take different paths. Neither searches the whole list for an older record
  // with the same id, so ids may occur more than once.
  void Insert(const CContact& c) {
    auto& v = records_;
    if (c.IsGroupHeader()) {
      // Only headers can stop this walk, so the contacts of earlier groups are stepped over. The
      // new header lands in front of the first header whose name is equal or greater, or at the
      // end.
      std::size_t i = 0;
      while (i < v.size() && !(v[i].IsGroupHeader() && v[i].m_groupName.CompareNoCase(c.m_groupName) >= 0)) ++i;
      v.insert(v.begin() + static_cast<long>(i), c);
      return;
    }
    // Looks for the header of the contact's group. Without one the contact is simply appended.
    std::size_t h = 0;
    while (h < v.size() && !(v[h].IsGroupHeader() && v[h].m_groupId == c.m_groupId)) ++h;
    if (h == v.size()) {
      v.push_back(c);
      return;
    }
    std::size_t i = h + 1;
    // An online contact passes the smaller names among the online ones. An offline one first
    // passes all the online contacts, then the smaller names among the offline. In both cases the
    // walk ends at the next header, and a new record comes before an equal name.
    if (c.IsOnline()) {
      while (i < v.size() && !v[i].IsGroupHeader() && v[i].IsOnline() &&
             v[i].m_displayName.CompareNoCase(c.m_displayName) < 0)
        ++i;
    } else {
      while (i < v.size() && !v[i].IsGroupHeader() && v[i].IsOnline()) ++i;
      while (i < v.size() && !v[i].IsGroupHeader() && v[i].m_displayName.CompareNoCase(c.m_displayName) < 0) ++i;
    }
    // An old record is replaced only if it is the one standing at the insert position. With the
    // same id anywhere else, it stays in the list beside the new one.
    if (i < v.size() && !v[i].IsGroupHeader() && v[i].m_id == c.m_id) v.erase(v.begin() + static_cast<long>(i));
    v.insert(v.begin() + static_cast<long>(i), c);
  }
  // Gives the first position holding the id, or -1. Ids can repeat, so the store matches this
  // model only if its own operations by id also act on the first such record.
  int Find(int id) const {
    for (std::size_t i = 0; i < records_.size(); ++i)
      if (records_[i].m_id == id) return static_cast<int>(i);
    return -1;
  }
  std::vector<CContact> records_;
};

// Random sessions (without headerless contacts, where the store keeps them
// apart on purpose) give exactly the reference order.
TEST(ContactStoreOrder, MatchesTheReferenceListOverRandomSessions) {
  // Pairs that differ only in case give plenty of equal names, the situation in which the order
  // depends on which record was inserted last.
  const char16_t* names[] = {u"ann", u"Ann", u"bob", u"BOB", u"cy", u"\u00e9l", u"\u00c9L", u"dee"};
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    // Gives a number from 0 to n - 1. The engine's output is used directly because its sequence is
    // fixed by the standard, while the results of the library's distributions may differ between
    // implementations.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    CContactStore store;
    ReferenceList ref;
    // Groups 1 to 4 get their headers before any contact, and contacts use only those groups, so
    // no contact is without a header.
    for (int g = 1; g <= 4; ++g) {
      CContact h = Header(g, names[pick(8)]);
      store.Insert(h);
      ref.Insert(h);
    }
    for (int step = 0; step < 300; ++step) {
      // With 25 ids over 300 steps, the same ids come back many times, both in repeated inserts
      // and in changes to existing records.
      int id = 1 + pick(25);
      switch (pick(6)) {
        case 0:
        case 1: {
          // Built once and given to both lists, so they receive the same record however the random
          // calls inside are ordered.
          CContact c = Person(id, 1 + pick(4), names[pick(8)], pick(2) ? 0 : 1 + pick(4));
          store.Insert(c);
          ref.Insert(c);
          break;
        }
        case 2: {
          // A third of the updates carry 0, meaning unchanged. The rest are split between offline
          // and the values 1 to 4.
          int presence = pick(3) == 0 ? 0 : (pick(2) ? 99 : 1 + pick(4));
          store.UpdatePresence(id, presence, 0, 0, 0, 0);
          if (int i = ref.Find(id); i >= 0) {
            CContact c = ref.records_[static_cast<std::size_t>(i)];
            if (presence) c.m_presence = static_cast<BYTE>(presence);
            c.RecomputePrimary();
            // The model takes the record out and inserts it again even when the presence is
            // unchanged, which moves it in front of equal names. The comparison at the end holds
            // the store to the same behaviour.
            ref.records_.erase(ref.records_.begin() + i);
            ref.Insert(c);
          }
          break;
        }
        case 3: {
          int group = 1 + pick(4);
          store.MoveToGroup(id, group);
          if (int i = ref.Find(id); i >= 0) {
            CContact c = ref.records_[static_cast<std::size_t>(i)];
            // A move goes through the same steps as an update: take out, change the group, insert
            // again. Moving to the group the contact is already in can therefore still change its
            // place among equal names.
            c.m_groupId = group;
            ref.records_.erase(ref.records_.begin() + i);
            ref.Insert(c);
          }
          break;
        }
        case 4: {
          store.RemoveById(id);
          if (int i = ref.Find(id); i >= 0) ref.records_.erase(ref.records_.begin() + i);
          break;
        }
        case 5: {
          int group = 1 + pick(4);
          CString name = names[pick(8)];
          store.RenameGroup(group, name);
          // The search needs no end check: headers have id 0, the ids removed in this test start
          // at 1, and so all four headers are still there.
          std::size_t h = 0;
          while (!(ref.records_[h].IsGroupHeader() && ref.records_[h].m_groupId == group)) ++h;
          // The contacts are set aside with their header and inserted again in their old order.
          // Each one goes in front of an equal name, so a run of equal names comes out reversed:
          // "Ann", "ann" becomes "ann", "Ann".
          std::vector<CContact> run;
          CContact header = ref.records_[h];
          header.m_groupName = name;
          std::size_t e = h + 1;
          while (e < ref.records_.size() && !ref.records_[e].IsGroupHeader() && ref.records_[e].m_groupId == group)
            run.push_back(ref.records_[e++]);
          ref.records_.erase(ref.records_.begin() + static_cast<long>(h), ref.records_.begin() + static_cast<long>(e));
          ref.Insert(header);
          for (const CContact& c : run) ref.Insert(c);
          break;
        }
      }
      // Comparing the counts after each step shows roughly where the lists part. The contents are
      // compared once, after the last step.
      ASSERT_EQ(static_cast<int>(ref.records_.size()), store.GetCount()) << "step " << step;
    }
    for (int i = 0; i < store.GetCount(); ++i) {
      CContact c;
      ASSERT_TRUE(store.GetAt(i, &c));
      const CContact& r = ref.records_[static_cast<std::size_t>(i)];
      ASSERT_EQ(r.m_id, c.m_id) << "index " << i;
      ASSERT_EQ(r.m_groupId, c.m_groupId);
      ASSERT_EQ(r.m_displayName, c.m_displayName);
      ASSERT_EQ(r.m_groupName, c.m_groupName);
      ASSERT_EQ(r.m_shownPresence, c.m_shownPresence);
    }
  }
}

// Every record of a store, in order, with what tells records apart.
std::vector<std::u16string> Dump(CContactStore& store) {
  std::vector<std::u16string> out;
  CContact c;
  for (int i = 0; store.GetAt(i, &c); ++i) {
    // The id and the group become one character each, counted from '0' modulo 64, so contact 3 in
    // group 2 begins with "#32". The names and the offline mark follow.
    out.push_back(std::u16string(u"#") + char16_t(u'0' + c.m_id % 64) + char16_t(u'0' + c.m_groupId % 64) +
                  c.m_displayName.str() + u"|" + c.m_groupName.str() + (c.IsOnline() ? u"" : u"*"));
  }
  return out;
}

// A bulk load gives exactly what inserting the same records one by one
// gives: into an empty store and one that already holds records, with
// headers after their contacts, headerless contacts, equal names, repeated
// ids and repeated headers (which take the one-by-one path), and the store
// goes on working the same afterwards.
TEST(ContactStoreBulk, InsertManyEqualsInsertingOneByOne) {
  // Short names, and long ones that share their first four letters (the
  // bulk load decides most comparisons on those).
  const char16_t* names[] = {u"ann",     u"Ann", u"bob",     u"BOB",       u"cy",    u"\u00e9l",
                             u"\u00c9L", u"dee", u"annabel", u"AnnaBella", u"annab", u"anna"};
  const int kNames = static_cast<int>(std::size(names));
  struct Case {
    const char* what;
    int before;      // records inserted one by one first
    int batch;       // records in the bulk load
    bool repeatIds;  // ids may come twice (and headers of a group twice)
  };
  const Case cases[] = {
      {"empty store", 0, 400, false},
      {"store with records", 60, 300, false},
      {"repeated ids and headers", 0, 300, true},
      {"repeats into a store with records", 40, 200, true},
  };
  for (const Case& k : cases) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
      SCOPED_TRACE(std::string(k.what) + " seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
      int nextId = 1;
      auto record = [&] {
        // About one record in twelve is a header, and it may come after contacts of its group.
        // With repeats allowed, headers use groups 1 to 6 while contacts use 1 to 8, so groups 7
        // and 8 have contacts and no header.
        if (pick(12) == 0) return Header(1 + pick(k.repeatIds ? 6 : 40), names[pick(kNames)]);
        // Without repeats the ids count upwards across both batches. With repeats they are drawn
        // from 150 values, fewer than the records to be made.
        const int id = k.repeatIds ? 1 + pick(150) : nextId++;
        return Person(id, 1 + pick(8), names[pick(kNames)], pick(2) ? 0 : 1 + pick(4));
      };
      std::vector<CContact> first, batch;
      for (int i = 0; i < k.before; ++i) first.push_back(record());
      for (int i = 0; i < k.batch; ++i) batch.push_back(record());
      if (!k.repeatIds) {
        // Unique header groups: the first of each group only.
        std::set<int> seen;
        // The set is shared by the two calls, so a group whose header is in the first batch can't
        // get another one from the bulk load.
        auto unique = [&](std::vector<CContact>& v) {
          std::erase_if(v, [&](const CContact& c) { return c.IsGroupHeader() && !seen.insert(c.m_groupId).second; });
        };
        unique(first);
        unique(batch);
      }
      CContactStore one, bulk;
      // Both stores get the same starting records in the same way. The only difference between
      // them is how the batch is loaded.
      for (const CContact& c : first) {
        one.Insert(c);
        bulk.Insert(c);
      }
      for (const CContact& c : batch) one.Insert(c);
      bulk.InsertMany(batch);
      ASSERT_EQ(Dump(one), Dump(bulk));
      // Later changes behave the same on both.
      for (int step = 0; step < 60; ++step) {
        // Reaches up to 20 ids past the last one given out, so calls for ids that do not exist are
        // compared as well.
        const int id = 1 + pick(nextId + 20);
        const int presence = pick(2) ? 99 : 1 + pick(4);
        // The return values are compared along with the final lists, so the bulk-loaded store must
        // also report changes in the same way.
        EXPECT_EQ(one.UpdatePresence(id, presence, 0, 0, 0, 0), bulk.UpdatePresence(id, presence, 0, 0, 0, 0));
        const int group = 1 + pick(8);
        one.MoveToGroup(id + 1, group);
        bulk.MoveToGroup(id + 1, group);
        if (step % 7 == 0) {
          one.RenameGroup(group, names[step % kNames]);
          bulk.RenameGroup(group, names[step % kNames]);
        }
        CContact a, b;
        EXPECT_EQ(one.FindById(id, &a), bulk.FindById(id, &b));
        // The name lookup is checked during the changes, because a bulk load has to prepare it as
        // fully as single inserts do.
        EXPECT_EQ(one.ContainsUserName(CString(u"user") + names[step % kNames]),
                  bulk.ContainsUserName(CString(u"user") + names[step % kNames]));
      }
      ASSERT_EQ(Dump(one), Dump(bulk));
    }
  }
}

// A long session changes far more names than the store holds: the order,
// the lookups and the group names stay right however often records are
// taken out and put back, and end as a fresh load of the same records.
TEST(ContactStoreBulk, ManyChangesKeepTheOrderOfAFreshLoad) {
  constexpr int kContacts = 600;
  std::vector<CContact> records;
  for (int g = 1; g <= 6; ++g) records.push_back(Header(g, CString(u"Group ") + char16_t(u'A' + g)));
  for (int id = 1; id <= kContacts; ++id) {
    CString name = u"Contact ";
    // Writes the digits of the id from last to first, so 123 gives "321" and 120 gives "021". With
    // unique names the order no longer depends on the history of inserts, which is what makes a
    // fresh load a fair comparison.
    for (int n = id; n > 0; n /= 10) name += char16_t(u'0' + n % 10);  // unique names, no equal keys
    records.push_back(Person(id, 1 + id % 6, name, id % 3 ? 1 : 0));
  }
  CContactStore store;
  store.InsertMany(records);
  std::mt19937 rng(7);
  // Makes 12000 updates on 600 contacts, about twenty for each.
  for (int step = 0; step < 20 * kContacts; ++step) {
    const int id = 1 + static_cast<int>(rng() % kContacts);
    const int presence = rng() % 2 ? 1 : 99;
    store.UpdatePresence(id, presence, 0, 0, 0, 0);
    // The six headers come first in the vector, so the contact with id 1 is at index 6. The vector
    // is never sorted; it only keeps the current values for the fresh load.
    CContact& r = records[static_cast<std::size_t>(6 + id - 1)];
    r.m_presence = static_cast<BYTE>(presence);
    // The shown presence is derived from the single presences. Without this call the record would
    // keep the old value and the fresh load would sort it wrongly.
    r.RecomputePrimary();
    // Renames a group at steps 0, 1000 and so on up to 11000, with a different letter each time.
    // No two headers ever share a name, so their order is unique too.
    if (step % 1000 == 0) {
      const int group = 1 + static_cast<int>(rng() % 6);
      const CString name = CString(u"Renamed ") + char16_t(u'a' + step / 1000);
      store.RenameGroup(group, name);
      records[static_cast<std::size_t>(group - 1)].m_groupName = name;
    }
  }
  CContactStore fresh;
  fresh.InsertMany(records);
  ASSERT_EQ(Dump(fresh), Dump(store));
  ASSERT_EQ(Shape(fresh), Shape(store));
  for (int id : {1, kContacts / 2, kContacts}) {
    CContact a, b;
    ASSERT_TRUE(store.FindById(id, &a));
    ASSERT_TRUE(fresh.FindById(id, &b));
    EXPECT_EQ(b.m_displayName, a.m_displayName);
  }
  CContact header;
  ASSERT_TRUE(store.FindByGroupId(3, &header));
  // The header of group 3 is at index 2 of the vector, as the headers were added in order from
  // group 1.
  EXPECT_EQ(records[2].m_groupName, header.m_groupName);
}

// Every field of every record, in order.
std::vector<std::u16string> Fields(CContactStore& store) {
  std::vector<std::u16string> out;
  CContact c;
  for (int i = 0; store.GetAt(i, &c); ++i) {
    std::u16string line;
    // The braces turn the byte-sized fields into int, so the list has a single element type and
    // the values are printed as numbers.
    for (int n : {c.m_id, c.m_groupId, int{c.m_presence}, int{c.m_msnPresence}, int{c.m_yahooPresence},
                  int{c.m_aimPresence}, int{c.m_gtalkPresence}, c.m_shownPresence, c.m_primaryNetwork}) {
      line += CString::FromUtf8(std::to_string(n)).str() + u",";
    }
    for (const CString* text : {&c.m_displayName, &c.m_mobileNumber, &c.m_userName, &c.m_msnId, &c.m_yahooId,
                                &c.m_aimId, &c.m_gtalkId, &c.m_groupName}) {
      // Takes each text with its full length, so characters after a NUL inside it are part of the
      // comparison.
      line += text->str() + u"|";
    }
    out.push_back(line);
  }
  return out;
}

// Records keep every text (each identity, the mobile number, a text with
// a NUL inside) however often their texts are replaced and the store's
// text buffer is packed again, and end as a fresh load of the same records.
TEST(ContactStoreBulk, EveryTextSurvivesLongChurn) {
  constexpr int kContacts = 300;
  // Texts of many lengths, unique per contact and round.
  const auto text = [](const char16_t* what, int id, int round) {
    // The run of x has id % 9 characters: contact 10 in round 2 gives "10.x2". The id before the
    // dot keeps the texts of different contacts apart.
    return CString(what) +
           CString::FromUtf8(std::to_string(id) + "." + std::string(id % 9, 'x') + std::to_string(round));
  };
  std::vector<CContact> records;
  for (int g = 1; g <= 3; ++g) records.push_back(Header(g, CString(u"Group ") + char16_t(u'A' + g)));
  for (int id = 1; id <= kContacts; ++id) {
    CContact c;
    // The Google Talk identity is built with an explicit length of 3, because a plain literal
    // would end at the NUL. The own presence is id % 3, so every third contact starts offline on
    // the own network.
    c.Construct(id, 1 + id % 3, text(u"Name ", id, 0), text(u"+44", id, 0), text(u"user", id, 0), id % 3,
                text(u"msn", id, 0), text(u"yahoo", id, 0), text(u"aim", id, 0), CString(u"g\0t", 3) + text(u"", id, 0),
                1, 0, 2, 99, u"");
    records.push_back(c);
  }
  CContactStore store;
  store.InsertMany(records);
  std::mt19937 rng(11);
  for (int round = 1; round <= 20; ++round) {
    for (int k = 0; k < kContacts; ++k) {
      const int id = 1 + static_cast<int>(rng() % kContacts);
      // Three headers come first here, so contact 1 is at index 3.
      CContact& r = records[static_cast<std::size_t>(3 + id - 1)];
      if (rng() % 2) {
        r.m_displayName = text(u"Name ", id, round);
        r.m_userName = text(u"u", id, round);
        r.m_mobileNumber = text(u"+1", id, round);
        r.m_msnId = text(u"m", id, round);
        // Four texts are new and the other three are passed as they were. The unchanged ones must
        // survive as well, and Google Talk comes before AIM in this call.
        store.UpdateIdentities(id, r.m_displayName, r.m_userName, r.m_mobileNumber, r.m_msnId, r.m_yahooId, r.m_gtalkId,
                               r.m_aimId);
      } else {
        const int presence = rng() % 2 ? 1 : 99;
        store.UpdatePresence(id, presence, 0, 0, 0, 0);
        r.m_presence = static_cast<BYTE>(presence);
      }
      // Both branches change something the primary network depends on, so the model is brought up
      // to date after either one.
      r.RecomputePrimary();
    }
  }
  CContactStore fresh;
  fresh.InsertMany(records);
  const auto want = Fields(fresh), got = Fields(store);
  // The sizes must agree before the loop, which indexes both lists by the length of the first.
  // Comparing record by record names the one that differs.
  ASSERT_EQ(want.size(), got.size());
  for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(want[i], got[i]) << "record " << i;
  CContact c;
  ASSERT_TRUE(store.FindById(kContacts, &c));
  EXPECT_EQ(CString(u"g\0t", 3) + text(u"", kContacts, 0), c.m_gtalkId);
}

TEST(ContactStoreThreads, TwoThreadsShareTheStore) {
  CContactStore store;
  for (int g = 1; g <= 5; ++g) store.Insert(Header(g, CString(u"group") + CString(char16_t(u'0' + g))));
  // Written by one thread and read by the other, so it has to be atomic; a plain bool would be a
  // data race.
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) {
      // Goes through the ids 1 to 200 again and again. The first 200 rounds insert each contact
      // once, and the later ones only change what is there.
      int id = 1 + i % 200;
      if (i < 200) {
        store.Insert(Person(id, 1 + id % 5, CString(u"n") + CString(char16_t(u'a' + id % 26)), 1));
      } else if (i % 7 == 0) {
        // These contacts have no MSN identity, so nobody is dropped. The call is there to run
        // through the whole list while the other thread reads.
        store.RemoveNetwork(NET_MSN);
      } else {
        store.UpdatePresence(id, i % 3 == 0 ? 99 : 1 + i % 4, 0, 0, 0, 0);
      }
    }
    done = true;
  });
  int reads = 0;
  // Reads at least 100 times even if the writer has already finished, so the loop does some work
  // on a fast machine.
  while (!done || reads < 100) {
    CContact c;
    int count = store.GetCount();
    for (int i = 0; i < count; i += 17) {
      // The list may change between GetCount and GetAt, so each index is allowed to fail. Any
      // record that is returned must still be a whole one: a header or a contact with a valid id.
      if (store.GetAt(i, &c)) {
        EXPECT_TRUE(c.IsGroupHeader() || c.m_id >= 1);
      }
    }
    // The id may not have been inserted yet, so the result is not checked.
    store.FindById(1 + reads % 200, &c);
    ++reads;
  }
  // The checks below need the writer to be done; until it is joined, the list could still change.
  writer.join();
  // Five headers and 200 contacts, with none lost or doubled by the updates.
  EXPECT_EQ(205, store.GetCount());
  // The final list is in order: online before offline, names ascending.
  CContact prev, c;
  for (int i = 0; store.GetAt(i, &c); ++i) {
    // Only neighbours within one group are compared, since a header on either side marks a border.
    // With 26 possible names for 200 contacts, equal names are common, so the name check allows
    // them.
    if (i > 0 && !c.IsGroupHeader() && !prev.IsGroupHeader()) {
      if (prev.IsOnline() == c.IsOnline()) {
        EXPECT_LE(prev.m_displayName.CompareNoCase(c.m_displayName), 0);
      }
      EXPECT_FALSE(!prev.IsOnline() && c.IsOnline());
    }
    prev = c;
  }
}

}  // namespace
