// The session's own rules: what a sign-in replaces, what a reset forgets
// and what it keeps, the bounded notice queues and notes, and which session
// is the current one.

#include "session/session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "session/loss_tally.h"

namespace {

// A host with no window and no login dialog. CSession takes a host reference in its constructor,
// and the rules tested here need nothing from it.
class NoHost : public SessionHost {
 public:
  HWND MainWindow() const override { return nullptr; }
  void ReturnToLogin() override {}
  void SetLoginDialog(CDialog*) override {}
  void ClearLoginDialog(CDialog*) override {}
};

// Fills in several fields, so an account left over after a sign-out would differ from
// LoginReply{}. Each call builds an equal reply, which lets a test use the function both as input
// and as the expected value.
LoginReply SomeReply() {
  LoginReply reply;
  reply.mobileNumber = u"5550100";
  reply.accountActivated = true;
  reply.sipServerList = u"1:10.0.0.5;";
  reply.msnConfigured = true;
  reply.mailUrl = u"http://mail";
  reply.newMailCount = 3;
  return reply;
}

class SessionTest : public ::testing::Test {
 protected:
  // Must stay above session. Members are built in the order they are declared and destroyed in
  // reverse, so the host exists before the session takes a reference to it and outlives the
  // session.
  NoHost host;
  CSession session{host};
};

TEST_F(SessionTest, SignInReplacesTheAccountEvenFromItsOwnValues) {
  session.SignIn(u"ann", u"secret", SomeReply());
  EXPECT_TRUE(session.SignedIn());
  EXPECT_EQ(session.Account(), SomeReply());

  // Signing in again with what the session holds keeps it: the values are
  // copied before the old account is wiped.
  LoginReply changed = session.Account();
  changed.mobileNumber = u"5550199";
  // Name and password are the session's own values, while the account is a copy with a new mobile
  // number. The checks below therefore show both that the old values survive and that the new
  // reply takes effect.
  session.SignIn(session.UserName(), session.UserPassword(), changed);
  EXPECT_EQ(session.UserName(), u"ann");
  EXPECT_EQ(session.UserPassword(), u"secret");
  EXPECT_EQ(session.Account().mobileNumber, u"5550199");

  session.SignOut();
  EXPECT_FALSE(session.SignedIn());
  EXPECT_TRUE(session.UserPassword().IsEmpty());
  // Signing out leaves the account equal to a default reply, so no field of the old one remains,
  // not just the ones looked at by name.
  EXPECT_EQ(session.Account(), LoginReply{});
}

TEST_F(SessionTest, ResetForgetsTheSessionButKeepsWhereTheGatewayIs) {
  // The transport, server and first-run mark set in these three lines must survive the reset.
  // Everything set after them, down to the contact, must be gone.
  session.SetConnectType(TRANSPORT_TCP);
  session.SetServer(u"gw.example", u"25");
  session.SetFirstRun(true);
  session.SignIn(u"ann", u"secret", SomeReply());
  session.ImAccounts().accounts[ImAccountBlock::AIM].password = u"aim-secret";
  session.SetImDetailsLoaded();
  session.SetActivationPostponed(true);
  session.MarkContactListChanged();
  session.NoteAcceptedRequest(7);
  session.NoteAddedContact(AddedContact{u"Ines", 555, 2});
  session.ContactRequests().Push({u"bob", u"http://p/bob"});
  session.ReceivedFiles().Push({u"a.jpg", u"http://f/1"});
  session.AddServerMenuEntry(ServerMenuEntry{1, 1, u"Games", u"http://g"});
  CContact contact;
  contact.m_id = 5;
  contact.m_displayName = u"Eve";
  session.Contacts().Insert(contact);

  session.Reset();

  EXPECT_FALSE(session.SignedIn());
  EXPECT_TRUE(session.ImAccounts().accounts[ImAccountBlock::AIM].password.IsEmpty());
  EXPECT_FALSE(session.ImDetailsLoaded());
  EXPECT_FALSE(session.ActivationPostponed());
  EXPECT_FALSE(session.ContactListChanged());
  EXPECT_FALSE(session.AcceptedRequest());
  EXPECT_FALSE(session.AddedContactNote());
  EXPECT_EQ(session.ContactRequests().Size(), 0u);
  EXPECT_EQ(session.ReceivedFiles().Size(), 0u);
  EXPECT_TRUE(session.ServerMenuEntries().empty());
  EXPECT_EQ(session.Contacts().GetCount(), 0);

  // A sign-in after the reset still knows which gateway to reach and by which transport, because
  // these settings belong to the phone and not to the account.
  EXPECT_EQ(session.ConnectType(), TRANSPORT_TCP);
  EXPECT_EQ(session.Host(), u"gw.example");
  EXPECT_EQ(session.Port(), u"25");
  EXPECT_TRUE(session.FirstRun());
}

// Each Take call returns its note and clears it, so the second call finds nothing: false for the
// contact list mark, nullopt for the accepted request and an empty optional for the added contact.
TEST_F(SessionTest, NotesAreTakenOnce) {
  session.MarkContactListChanged();
  session.NoteAcceptedRequest(7);
  session.NoteAddedContact(AddedContact{u"Ines", 555, 2});
  EXPECT_TRUE(session.TakeContactListChanged());
  EXPECT_FALSE(session.TakeContactListChanged());
  EXPECT_EQ(session.TakeAcceptedRequest(), 7);
  EXPECT_EQ(session.TakeAcceptedRequest(), std::nullopt);
  std::optional<AddedContact> added = session.TakeAddedContact();
  ASSERT_TRUE(added);
  EXPECT_EQ(added->name, u"Ines");
  EXPECT_EQ(added->contactId, 555);
  EXPECT_EQ(added->groupId, 2);
  EXPECT_FALSE(session.TakeAddedContact());
}

TEST_F(SessionTest, ImConfiguredFollowsEachSlotAlone) {
  for (int slot = 0; slot < ImAccountBlock::COUNT; ++slot) {
    SCOPED_TRACE(slot);
    // Starts each round from a cleared account, so a slot found configured in the inner loop can
    // only come from the call that follows.
    session.SignOut();
    session.SetImConfigured(slot, true);
    // Looks at all the slots and not just the one that was set, so two slots sharing one flag
    // would be noticed.
    for (int other = 0; other < ImAccountBlock::COUNT; ++other) {
      EXPECT_EQ(session.ImConfigured(other), other == slot);
    }
    session.SetImConfigured(slot, false);
    EXPECT_FALSE(session.ImConfigured(slot));
  }
  // A slot that names no network is never configured and changes nothing.
  session.SetImConfigured(ImAccountBlock::COUNT, true);
  // COUNT is one past the last slot and -1 is before the first. Both are answered with false, so a
  // caller may ask about a slot without checking its range.
  EXPECT_FALSE(session.ImConfigured(ImAccountBlock::COUNT));
  EXPECT_FALSE(session.ImConfigured(-1));
}

TEST_F(SessionTest, ServerTextsAreCutToWhatASettingHolds) {
  const CString longText(std::u16string(CSession::kHostCapacity + 40, u'h').c_str());
  session.SetServer(longText, u"8080");
  // The capacity includes the terminator, so a host 40 characters too long keeps kHostCapacity - 1
  // characters. The port is stored separately and is not affected by the cut.
  EXPECT_EQ(session.Host().GetLength(), CSession::kHostCapacity - 1);
  EXPECT_EQ(session.Port(), u"8080");
}

TEST_F(SessionTest, WhatTheGatewaySendsIsBounded) {
  struct Case {
    const char* name;
    // A reference, so the loop fills the session's own queue and not a copy of it.
    NoticeQueue& queue;
    std::size_t capacity;
  };
  for (const Case& c : {Case{"contact requests", session.ContactRequests(), CSession::kMaxPendingContactRequests},
                        Case{"received files", session.ReceivedFiles(), CSession::kMaxReceivedFiles}}) {
    SCOPED_TRACE(c.name);
    for (std::size_t i = 0; i < c.capacity; ++i) {
      EXPECT_TRUE(c.queue.Push({CString::FromUtf8(std::to_string(i)), u"x"}));
    }
    // A full queue refuses the new notice and reports it with false; it does not push out the
    // oldest one to make room.
    EXPECT_FALSE(c.queue.Push({u"one too many", u"x"}));
    EXPECT_EQ(c.queue.Size(), c.capacity);
    // Oldest first; the refused notice is nowhere.
    EXPECT_EQ(c.queue.Pop()->first, u"0");
    // The last notice that was accepted is still at the back, which shows that the refused one was
    // not stored.
    EXPECT_EQ(c.queue.Snapshot().back().first, CString::FromUtf8(std::to_string(c.capacity - 1)));
  }

  // Adds five entries more than the limit. The surplus is dropped and the list stays at its
  // maximum.
  for (std::size_t i = 0; i < CSession::kMaxServerMenuEntries + 5; ++i) {
    session.AddServerMenuEntry(ServerMenuEntry{1, static_cast<int>(i), u"Entry", u"http://e"});
  }
  EXPECT_EQ(session.ServerMenuEntries().size(), CSession::kMaxServerMenuEntries);
}

// Uses plain TEST because the fixture already holds a live session, and then GetSession would not
// be null at the start.
TEST(SessionCurrent, TheNewestLiveSessionIsCurrent) {
  NoHost host;
  EXPECT_EQ(GetSession(), nullptr);
  EXPECT_EQ(GetTransport(), nullptr);
  {
    // Held by a pointer so that the older session can be destroyed first. As two local variables
    // they would go in reverse order, newest first, and the case below could not be tried.
    auto first = std::make_unique<CSession>(host);
    EXPECT_EQ(GetSession(), first.get());
    EXPECT_EQ(GetTransport(), &first->Transport());
    CSession second(host);
    EXPECT_EQ(GetSession(), &second);
    // An older session going does not take the current one with it.
    first.reset();
    EXPECT_EQ(GetSession(), &second);
  }
  // The inner scope has ended and with it the second session. The first one, already destroyed,
  // must not come back as the current one.
  EXPECT_EQ(GetSession(), nullptr);
}

}  // namespace

// A sender's name reaches the log as one quoted piece of one line, whatever
// the gateway put in it.
TEST(LossTallyNames, ANameIsQuotedKeptToOneLineAndCut) {
  // Line breaks, the tab and the delete character each turn into one question mark, so the length
  // of the name is kept. Other characters are written as UTF-8: U+00E9 becomes the bytes C3 A9. A
  // name that is cut gets three dots inside the closing quote, after kLoggedNameLength characters.
  struct Case {
    const char* what;
    CString sender;
    std::string logged;
  };
  const Case cases[] = {
      {"plain", u"alice", "\"alice\""},
      {"empty", u"", "\"\""},
      {"line breaks and other controls", u"a\nb\rc\td\x7f", "\"a?b?c?d?\""},
      {"not Latin", u"\u00e9\u4e2d", "\"\xc3\xa9\xe4\xb8\xad\""},
      {"longer than the cut", CString(std::u16string(LossTally::kLoggedNameLength + 5, u'x').c_str()),
       "\"" + std::string(LossTally::kLoggedNameLength, 'x') + "...\""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.logged, LossTally::LoggedName(c.sender)) << c.what;
}
